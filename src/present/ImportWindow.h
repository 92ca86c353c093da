#pragma once

// What the XML import window shows and decides: the tree of fittings files
// and their fittings with their ticks, the captions and enabled state of the
// Import and Delete buttons, the fittings an import or a delete works on,
// and where the buttons sit.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/setups/XmlFittings.h"

namespace zentyr {

inline constexpr std::string_view kImportWindowCaption = "XML Files";
inline constexpr int kImportWindowMinWidth = 275;
inline constexpr int kImportWindowMinHeight = 200;
// Module icon list positions of the two tick states.
inline constexpr int kTickedIcon = 3;
inline constexpr int kUntickedIcon = 4;

struct ImportTreeFitting {
    XmlFitting fitting;
    bool ticked = false;
};

struct ImportTreeFile {
    std::filesystem::path path;
    std::string caption;  // the file name
    bool ticked = false;
    std::vector<ImportTreeFitting> fittings;
};

struct ImportButtons {
    bool enabled = false;
    std::string importCaption;  // "Import" or "Import (N)"
    std::string deleteCaption;  // "Delete" or "Delete (N)"
    bool operator==(const ImportButtons&) const = default;
};

class ImportTree {
public:
    // The files of the fittings folder, nothing ticked.
    void fill(std::vector<XmlFittingsFile> files);
    const std::vector<ImportTreeFile>& files() const { return files_; }

    // A press on a file's tick icon: the file flips and its fittings follow.
    void pressFile(std::size_t file);
    // A press on a fitting's tick icon: it flips; unticking it unticks its
    // file, and a file whose fittings are all ticked becomes ticked.
    void pressFitting(std::size_t file, std::size_t fitting);

    // Ticked fittings over all files.
    std::size_t tickedCount() const;
    ImportButtons buttons() const;

    // The ticked fittings in tree order, as the import takes them.
    std::vector<XmlFittingRef> tickedFittings() const;
    // Every tick cleared (after an import).
    void untickAll();

    // What Delete does to each file: a ticked file goes whole; a file with
    // some ticked fittings loses those.
    struct Deletion {
        std::filesystem::path path;
        bool wholeFile = false;
        std::vector<XmlFitting> fittings;
    };
    std::vector<Deletion> deletions() const;

private:
    std::vector<ImportTreeFile> files_;
};

// The left edges of Refresh, Import and Delete (all `buttonWidth` wide):
// Refresh ends at one third of the client width, Import is centred at one
// half, Delete starts at two thirds.
struct ImportButtonPlaces {
    int refresh = 0;
    int import = 0;
    int remove = 0;
};
ImportButtonPlaces ImportButtonPlacesFor(int clientWidth, int buttonWidth);

// The question Delete asks first: "Delete 1 file and 2 fittings from the
// fittings folder? This cannot be undone." (the fittings are those taken out
// of files that stay).
std::string ImportDeleteQuestion(const std::vector<ImportTree::Deletion>& deletions);
// The least client width at which the three buttons keep `gap` pixels apart.
inline int ImportWindowMinWidthFor(int buttonWidth, int gap) {
    return std::max(kImportWindowMinWidth, 3 * buttonWidth + 6 * gap);
}

// Whether a press at x (in the tree row) falls on the tick icon drawn from iconLeft.
inline bool PressOnTickIcon(int x, int iconLeft, int iconSize = 16) { return x >= iconLeft && x <= iconLeft + iconSize; }

}  // namespace zentyr
