/*
 * Renders icon art into pixels and packs one image into an .ico byte stream. drawIcon samples
 * insideShape sixteen times per pixel through coverage, once for the full shape and once shrunk by
 * a border inset. It blends the outline colour, then the fill, then the letters with the
 * source-over rule in over, and finally quantises each pixel to 0xAARRGGBB. encodeIco writes those
 * pixels bottom row first, followed by a transparency mask derived from alpha. kShapes serves both
 * shape-name lookups, and kGlyphs serves both the drawability check and the letter drawing.
 */
#include "IconArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace zentyr::datapack {

namespace {

struct ShapeName {
    const char* name;
    IconShape shape;
};
// Read by parseIconShape (name to shape) and iconShapeName (shape to name); an enum value missing
// here would parse from no name and print as "?".
constexpr std::array<ShapeName, 12> kShapes{{{"disc", IconShape::Disc},
                                             {"square", IconShape::Square},
                                             {"diamond", IconShape::Diamond},
                                             {"hexagon", IconShape::Hexagon},
                                             {"triangle", IconShape::Triangle},
                                             {"shield", IconShape::Shield},
                                             {"ring", IconShape::Ring},
                                             {"octagon", IconShape::Octagon},
                                             {"star", IconShape::Star},
                                             {"bars", IconShape::Bars},
                                             {"cross", IconShape::Cross},
                                             {"arrow", IconShape::Arrow}}};

// 3 x 5 letters, one row per 3 bits (bit 2 = left column).
struct Glyph {
    char c;
    std::array<std::uint8_t, 5> rows;
};
// drawIcon tests bit (4 >> col) of each row value, so a row of 7 fills all three columns and 0
// fills none; characters absent from this table, the space among them, have no glyph.
constexpr std::array<Glyph, 45> kGlyphs{{
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}}, {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}},
    {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}}, {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 6, 1, 6}},
    {'6', {3, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}}, {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 6}},
    {'+', {0, 2, 7, 2, 0}}, {'-', {0, 0, 7, 0, 0}}, {'%', {5, 1, 2, 4, 5}}, {'/', {1, 1, 2, 4, 4}},
    {'?', {6, 1, 2, 0, 2}}, {'!', {2, 2, 2, 0, 2}}, {'<', {1, 2, 4, 2, 1}}, {'>', {4, 2, 1, 2, 4}},
    {'.', {0, 0, 0, 0, 2}},
}};

// Folds a-z to upper case before a linear search, so "hp" and "HP" draw the same; returns nullptr
// for any character not in kGlyphs.
const Glyph* findGlyph(char c) {
    char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (const auto& g : kGlyphs)
        if (g.c == u) return &g;
    return nullptr;
}

// Whether the point (x, y) in [-1, 1]^2 (y down) lies inside the shape
// shrunk by `inset` (in the same units).
bool insideShape(IconShape shape, double x, double y, double inset) {
    // Every shape is scaled from r, so a positive inset shrinks it evenly for the fill pass; an
    // inset of 0.92 or more leaves nothing inside.
    const double r = 0.92 - inset;
    if (r <= 0) return false;
    switch (shape) {
        case IconShape::Disc: return x * x + y * y <= r * r;
        case IconShape::Ring: {
            double d = std::sqrt(x * x + y * y);
            // The hole grows with the inset as the rim shrinks, so the fill pass leaves an outline
            // on both the outer and the inner edge.
            return d <= r && d >= 0.5 + inset;
        }
        case IconShape::Square: {
            // Rounded square: k marks the centres of the corner arcs of radius 0.25, and a point
            // beyond k on both axes must lie within 0.25 of that corner centre.
            double k = r - 0.25;
            double dx = std::max(std::abs(x) - k, 0.0), dy = std::max(std::abs(y) - k, 0.0);
            return std::abs(x) <= r && std::abs(y) <= r && dx * dx + dy * dy <= 0.25 * 0.25;
        }
        case IconShape::Diamond: return std::abs(x) + std::abs(y) <= r * 1.08;
        case IconShape::Octagon:
            // The square clipped by a diamond cuts off its corners, leaving eight sides.
            return std::abs(x) <= r && std::abs(y) <= r && std::abs(x) + std::abs(y) <= r * 1.42;
        case IconShape::Hexagon: {
            double ax = std::abs(x), ay = std::abs(y);
            // Flat top and bottom at 0.866 r; the slanted test reaches r on the horizontal axis,
            // so the points face left and right.
            return ay <= r * 0.866 && ax * 0.866 + ay * 0.5 <= r * 0.866;
        }
        case IconShape::Triangle: {
            // Apex at the top, base at the bottom.
            double top = -r, bottom = r * 0.85;
            if (y < top || y > bottom) return false;
            // Half-width grows linearly from 0 at the apex to r at the base; with r = 0.92 the
            // base is at 0.782, so at y = 0 the half-width is 0.92 / 1.702 * 0.92, about 0.497.
            double half = (y - top) / (bottom - top) * r;
            return std::abs(x) <= half;
        }
        case IconShape::Shield: {
            if (std::abs(x) > r * 0.85 || y < -r) return false;
            // Straight sides down to y = 0.1, then a half-ellipse centred at y = 0.1 with radii rx
            // and ry rounds the bottom, reaching y = r.
            if (y <= 0.1) return true;
            double rx = r * 0.85, ry = r - 0.1;
            return (x * x) / (rx * rx) + ((y - 0.1) * (y - 0.1)) / (ry * ry) <= 1.0;
        }
        case IconShape::Star: {
            double a = std::atan2(y, x), d = std::sqrt(x * x + y * y);
            // k is the position within one of five 72-degree sectors counted from straight up
            // (angle -pi/2, as y points down); edge is r at k = 0 and falls to r / 2 at k = 0.5,
            // giving five tips.
            double k = std::fmod(std::abs(a + M_PI / 2) , 2 * M_PI / 5) / (2 * M_PI / 5);
            double edge = r * (0.5 + 0.5 * std::abs(1 - 2 * k));
            return d <= edge;
        }
        case IconShape::Bars: {
            if (std::abs(y) > r) return false;
            // Three vertical bars centred at x = -0.6, 0 and 0.6; here, in Cross and in the Arrow
            // shaft, the half-widths lose only half the inset, unlike r.
            for (double cx : {-0.6, 0.0, 0.6})
                if (std::abs(x - cx) <= 0.22 - inset * 0.5) return true;
            return false;
        }
        case IconShape::Cross: return (std::abs(x) <= 0.3 - inset * 0.5 && std::abs(y) <= r) ||
                                      (std::abs(y) <= 0.3 - inset * 0.5 && std::abs(x) <= r);
        case IconShape::Arrow: {
            // Pointing right: shaft and head.
            if (x >= 0.05) return std::abs(y) <= (r - x) * 1.1 && x <= r;
            return std::abs(y) <= 0.32 - inset * 0.5 && x >= -r;
        }
    }
    return false;
}

