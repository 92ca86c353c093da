#pragma once

// Drawing of the pack's icons: simple glyphs (a filled shape with an outline
// and up to three letters) rendered with anti-aliased edges into 32-bit
// pixels with alpha, and the one-image .ico container the program reads.

#include <cstdint>
#include <string>
#include <vector>

namespace zentyr::datapack {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

enum class IconShape { Disc, Square, Diamond, Hexagon, Triangle, Shield, Ring, Octagon, Star, Bars, Cross, Arrow };

struct IconArt {
    IconShape shape = IconShape::Square;
    Rgb fill{128, 128, 128};
    Rgb ink{255, 255, 255};
    std::string text;  // up to three characters of the built-in letter set
};

// Parses a shape name ("disc", "square", ...); false when unknown.
bool parseIconShape(const std::string& name, IconShape& shape);
const char* iconShapeName(IconShape shape);
// "#rrggbb"; false when malformed.
bool parseRgb(const std::string& text, Rgb& colour);
// Whether every character of the text has a glyph.
bool iconTextDrawable(const std::string& text);

// size x size pixels, top row first, each 0xAARRGGBB.
struct IconImage {
    int size = 16;
    std::vector<std::uint32_t> pixels;
};

IconImage drawIcon(const IconArt& art, int size);

// One image per file: 6-byte directory, one 16-byte entry (width at offset 6),
// a 40-byte bitmap header at 22 (bit count at 36), size x size BGRA pixels at
// 62 stored bottom row first, then the 1-bit AND mask of size rows of 4 bytes
// with a bit set for every pixel whose alpha is below 16.
std::vector<std::uint8_t> encodeIco(const IconImage& image);

}  // namespace zentyr::datapack
