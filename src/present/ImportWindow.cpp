/*
 * Keeps the tick state of the import tree's files and fittings and turns it into the button
 * captions, the list an import takes, the plan a delete carries out and the question asked before
 * it. fill replaces the whole tree with nothing ticked. pressFile and pressFitting flip ticks and
 * keep a file's tick in step with its fittings. The other methods only read that state: fitting
 * ticks drive the count and the import, while a file's own tick decides whether Delete removes the
 * whole file.
 */
#include "present/ImportWindow.h"

#include <algorithm>

namespace zentyr {

// Any earlier tree is dropped; path, file name and fittings are moved out of the argument.
void ImportTree::fill(std::vector<XmlFittingsFile> files) {
    files_.clear();
    for (XmlFittingsFile& f : files) {
        ImportTreeFile node;
        node.path = std::move(f.path);
        node.caption = std::move(f.fileName);
        for (XmlFitting& fitting : f.fittings) node.fittings.push_back({std::move(fitting), false});
        files_.push_back(std::move(node));
    }
}

void ImportTree::pressFile(std::size_t file) {
    if (file >= files_.size()) return;
    ImportTreeFile& node = files_[file];
    node.ticked = !node.ticked;
    // A file with only some fittings ticked is itself unticked, so a press on it ticks all of its
    // fittings.
    for (ImportTreeFitting& child : node.fittings) child.ticked = node.ticked;
}

void ImportTree::pressFitting(std::size_t file, std::size_t fitting) {
    if (file >= files_.size() || fitting >= files_[file].fittings.size()) return;
    ImportTreeFile& node = files_[file];
    ImportTreeFitting& child = node.fittings[fitting];
    child.ticked = !child.ticked;
    // Dropping the file tick makes deletions() take this file's ticked fittings one by one instead
    // of the whole file.
    if (!child.ticked) node.ticked = false;
    // Ticking the last unticked fitting ticks the file, so Delete then removes the whole file.
    if (std::all_of(node.fittings.begin(), node.fittings.end(), [](const ImportTreeFitting& c) { return c.ticked; }))
        node.ticked = true;
}

// Only fittings are counted: a ticked file with no fittings adds 0, and the buttons stay disabled.
std::size_t ImportTree::tickedCount() const {
    std::size_t n = 0;
    for (const ImportTreeFile& file : files_)
        n += static_cast<std::size_t>(
            std::count_if(file.fittings.begin(), file.fittings.end(), [](const ImportTreeFitting& c) { return c.ticked; }));
    return n;
}

ImportButtons ImportTree::buttons() const {
    const std::size_t n = tickedCount();
    if (n == 0) return {false, "Import", "Delete"};
    // For example, 3 ticked fittings give "Import (3)" and "Delete (3)".
    const std::string count = "(" + std::to_string(n) + ")";
    return {true, "Import " + count, "Delete " + count};
}

std::vector<XmlFittingRef> ImportTree::tickedFittings() const {
    std::vector<XmlFittingRef> out;
    for (const ImportTreeFile& file : files_)
        for (const ImportTreeFitting& child : file.fittings)
            if (child.ticked) out.push_back({file.path, child.fitting.name, child.fitting.occurrence});
    return out;
}

void ImportTree::untickAll() {
    for (ImportTreeFile& file : files_) {
        file.ticked = false;
        for (ImportTreeFitting& child : file.fittings) child.ticked = false;
    }
}

std::vector<ImportTree::Deletion> ImportTree::deletions() const {
    std::vector<Deletion> out;
    for (const ImportTreeFile& file : files_) {
        Deletion d;
        d.path = file.path;
        d.wholeFile = file.ticked;
        if (!d.wholeFile)
            for (const ImportTreeFitting& child : file.fittings)
                if (child.ticked) d.fittings.push_back(child.fitting);
        // Files with neither a file tick nor a ticked fitting are left out of the plan.
        if (d.wholeFile || !d.fittings.empty()) out.push_back(std::move(d));
    }
    return out;
}

ImportButtonPlaces ImportButtonPlacesFor(int clientWidth, int buttonWidth) {
    // Example: a width of 300 and a button width of 75 give 25, 113 and 200 (75 / 2 truncates to
    // 37).
    return {clientWidth / 3 - buttonWidth, clientWidth / 2 - buttonWidth / 2, clientWidth * 2 / 3};
}

std::string ImportDeleteQuestion(const std::vector<ImportTree::Deletion>& deletions) {
    std::size_t files = 0, fittings = 0;
    for (const auto& d : deletions) {
        // Whole files are counted as files; fittings are counted only from files that stay.
        if (d.wholeFile) ++files;
        else fittings += d.fittings.size();
    }
    auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string what;
    if (files) what = count(files, "file", "files");
    // With 1 file and 2 fittings this reads "1 file and 2 fittings".
    if (fittings) what += (what.empty() ? "" : " and ") + count(fittings, "fitting", "fittings");
    return "Delete " + what + " from the fittings folder? This cannot be undone.";
}

}  // namespace zentyr