// Fraction of a 4 x 4 grid of sample points inside the shape, so 0 to 1 in steps of 1/16; samples
// sit at sub-pixel centres, e.g. for size 16 the first sample of pixel 0 maps to (0.125 / 16) * 2
// - 1 = -0.984375.
double coverage(IconShape shape, int px, int py, int size, double inset) {
    constexpr int kSub = 4;
    int hits = 0;
    for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
            double x = ((px + (sx + 0.5) / kSub) / size) * 2.0 - 1.0;
            double y = ((py + (sy + 0.5) / kSub) / size) * 2.0 - 1.0;
            if (insideShape(shape, x, y, inset)) ++hits;
        }
    return hits / double(kSub * kSub);
}

struct Rgba {
    double r, g, b, a;
};

// Source-over of straight (not premultiplied) colours: the result alpha is top + bottom * (1 -
// top), and each channel is the alpha-weighted mix divided by it; two fully transparent inputs
// give transparent black instead of a division by zero.
Rgba over(Rgba top, Rgba bottom) {
    double a = top.a + bottom.a * (1 - top.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](double t, double b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

}  // namespace

// Exact, case-sensitive match; shape is left untouched when false is returned.
bool parseIconShape(const std::string& name, IconShape& shape) {
    for (const auto& s : kShapes)
        if (name == s.name) {
            shape = s.shape;
            return true;
        }
    return false;
}

const char* iconShapeName(IconShape shape) {
    for (const auto& s : kShapes)
        if (s.shape == shape) return s.name;
    return "?";
}

bool parseRgb(const std::string& text, Rgb& colour) {
    // Accepts only "#" plus six hex digits in either case; "#1a2B3c" gives 26, 43, 60, and colour
    // is written only after all six digits parse.
    if (text.size() != 7 || text[0] != '#') return false;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int v[6];
    for (int i = 0; i < 6; ++i)
        if ((v[i] = hex(text[static_cast<std::size_t>(i) + 1])) < 0) return false;
    colour = {static_cast<std::uint8_t>(v[0] * 16 + v[1]), static_cast<std::uint8_t>(v[2] * 16 + v[3]),
              static_cast<std::uint8_t>(v[4] * 16 + v[5])};
    return true;
}

bool iconTextDrawable(const std::string& text) {
    // A space passes here although kGlyphs has none; drawIcon skips it but still counts it in the
    // width, so "A B" leaves a blank letter cell.
    if (text.size() > 3) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || findGlyph(c); });
}

