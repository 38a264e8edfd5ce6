// The window's About box: the program's version, its licence and where it
// keeps its files (uAboutText). It opens without blocking (window-modal) and
// deletes itself when closed; its object name is "AboutBox".
#pragma once

#include "uAboutText.h"

class QWidget;

void ShowAboutBox(QWidget* Parent, const TProgramPlaces& Places);
