/*
 * Shows the core's messages and Yes/No questions as modal boxes titled with the main window
 * caption. When silent, it writes them to the standard error and answers every question No.
 */
#include "gui/MessageBoxPrompter.h"

#include <QMessageBox>
#include <cstdio>

#include "gui/QtText.h"
#include "present/MainWindow.h"

namespace zentyr {

void MessageBoxPrompter::showMessage(const std::string& text) {
    if (silent_) {
        std::fprintf(stderr, "zentyr: %s\n", text.c_str());
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, toQt(kMainWindowCaption), toQtLines(text), QMessageBox::Ok, parent_);
    box.exec();
}

bool MessageBoxPrompter::askYesNo(const std::string& text) {
    if (silent_) {
        std::fprintf(stderr, "zentyr: %s (No)\n", text.c_str());
        return false;
    }
    QMessageBox box(QMessageBox::Question, toQt(kMainWindowCaption), toQtLines(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    // Yes is the default button, so Enter confirms; any other result, including closing the box,
    // returns false.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace zentyr
