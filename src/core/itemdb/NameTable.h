#pragma once

// A table of short names whose 0-based position is the identifier: attribute
// names, item groups, skill groups, ship classes and charge groups. Names are
// compared exactly (same length, same bytes).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zentyr {

class TNameTable {
public:
    // Count 0, no names, not frozen.
    void clear();
    // Before freezing: the identifier of an equal name, else the name is
    // appended and its new identifier returned. After freezing: find().
    std::int32_t findOrAdd(std::string_view name);
    void freeze() { frozen_ = true; }
    // Identifier of the first equal name, -1 when absent.
    std::int32_t find(std::string_view name) const;
    // The name of an identifier; an identifier outside the table gives "".
    const std::string& name(std::int32_t id) const;
    bool contains(std::int32_t id) const { return id >= 0 && static_cast<std::size_t>(id) < names_.size(); }

    std::int32_t count() const { return static_cast<std::int32_t>(names_.size()); }
    bool frozen() const { return frozen_; }
    const std::vector<std::string>& names() const { return names_; }

    // File form of AttributeNames.dat and ItemGroups.dat: int32 count, then
    // count names each a length byte and its bytes. Loading leaves it frozen
    // and raises FileError on any malformed byte.
    static TNameTable parse(std::span<const std::uint8_t> bytes, const std::string& fileName);
    static TNameTable load(const std::string& path);
    std::vector<std::uint8_t> serialize() const;

private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::int32_t> index_;
    bool frozen_ = false;
};

}  // namespace zentyr
