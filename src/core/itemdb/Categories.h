#pragma once

// The market category tree of the fitting panel, "Categories.dat": an 8-bit
// text file with one category per line, each a path of names separated by
// "\". A category's identifier is its line number counted from 0; modules,
// drones, implants and boosters carry it as their market group.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentyr {

// Longest name of one level of a category path.
inline constexpr std::size_t kCategoryNameMax = 255;

class TCategoryList {
public:
    TCategoryList() = default;
    // Each line a path; throws std::invalid_argument for a line holding CR,
    // LF or NUL, or a level name over kCategoryNameMax characters.
    explicit TCategoryList(std::vector<std::string> lines);

    // Lines end with CR LF (a lone CR or LF is accepted too); a last line
    // without a line end still counts, and the line end after the last line
    // opens no empty category. A NUL byte or an over-long level name is a
    // FileError naming the file and the line.
    static TCategoryList parse(std::span<const std::uint8_t> bytes, const std::string& fileName);
    static TCategoryList load(const std::filesystem::path& file);
    // Every line followed by CR LF.
    std::string serialize() const;

    std::int32_t count() const { return static_cast<std::int32_t>(lines_.size()); }
    bool contains(std::int32_t index) const { return index >= 0 && static_cast<std::size_t>(index) < lines_.size(); }
    const std::vector<std::string>& lines() const { return lines_; }
    // The whole path of a category; "" for an index outside the list.
    const std::string& path(std::int32_t index) const;
    // The path split at every "\".
    std::vector<std::string> levels(std::int32_t index) const;
    // The last name of the path (the tree node's text).
    std::string lastName(std::int32_t index) const;
    // Line number of a path (exact comparison), -1 when absent.
    std::int32_t find(std::string_view path) const;

private:
    std::vector<std::string> lines_;
};

}  // namespace zentyr
