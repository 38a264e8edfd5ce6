/*
 * Shows the program's places in a message box allocated on the heap, because open() returns at
 * once and would outlive a local.
 */
#include "uAboutBox.h"

#include <QMessageBox>

void ShowAboutBox(QWidget* Parent, const TProgramPlaces& Places) {
    auto* Box = new QMessageBox(QMessageBox::Information, "About Tarvik",
                                QString::fromStdString(AboutText(Places)), QMessageBox::Ok, Parent);
    Box->setObjectName("AboutBox");
    Box->setTextInteractionFlags(Qt::TextSelectableByMouse);  // paths to copy
    Box->setAttribute(Qt::WA_DeleteOnClose);
    Box->open();
}