IconImage drawIcon(const IconArt& art, int size) {
    IconImage image;
    image.size = size;
    image.pixels.assign(static_cast<std::size_t>(size) * size, 0);
    std::vector<Rgba> canvas(static_cast<std::size_t>(size) * size, Rgba{0, 0, 0, 0});
    // The outline band is this inset wide in [-1, 1] units: 2 / 16 = 0.125 at size 16 is one
    // pixel, and 2 / 32 * 1.5 = 0.09375 at size 32 is 1.5 pixels.
    const double border = 2.0 / size * (size >= 32 ? 1.5 : 1.0);
    const Rgba fill{art.fill.r / 255.0, art.fill.g / 255.0, art.fill.b / 255.0, 1};
    // The outline colour is the fill darkened to 45%.
    const Rgba edge{fill.r * 0.45, fill.g * 0.45, fill.b * 0.45, 1};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double outer = coverage(art.shape, x, y, size, 0.0);
            double inner = coverage(art.shape, x, y, size, border);
            // The outline colour covers wherever the full shape does; the fill, covering only the
            // inset shape, is blended over it, so just the outer band shows the outline.
            Rgba px = {edge.r, edge.g, edge.b, outer};
            px = over({fill.r, fill.g, fill.b, inner}, px);
            canvas[static_cast<std::size_t>(y) * size + x] = px;
        }
    // Letters: each cell of the 3 x 5 font becomes a block of `scale` pixels.
    std::string text;
    for (char c : art.text) text += c;
    if (!text.empty()) {
        const int n = static_cast<int>(text.size());
        // The largest whole scale at which n glyphs of 3 columns with 1-column gaps (n * 4 - 1
        // cells) and 5 rows fit in size - 4; size 16 with three letters gives min(12 / 11, 12 / 5)
        // = 1.
        int scale = std::max(1, std::min((size - 4) / (n * 4 - 1), (size - 4) / 5));
        // A single letter is capped further: size 32 gives min(min(28 / 3, 28 / 5), 32 / 8 + 1) =
        // 5, a 15 x 25 block placed at left 8, top 3.
        if (n == 1) scale = std::max(1, std::min(scale, size / 8 + (size >= 32 ? 1 : 0)));
        const int width = (n * 4 - 1) * scale, height = 5 * scale;
        const int left = (size - width) / 2, top = (size - height) / 2;
        const Rgba ink{art.ink.r / 255.0, art.ink.g / 255.0, art.ink.b / 255.0, 1};
        for (int i = 0; i < n; ++i) {
            const Glyph* g = findGlyph(text[static_cast<std::size_t>(i)]);
            if (!g) continue;
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col) {
                    if (!(g->rows[static_cast<std::size_t>(row)] & (4 >> col))) continue;
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx) {
                            int x = left + (i * 4 + col) * scale + dx, y = top + row * scale + dy;
                            // Pixels off the canvas are dropped, which matters when the scale
                            // floor of 1 makes the text larger than the icon.
                            if (x < 0 || y < 0 || x >= size || y >= size) continue;
                            auto& px = canvas[static_cast<std::size_t>(y) * size + x];
                            px = over(ink, px);
                        }
                }
        }
    }
    for (std::size_t i = 0; i < canvas.size(); ++i) {
        // Clamps each channel to 0-1 and rounds to 0-255, so 0.5 becomes 128.
        auto q = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        const Rgba& p = canvas[i];
        image.pixels[i] = (q(p.a) << 24) | (q(p.r) << 16) | (q(p.g) << 8) | q(p.b);
    }
    return image;
}

std::vector<std::uint8_t> encodeIco(const IconImage& image) {
    const std::uint32_t w = static_cast<std::uint32_t>(image.size);
    // The entry's byte count covers the 40-byte header, pixels and mask; for size 16 that is 40 +
    // 1024 + 64 = 1128, a 1150-byte file with the 22 bytes in front.
    const std::uint32_t pixelBytes = w * w * 4, maskBytes = w * 4;
    std::vector<std::uint8_t> out;
    auto u8 = [&](std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v)); };
    auto u16 = [&](std::uint32_t v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    // Directory and its one entry.
    u16(0); u16(1); u16(1);
    // Entry: width and height bytes, no palette, a reserved byte, one plane, 32 bits per pixel,
    // the image byte count and its offset 22 = 6 + 16.
    u8(w); u8(w); u8(0); u8(0); u16(1); u16(32); u32(40 + pixelBytes + maskBytes); u32(22);
    // Bitmap header: the height counts colour rows and mask rows.
    u32(40); u32(w); u32(2 * w); u16(1); u16(32); u32(0); u32(pixelBytes + maskBytes); u32(0); u32(0); u32(0); u32(0);
    // Rows go bottom to top, each pixel as B, G, R, A bytes taken from 0xAARRGGBB.
    for (std::uint32_t row = 0; row < w; ++row) {
        std::uint32_t y = w - 1 - row;
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t p = image.pixels[y * w + x];
            u8(p & 0xFF); u8((p >> 8) & 0xFF); u8((p >> 16) & 0xFF); u8(p >> 24);
        }
    }
    for (std::uint32_t row = 0; row < w; ++row) {
        std::uint32_t y = w - 1 - row;
        std::uint8_t bytes[4] = {0, 0, 0, 0};
        for (std::uint32_t x = 0; x < w; ++x)
            if ((image.pixels[y * w + x] >> 24) < 16) bytes[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        for (auto b : bytes) u8(b);
    }
    return out;
}

}  // namespace zentyr::datapack
