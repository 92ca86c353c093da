#pragma once

// The setup window's own hint window, in the system's tooltip colours: shows
// a text at most 500 pixels wide with its top-left corner 32 pixels below
// the pointer. Used by the question mark (ship description) and the
// requirements marker.

#include <QLabel>

namespace zentyr {

class THintWindow : public QLabel {
    Q_OBJECT
public:
    explicit THintWindow(QWidget* parent = nullptr);
    // An empty text hides the window.
    void showAt(const QPoint& globalPointer, const QString& text);
    const QString& shownText() const { return shown_; }

private:
    QString shown_;
};

}  // namespace zentyr
