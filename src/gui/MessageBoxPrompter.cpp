#include "gui/MessageBoxPrompter.h"

#include <QMessageBox>

#include "gui/QtText.h"
#include "present/MainWindow.h"

namespace zentyr {

void MessageBoxPrompter::showMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, toQt(kMainWindowCaption), toQtLines(text), QMessageBox::Ok, parent_);
    box.exec();
}

bool MessageBoxPrompter::askYesNo(const std::string& text) {
    QMessageBox box(QMessageBox::Question, toQt(kMainWindowCaption), toQtLines(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace zentyr
