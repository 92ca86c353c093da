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

private:
    QPointer<QWidget> parent_;
};

}  // namespace zentyr
