/*
 * Keeps names in insertion order beside a hash index from name to position. The table grows
 * through findOrAdd until it is frozen, and it converts to and from the count-prefixed file form.
 */
#include "core/itemdb/NameTable.h"

#include "core/util/Bytes.h"
#include "core/util/Files.h"

namespace zentyr {

void TNameTable::clear() {
    names_.clear();
    index_.clear();
    frozen_ = false;
}

std::int32_t TNameTable::findOrAdd(std::string_view name) {
    std::int32_t id = find(name);
    // A frozen table returns -1 for an unknown name instead of appending it.
    if (id >= 0 || frozen_) return id;
    // The new identifier is the count before appending; for example, the fourth name added gets 3.
    id = count();
    names_.emplace_back(name);
    index_.emplace(std::string(name), id);
    return id;
}

std::int32_t TNameTable::find(std::string_view name) const {
    auto it = index_.find(std::string(name));
    return it == index_.end() ? -1 : it->second;
}

const std::string& TNameTable::name(std::int32_t id) const {
    static const std::string kEmpty;
    // The empty fallback is a function-local static, so the returned reference stays valid after
    // the call.
    return contains(id) ? names_[static_cast<std::size_t>(id)] : kEmpty;
}

TNameTable TNameTable::parse(std::span<const std::uint8_t> bytes, const std::string& fileName) {
    ByteReader in(bytes, fileName);
    std::uint32_t n = in.count(in.i32(), 1, "name");
    TNameTable table;
    table.names_.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string name = in.shortText(255, "name");
        // The first of equal names keeps the identifier for lookups.
        table.index_.emplace(name, static_cast<std::int32_t>(table.names_.size()));
        table.names_.push_back(std::move(name));
    }
    if (!in.atEnd()) in.fail(std::to_string(in.remaining()) + " unexpected bytes after the last name");
    // Tables read from a file refuse further additions through findOrAdd.
    table.frozen_ = true;
    return table;
}

TNameTable TNameTable::load(const std::string& path) { return parse(readFileBytes(path), path); }

std::vector<std::uint8_t> TNameTable::serialize() const {
    ByteWriter out;
    out.i32(count());
    for (const auto& name : names_) out.shortText(name);
    return out.take();
}

}  // namespace zentyr
