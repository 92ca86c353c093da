/*
 * Maps Icons.dat names to paths, lists every icon the main window loads, and builds recoloured
 * copies of 32-bit icons. A name is refused when it has a ".." part, a leading separator, a colon
 * or a NUL. The test runs when Icons.dat is parsed and again in relativeIconPath().
 * GenerateHighColorIcons() first asks planHighColorIcons() which of the three colour groups need
 * work. It then reads each source icon from the true-colour folder, blends it with
 * ConvertIconToHighColor() and writes it to the high-colour folder. The caller's stored colours
 * are updated group by group.
 */
#include "core/itemdb/Icons.h"

#include <stdexcept>
#include <system_error>

#include "core/util/Bytes.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Text.h"

namespace zentyr {

namespace fs = std::filesystem;

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// ---------------------------------------------------------------- Icons.dat

bool isSafeIconName(std::string_view name) {
    if (!name.empty() && isSeparator(name.front())) return false;
    // A colon anywhere in the name is refused, not only a drive prefix.
    if (name.find(':') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    // Looping while start <= size also checks the part after a trailing separator. "a..b" passes,
    // while "..\x" and "Other\..\x" fail. An empty name passes.
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

fs::path relativeIconPath(std::string_view name) {
    if (!isSafeIconName(name)) throw std::invalid_argument("icon name \"" + std::string(name) + "\" leaves its folder");
    fs::path path;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        // Empty parts from doubled or trailing separators are skipped. Each remaining part is
        // converted to UTF-8 on its own and appended with the platform separator.
        if (end > start) path /= fs::path(cp1252ToUtf8(name.substr(start, end - start)));
        start = end + 1;
    }
    return path;
}

fs::path trueColorIconsDir(const fs::path& programDir) { return programDir / "Icons" / "TrueColor"; }
fs::path highColorIconsDir(const fs::path& programDir) { return programDir / "Icons" / "HighColor"; }

std::vector<std::string> parseIconNames(std::span<const std::uint8_t> bytes, const std::string& fileName) {
    ByteReader in(bytes, fileName);
    std::vector<std::string> names;
    while (!in.atEnd()) {
        // The offset is taken before the length byte, so an error points at the start of the bad
        // entry.
        std::size_t at = in.offset();
        std::string name = in.shortText(255, "icon name");
        if (!isSafeIconName(name)) in.failAt(at, "icon name \"" + name + "\" leaves the icons folder");
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> loadIconNames(const fs::path& iconsDat) {
    return parseIconNames(readFileBytes(iconsDat), displayPath(iconsDat));
}

std::vector<std::uint8_t> serializeIconNames(std::span<const std::string> names) {
    ByteWriter out;
    // No count or terminator is written, because parseIconNames() reads entries until the data
    // ends.
    for (const auto& name : names) out.shortText(name);
    return out.take();
}

std::vector<IconFile> iconLoadOrder(std::span<const std::string> iconNames) {
    std::vector<IconFile> files;
    files.reserve(kBigIcons.size() + kInterfaceIcons.size() + iconNames.size());
    for (auto name : kBigIcons) files.push_back({IconList::BigIcons, std::string(name)});
    for (auto name : kInterfaceIcons) files.push_back({IconList::Interface, std::string(name)});
    // Icons.dat entry k lands at position 27 + 14 + k of the result.
    for (const auto& name : iconNames) files.push_back({IconList::Modules, name + ".ico"});
    return files;
}

// ---------------------------------------------------------------- high colour

std::vector<std::uint8_t> ConvertIconToHighColor(std::span<const std::uint8_t> ico, std::uint8_t r, std::uint8_t g,
                                                 std::uint8_t b, const std::string& fileName) {
    // The offsets fit the first image of a file with one directory entry. A 6-byte header is
    // followed by a 16-byte entry whose first byte is the width, then a 40-byte bitmap header at
    // 22. So the bit count sits at 22 + 14 and the pixels at 22 + 40.
    constexpr std::size_t kWidthOffset = 6;
    constexpr std::size_t kBitCountOffset = 36;
    constexpr std::size_t kPixelsOffset = 62;
    if (ico.size() < kBitCountOffset + 2) {
        throw FileError::atOffset(fileName, ico.size(),
                                  "the icon file ends before its image header (" +
                                      std::to_string(kBitCountOffset + 2) + " bytes needed)");
    }
    // The result is always a copy; an icon that is not 32-bit comes back as this unchanged copy.
    std::vector<std::uint8_t> out(ico.begin(), ico.end());
    const std::size_t width = ico[kWidthOffset];
    const unsigned bitCount = ico[kBitCountOffset] | (ico[kBitCountOffset + 1] << 8);
    if (bitCount != 32) return out;

    // Mask rows are padded to whole 32-bit words (4 bytes for icons up to 32 wide).
    const std::size_t maskStride = (width + 31) / 32 * 4;
    // The image is taken as square, 4 bytes per pixel. For width 32: stride (32 + 31) / 32 * 4 =
    // 4, mask at 62 + 32*32*4 = 4158, and 4158 + 32*4 = 4286 bytes needed.
    const std::size_t maskOffset = kPixelsOffset + width * width * 4;
    const std::size_t needed = maskOffset + width * maskStride;
    if (ico.size() < needed) {
        throw FileError::atOffset(fileName, ico.size(),
                                  "the icon file ends too early for a " + std::to_string(width) + " x " +
                                      std::to_string(width) + " 32-bit image (" + std::to_string(needed) +
                                      " bytes needed)");
    }

    // The mask is cleared first, so only pixels found nearly transparent below get a bit. Whatever
    // mask the file had is dropped.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(maskOffset),
              out.begin() + static_cast<std::ptrdiff_t>(needed), std::uint8_t{0});
    const int background[3] = {b, g, r};  // pixel byte order: blue, green, red, alpha
    for (std::size_t y = 0; y < width; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = out.data() + kPixelsOffset + 4 * (y * width + x);
            const int alpha = pixel[3];
            // Mask bits run from the high bit of each byte: x = 10 sets 0x20 in byte 1 of the row.
            // Mask row y pairs with pixel row y, so the bitmap's row order does not matter.
            if (alpha < 16) out[maskOffset + y * maskStride + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
            // Each colour channel moves from the background toward its own value by alpha/255, and
            // the alpha byte is kept. With background 240, channel 0 and alpha 128: 240 + (-240 *
            // 128) / 255 = 240 - 120 = 120. Alpha 255 keeps the channel and alpha 0 gives the
            // background. The result lies between the two, so the cast cannot wrap.
            for (int c = 0; c < 3; ++c) {
                // Integer division truncates toward zero, also for negative differences.
                pixel[c] = static_cast<std::uint8_t>(background[c] + (pixel[c] - background[c]) * alpha / 255);
            }
        }
    }
    return out;
}

HighColorPlan planHighColorIcons(bool force, const IconColours& current, const StoredIconColours& stored) {
    // Stored values are int32 and the current ones are bytes, so a stored -1 always counts as
    // different.
    auto differs = [](const IconRgb& c, std::int32_t sr, std::int32_t sg, std::int32_t sb) {
        return sr != c.r || sg != c.g || sb != c.b;
    };
    HighColorPlan plan;
    // Starts as a copy, so groups that are not regenerated keep their stored colours.
    plan.stored = stored;
    if (force || differs(current.window, stored.windowR, stored.windowG, stored.windowB)) {
        plan.window = true;
        plan.stored.windowR = current.window.r;
        plan.stored.windowG = current.window.g;
        plan.stored.windowB = current.window.b;
    }
    if (force || differs(current.buttonFace, stored.buttonR, stored.buttonG, stored.buttonB)) {
        plan.buttonFace = true;
        plan.stored.buttonR = current.buttonFace.r;
        plan.stored.buttonG = current.buttonFace.g;
        plan.stored.buttonB = current.buttonFace.b;
    }
    if (force || differs(current.activeCaption, stored.captionR, stored.captionG, stored.captionB)) {
        plan.activeCaption = true;
        plan.stored.captionR = current.activeCaption.r;
        plan.stored.captionG = current.activeCaption.g;
        plan.stored.captionB = current.activeCaption.b;
    }
    return plan;
}

bool GenerateHighColorIcons(const fs::path& programDir, const fs::path& iconsDatPath, bool force,
                            const IconColours& current, StoredIconColours& stored, const fs::path& targetRoot) {
    const HighColorPlan plan = planHighColorIcons(force, current, stored);
    if (!plan.any()) return false;

    const fs::path sourceDir = trueColorIconsDir(programDir);
    // Sources always come from programDir; only the destination moves when targetRoot is given.
    const fs::path targetDir = highColorIconsDir(targetRoot.empty() ? programDir : targetRoot);
    auto convert = [&](std::string_view relativeName, const IconRgb& colour) {
        const fs::path relative = relativeIconPath(relativeName);
        const fs::path source = sourceDir / relative;
        const fs::path target = targetDir / relative;
        std::vector<std::uint8_t> bytes =
            ConvertIconToHighColor(readFileBytes(source), colour.r, colour.g, colour.b, displayPath(source));
        std::error_code ec;
        // With an error code, create_directories treats an existing folder as success; only a real
        // failure throws FileError.
        fs::create_directories(target.parent_path(), ec);
        if (ec) throw FileError(displayPath(target.parent_path()), "cannot create the folder: " + ec.message());
        writeFileAtomic(target, bytes);
    };
    // A case-sensitive prefix test that splits Icons.dat between the window group and the
    // button-face group.
    auto isAmmo = [](const std::string& name) { return name.starts_with(kAmmoIconPrefix); };

    std::vector<std::string> names;
    // Icons.dat is read only when a group that uses it is planned; the caption group uses only its
    // fixed list.
    if (plan.window || plan.buttonFace) names = loadIconNames(iconsDatPath);

    if (plan.window) {
        for (const auto& name : names) {
            if (!isAmmo(name)) convert(name + ".ico", current.window);
        }
        // Stored colours are copied only after all of a group's files are written. If a later
        // conversion throws, finished groups stay recorded, and the failed group keeps its old
        // colour so it is planned again next time.
        stored.windowR = plan.stored.windowR;
        stored.windowG = plan.stored.windowG;
        stored.windowB = plan.stored.windowB;
    }
    if (plan.buttonFace) {
        for (const auto& name : names) {
            if (isAmmo(name)) convert(name + ".ico", current.buttonFace);
        }
        for (auto name : kButtonFaceIcons) convert(name, current.buttonFace);
        stored.buttonR = plan.stored.buttonR;
        stored.buttonG = plan.stored.buttonG;
        stored.buttonB = plan.stored.buttonB;
    }
    if (plan.activeCaption) {
        for (auto name : kCaptionIcons) convert(name, current.activeCaption);
        stored.captionR = plan.stored.captionR;
        stored.captionG = plan.stored.captionG;
        stored.captionB = plan.stored.captionB;
    }
    // Reached only when some group was planned; with nothing planned the function returned false
    // before touching any file.
    return true;
}

}  // namespace zentyr
