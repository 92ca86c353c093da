#include "gui/ImageLists.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include "core/itemdb/Icons.h"

namespace zentyr {

QPixmap ImageLists::readIcon(const std::filesystem::path& file, int size, bool highColor) {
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
