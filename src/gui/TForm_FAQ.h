#pragma once

// Help > Frequently Asked Questions: the questions and answers beside the
// program, shown in a window of its own (no desktop launcher needed).

#include <QDialog>
#include <filesystem>

class QPlainTextEdit;

namespace zentyr {

class TForm_FAQ : public QDialog {
    Q_OBJECT
public:
    // Reads `file` (a file that cannot be read shows why instead).
    TForm_FAQ(const std::filesystem::path& file, QWidget* parent);
    QPlainTextEdit* text() const { return Memo_FAQ; }

private:
    QPlainTextEdit* Memo_FAQ = nullptr;
};

}  // namespace zentyr
