#pragma once

// Text widths in a widget's font, each text measured once. Shaping a text is
// the costly part of sizing columns to what they hold, and the texts of a
// list repeat from one fill to the next (module names, CPU and powergrid
// figures), so the widths are kept until the font changes.

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <optional>

namespace zentyr {

class TextWidthCache {
public:
    // At most this many texts are kept; beyond it the cache starts again,
    // so a list that shows ever new texts never holds them all.
    static constexpr qsizetype kMaxTexts = 16384;

    // The advance of text in font, as QFontMetrics(font).horizontalAdvance(text).
    int width(const QFont& font, const QString& text) {
        if (!metrics_ || font_ != font) {
            widths_.clear();
            font_ = font;
            metrics_.emplace(font);
        }
        if (const auto it = widths_.constFind(text); it != widths_.constEnd()) return it.value();
        if (widths_.size() >= kMaxTexts) widths_.clear();
        const int w = metrics_->horizontalAdvance(text);
        widths_.insert(text, w);
        return w;
    }

private:
    QHash<QString, int> widths_;
    QFont font_;
    std::optional<QFontMetrics> metrics_;
};

}  // namespace zentyr
