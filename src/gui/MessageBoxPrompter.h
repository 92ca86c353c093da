#pragma once

#include <QPointer>
#include <QWidget>

#include "core/util/Prompter.h"

namespace zentyr {

// Messages and Yes/No questions as modal message boxes over `parent`.
class MessageBoxPrompter : public Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void showMessage(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    // While the program ends on a signal no window may wait for a click:
    // messages go to the standard error and every question is answered No.
    void setSilent(bool silent) { silent_ = silent; }

private:
    QPointer<QWidget> parent_;
    bool silent_ = false;
};

}  // namespace zentyr
