#include "gui/ImageLists.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include "core/itemdb/Icons.h"
#include "core/util/Files.h"

namespace zentyr {

namespace {

// A generated high-colour icon is drawn as its mask says: the colour bytes
// as they are (already blended onto the background), opaque unless the mask
// bit is set. Read straight from the first image so that no alpha rounding
// touches the colours. A null image when the file is not a 32-bit icon.
QImage readHighColorIcon(const std::filesystem::path& file) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readFileBytes(file);
    } catch (const std::exception&) {
        return {};
    }
    if (bytes.size() < 62 || bytes[2] != 1 || (bytes[36] | (bytes[37] << 8)) != 32) return {};
    const int w = bytes[6] == 0 ? 256 : bytes[6];
    const std::size_t maskStride = static_cast<std::size_t>((w + 31) / 32) * 4;
    const std::size_t pixels = 62;
    const std::size_t mask = pixels + static_cast<std::size_t>(w) * w * 4;
    if (bytes.size() < mask + maskStride * static_cast<std::size_t>(w)) return {};
    QImage image(w, w, QImage::Format_ARGB32);
    for (int row = 0; row < w; ++row) {
        const int y = w - 1 - row;  // rows are stored bottom-up
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &bytes[pixels + (static_cast<std::size_t>(row) * w + x) * 4];
            const bool masked = (bytes[mask + row * maskStride + x / 8] >> (7 - x % 8)) & 1;
            line[x] = masked ? qRgba(0, 0, 0, 0) : qRgba(p[2], p[1], p[0], 255);
        }
    }
    return image;
}

}  // namespace

QPixmap ImageLists::readIcon(const std::filesystem::path& file, int size, bool highColor) {
    if (highColor) {
        QImage image = readHighColorIcon(file);
        if (!image.isNull()) {
            if (image.width() != size)
                image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            return QPixmap::fromImage(image);
        }
    }
    QImageReader reader(QString::fromStdString(file.string()));
    // An .ico file may hold several images: take the one of the wanted size,
    // else the largest, scaled.
    QImage best;
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        QImage image = reader.read();
        if (image.isNull()) continue;
        if (best.isNull() || image.width() == size ||
            (best.width() != size && image.width() > best.width()))
            best = std::move(image);
        if (best.width() == size) break;
    }
    if (best.isNull()) return {};
    best = best.convertToFormat(QImage::Format_ARGB32);
    if (highColor) {
        for (int y = 0; y < best.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(best.scanLine(y));
            for (int x = 0; x < best.width(); ++x) {
                const QRgb p = line[x];
                line[x] = qAlpha(p) < 16 ? qRgba(0, 0, 0, 0) : qRgba(qRed(p), qGreen(p), qBlue(p), 255);
            }
        }
    }
    if (best.width() != size || best.height() != size)
        best = best.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(best);
}

bool ImageLists::load(const std::filesystem::path& iconsDirectory, std::span<const std::string> iconNames,
                      bool highColor) {
    for (const IconFile& icon : iconLoadOrder(iconNames)) {
        const int size = icon.list == IconList::BigIcons ? 32 : 16;
        QPixmap pixmap;
        try {
            pixmap = readIcon(iconsDirectory / relativeIconPath(icon.name), size, highColor);
        } catch (const std::exception&) {
            return false;
        }
        if (pixmap.isNull()) return false;
        switch (icon.list) {
            case IconList::BigIcons: big_.emplace_back(pixmap); break;
            case IconList::Interface: interface_.emplace_back(pixmap); break;
            case IconList::Modules: modules_.emplace_back(pixmap); break;
        }
    }
    return true;
}

void ImageLists::clear() {
    modules_.clear();
    interface_.clear();
    big_.clear();
}

}  // namespace zentyr
