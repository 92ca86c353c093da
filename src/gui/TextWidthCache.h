#pragma once

// Text widths in a widget's font, each text measured once. Shaping a text is
// the costly part of sizing columns to what they hold, and the texts of a
// list repeat from one fill to the next (module names, CPU and powergrid
// figures), so the widths are kept until the font changes.

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace zentyr {

class TextWidthCache {
public:
    // At most this many texts are kept; beyond it the cache starts again,
    // so a list that shows ever new texts never holds them all.
    static constexpr qsizetype kMaxTexts = 16384;

    // The advance of text in font, as QFontMetrics(font).horizontalAdvance(text).
    int width(const QFont& font, const QString& text);

    // The widest advance among 8-bit texts (each given once), as the largest
    // width() of them. A text not measured yet is first estimated from its
    // characters' own advances; only the texts whose estimate comes near the
    // widest are shaped, so a first fill of thousands of figures measures a few.
    int widest(const QFont& font, std::span<const std::string_view> texts);

private:
    void useFont(const QFont& font);
    double byteAdvance(unsigned char byte);

    QHash<QString, int> widths_;
    QFont font_;
    std::optional<QFontMetrics> metrics_;
    std::optional<QFontMetricsF> metricsF_;
    // The advance of each 8-bit character alone; negative: not measured yet.
    std::array<double, 256> byteAdvances_{};
};

}  // namespace zentyr
