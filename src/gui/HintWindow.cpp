/*
 * Tooltip-styled label that shows plain text below the pointer without taking focus. showAt keeps
 * the shown text in shown_ and measures the width again only when the text changes. Repeated calls
 * with the same text just move and raise the window; an empty text clears shown_ and hides it.
 */
#include "gui/HintWindow.h"

#include <QApplication>
#include <QToolTip>

namespace zentyr {

THintWindow::THintWindow(QWidget* parent) : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("HintWindow"));
    setPalette(QToolTip::palette());
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(3);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QToolTip::font());
}

void THintWindow::showAt(const QPoint& globalPointer, const QString& text) {
    if (text.isEmpty()) {
        shown_.clear();
        hide();
        return;
    }
    if (text != shown_) {
        shown_ = text;
        setText(text);
        // Wrapped to at most 500 pixels; short texts keep their own width.
        setMaximumWidth(500);
        setMinimumWidth(0);
        // Measures the text wrapped within 500 pixels less the margins and 2 more. A 120-pixel
        // line with margin 3 gets 120 + 6 + 4 = 130 pixels.
        const QSize natural = fontMetrics().boundingRect(QRect(0, 0, 500 - 2 * margin() - 2, 100000),
                                                         Qt::TextWordWrap, text).size();
        setFixedWidth(qMin(500, natural.width() + 2 * margin() + 4));
        adjustSize();
    }
    move(globalPointer + QPoint(0, 32));
    show();
    raise();
}

}  // namespace zentyr
