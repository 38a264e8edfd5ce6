// A text field whose text was refused gets a reddish background; a valid one
// the usual.
#pragma once

#include <QLineEdit>

void MarkField(QLineEdit& Field, bool Valid);
