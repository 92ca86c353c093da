/*
 * Measures how wide texts are in one font and keeps each width per text. The table is emptied when
 * the font changes or when it reaches kMaxTexts. width and widest both call useFont first, so the
 * kept widths, both metrics and the per-byte advances always belong to font_. widest sums per-byte
 * advances (filled lazily by byteAdvance) into cheap estimates and shapes, through width, only the
 * texts whose estimate could still be the widest.
 */
#include "gui/TextWidthCache.h"

#include <algorithm>
#include <vector>

#include "gui/QtText.h"

namespace zentyr {

void TextWidthCache::useFont(const QFont& font) {
    // metrics_ is empty before the first call, so the first font is always taken even if it equals
    // the default font_.
    if (metrics_ && font_ == font) return;
    widths_.clear();
    font_ = font;
    metrics_.emplace(font);
    metricsF_.emplace(font);
    // Marks all 256 bytes unmeasured for the new font.
    byteAdvances_.fill(-1);
}

int TextWidthCache::width(const QFont& font, const QString& text) {
    useFont(font);
    if (const auto it = widths_.constFind(text); it != widths_.constEnd()) return it.value();
    // Drops every kept width at once, so at 16384 entries the next new text leaves a table of one.
    if (widths_.size() >= kMaxTexts) widths_.clear();
    const int w = metrics_->horizontalAdvance(text);
    widths_.insert(text, w);
    return w;
}

double TextWidthCache::byteAdvance(unsigned char byte) {
    double& advance = byteAdvances_[byte];
    if (advance < 0) {
        const char c = static_cast<char>(byte);
        const QString text = toQt(std::string_view(&c, 1));
        // An empty conversion counts as 0; since 0 is not negative, the byte is not measured
        // again.
        advance = text.isEmpty() ? 0 : metricsF_->horizontalAdvance(text.front());
    }
    return advance;
}

int TextWidthCache::widest(const QFont& font, std::span<const std::string_view> texts) {
    useFont(font);
    // A shaped text differs from the sum of its characters' advances only by
    // kerning and rounding: well within this margin, a quarter of the widest
    // character seen plus a pixel.
    struct Estimate {
        std::string_view text;
        double advance;
    };
    std::vector<Estimate> unmeasured;
    int widest = 0;
    double widestChar = 0;
    for (const std::string_view text : texts) {
        if (text.empty()) continue;
        const QString q = toQt(text);
        if (const auto it = widths_.constFind(q); it != widths_.constEnd()) {
            widest = std::max(widest, it.value());
            continue;
        }
        double sum = 0;
        for (const char c : text) {
            const double a = byteAdvance(static_cast<unsigned char>(c));
            widestChar = std::max(widestChar, a);
            sum += a;
        }
        unmeasured.push_back({text, sum});
    }
    if (unmeasured.empty()) return widest;
    const double margin = widestChar / 4 + 1;
    double floor = widest;
    // E.g. widestChar 8 gives margin 3; estimates 40, 38 and 30 with a kept widest of 35 give
    // floor max(35, 37, 35, 27) = 37, so 40 and 38 are shaped and 30 (30 + 3 < 37) is not.
    for (const Estimate& e : unmeasured) floor = std::max(floor, e.advance - margin);
    for (const Estimate& e : unmeasured)
        if (e.advance + margin >= floor) widest = std::max(widest, width(font, toQt(e.text)));
    return widest;
}

}  // namespace zentyr
