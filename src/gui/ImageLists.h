#pragma once

// The three image lists of the main window: module icons (16 x 16, the order
// of Icons.dat), interface icons (16 x 16, the fixed list) and the parameter
// icons (32 x 32). Filled from the true-colour tree with alpha, or from the
// generated high-colour tree, where the alpha only says which pixels are
// masked.

#include <QIcon>
#include <QPixmap>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zentyr {

class ImageLists {
public:
    // TForm_Main_LoadIcons: the big icons, then the interface icons, then the
    // module icons; stops at the first icon that cannot be read and returns
    // false, keeping what was added.
    bool load(const std::filesystem::path& iconsDirectory, std::span<const std::string> iconNames, bool highColor);
    void clear();

    // A null icon for an index without an image.
    QIcon module(int index) const { return at(modules_, index); }
    QIcon interfaceIcon(int index) const { return at(interface_, index); }
    QIcon big(int index) const { return at(big_, index); }

    int moduleCount() const { return static_cast<int>(modules_.size()); }
    int interfaceCount() const { return static_cast<int>(interface_.size()); }
    int bigCount() const { return static_cast<int>(big_.size()); }

    // Reads one .ico file at the given size; a null pixmap when it cannot be
    // read. With highColor, pixels are either opaque or (alpha below 16)
    // transparent, as the high-colour mask draws them.
    static QPixmap readIcon(const std::filesystem::path& file, int size, bool highColor);

private:
    static QIcon at(const std::vector<QIcon>& list, int index) {
        return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : QIcon();
    }

    std::vector<QIcon> modules_;
    std::vector<QIcon> interface_;
    std::vector<QIcon> big_;
};

// Interface list positions (the 14 appended icons start at 0).
inline constexpr int kInterfaceShipIcon = 0;
inline constexpr int kInterfaceSetupsIcon = 5;
inline constexpr int kInterfaceInformationIcon = 7;
inline constexpr int kInterfaceQuestionIcon = 10;
inline constexpr int kInterfaceHighSlotIcon = 11;

}  // namespace zentyr
