#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <string>
#include <string_view>
#include <vector>

#include "gui/QtText.h"
#include "gui/TextWidthCache.h"

namespace zentyr {
namespace {

// The widest of a set of texts is what measuring every one of them gives,
// at first (estimates, few texts shaped) and from the kept widths, in fonts
// of several sizes and styles, with figures, kerned letter pairs and 8-bit
// characters.
TEST(TextWidthCacheTest, WidestIsTheLargestMeasuredAdvance) {
    const std::vector<std::string> owned{"0.5", "12", "4.05", "84.25", "111.11", "60500", "63792.44", "75072.5",
                                         "-1.2", "1.9+1.5", "AVAVAV", "WAWAWA", "To.Ty", "LT\xC9V\xC9", "\x80 1",
                                         "iiiiiiii", "mmmmm", "99999", "11111.1"};
    std::vector<std::string_view> texts(owned.begin(), owned.end());
    std::vector<QFont> fonts;
    for (int size : {7, 9, 23, 31}) {
        QFont f = QApplication::font();
        f.setPointSize(size);
        fonts.push_back(f);
        f.setBold(true);
        fonts.push_back(f);
        f.setItalic(true);
        fonts.push_back(f);
    }
    for (const QFont& font : fonts) {
        const QFontMetrics metrics(font);
        for (std::size_t n = 1; n <= texts.size(); ++n) {
            const std::span<const std::string_view> some(texts.data(), n);
            int expected = 0;
            for (std::string_view t : some) expected = std::max(expected, metrics.horizontalAdvance(toQt(t)));
            TextWidthCache fresh;
            EXPECT_EQ(fresh.widest(font, some), expected) << font.toString().toStdString() << " " << n;
            EXPECT_EQ(fresh.widest(font, some), expected) << font.toString().toStdString() << " " << n;
        }
    }
    TextWidthCache cache;
    EXPECT_EQ(cache.widest(fonts.front(), {}), 0);
}

}  // namespace
}  // namespace zentyr
