#include "gui/TForm_FAQ.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "core/util/Error.h"
#include "core/util/Files.h"

namespace zentyr {

namespace {

// The file is a page of text; anything far larger is not it.
constexpr std::uintmax_t kMaxFaqBytes = 1024u * 1024u;

}  // namespace

TForm_FAQ::TForm_FAQ(const std::filesystem::path& file, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm_FAQ"));
    setWindowTitle(QStringLiteral("Frequently Asked Questions"));
    setAttribute(Qt::WA_DeleteOnClose);
    Memo_FAQ = new QPlainTextEdit(this);
    Memo_FAQ->setObjectName(QStringLiteral("Memo_FAQ"));
    Memo_FAQ->setReadOnly(true);
    // The answers line up their columns with blanks.
    Memo_FAQ->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo_FAQ->setLineWrapMode(QPlainTextEdit::NoWrap);
    QString text;
    try {
        text = QString::fromStdString(readFileText(file, kMaxFaqBytes));
    } catch (const FileError& e) {
        text = QString::fromStdString(e.what());
    }
    Memo_FAQ->setPlainText(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo_FAQ);
    layout->addWidget(buttons);

    // Room for the widest line and about forty lines, within the screen.
    const QFontMetrics fm(Memo_FAQ->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
    QSize want(widest + fm.averageCharWidth() * 4 + 40, fm.lineSpacing() * 40 + 80);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        want = want.boundedTo(screen->availableSize() * 9 / 10);
    resize(want);
}

}  // namespace zentyr
