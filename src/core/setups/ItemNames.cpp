#include "core/setups/ItemNames.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "core/itemdb/ItemDatabase.h"
#include "core/util/Text.h"

namespace zentyr {

namespace {

// upperChar as a table, for the words that are not plain ASCII.
const std::array<unsigned char, 256>& foldTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(upperChar(static_cast<char>(c)));
        return t;
    }();
    return table;
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Eight bytes (the first in the lowest byte) folded as upperChar folds each:
// a word of plain ASCII at once, others through the table.
std::uint64_t foldedWord(std::uint64_t word) {
    if ((word & kHighBits) == 0) {
        // The high bit of each byte from 'a' up, and of each byte above 'z'.
        const std::uint64_t fromA = word + kEveryByte * (0x80 - 'a');
        const std::uint64_t aboveZ = word + kEveryByte * (0x80 - 'z' - 1);
        return word - (((fromA & ~aboveZ) & kHighBits) >> 2);
    }
    const auto& fold = foldTable();
    std::uint64_t out = 0;
    for (std::size_t b = 0; b < 8; ++b) out |= std::uint64_t{fold[(word >> (8 * b)) & 0xFF]} << (8 * b);
    return out;
}

// Up to eight bytes of `text` from `at` as one word, zeros after the end.
// Folding works on each byte apart, so the byte order does not matter (a
// short word's is fixed: equal names still give equal words).
std::uint64_t wordAt(std::string_view text, std::size_t at) {
    std::uint64_t word = 0;
    const std::size_t left = text.size() - at;
    if (left >= 8) {
        std::memcpy(&word, text.data() + at, 8);
    } else if (std::endian::native == std::endian::little && text.size() >= 8 && left > 0) {
        // The text's last eight bytes, shifted down past those before `at`:
        // the same word as the loop below gives, from one load.
        std::memcpy(&word, text.data() + text.size() - 8, 8);
        word >>= 8 * (8 - left);
    } else {
        for (std::size_t b = 0; b < left; ++b) {
            word |= std::uint64_t{static_cast<unsigned char>(text[at + b])} << (8 * b);
        }
    }
    return word;
}

}  // namespace

std::uint64_t FoldedNameHash(std::string_view name) {
    // The folded bytes taken eight at a time, each word mixed in by a
    // multiply: a name costs a few multiplies, not one per byte.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
    std::size_t i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    // Sixteen plain ASCII bytes folded at once, then mixed in as the two
    // words the loop below would take: the same hash, with fewer steps.
    const __m128i beforeA = _mm_set1_epi8('a' - 1);
    const __m128i afterZ = _mm_set1_epi8('z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    for (; i + 16 <= name.size(); i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name.data() + i));
        if (_mm_movemask_epi8(bytes) != 0) break;  // an 8-bit letter: word by word
        const __m128i small = _mm_and_si128(_mm_cmpgt_epi8(bytes, beforeA), _mm_cmplt_epi8(bytes, afterZ));
        bytes = _mm_sub_epi8(bytes, _mm_and_si128(small, caseBit));
        const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(bytes));
        const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes)));
        h = (h ^ low) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
        h = (h ^ high) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
#endif
    for (; i + 8 <= name.size(); i += 8) {
        h = (h ^ foldedWord(wordAt(name, i))) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    const std::uint64_t word = i < name.size() ? foldedWord(wordAt(name, i)) : 0;
    h = (h ^ word) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

bool FoldedNameEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;  // the usual case: the name as the data writes it
    for (std::size_t i = 0; i < a.size(); i += 8) {
        if (foldedWord(wordAt(a, i)) != foldedWord(wordAt(b, i))) return false;
    }
    return true;
}

template <typename Records>
void ItemNameIndex::Table::fill(const Records& records) {
    std::size_t size = 16;
    while (size < 2 * records.size()) size *= 2;
    places_.assign(size, Place{});
    mask_ = size - 1;
    for (const auto& r : records) {
        const std::uint64_t hash = FoldedNameHash(r.name);
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            Place& place = places_[at];
            if (place.record == nullptr) {
                place = Place{hash, r.name, &r};
                break;
            }
            if (place.hash == hash && FoldedNameEqual(place.name, r.name)) break;  // the first of equal names stays
        }
    }
}

const void* ItemNameIndex::Table::find(std::string_view name) const {
    if (places_.empty()) return nullptr;
    const std::uint64_t hash = FoldedNameHash(name);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        const Place& place = places_[at];
        if (place.record == nullptr) return nullptr;
        if (place.hash == hash && FoldedNameEqual(place.name, name)) return place.record;
    }
}

ItemNameIndex::ItemNameIndex(const TShipDatabase& ships, const TModuleDatabase& modules,
                             const TChargeDatabase& charges) {
    ships_.fill(ships.ships());
    modules_.fill(modules.modules());
    drones_.fill(modules.drones());
    charges_.fill(charges.charges());
}

const TShip* ItemNameIndex::ship(std::string_view name) const {
    return static_cast<const TShip*>(ships_.find(name));
}
const TModule* ItemNameIndex::module(std::string_view name) const {
    return static_cast<const TModule*>(modules_.find(name));
}
const TDrone* ItemNameIndex::drone(std::string_view name) const {
    return static_cast<const TDrone*>(drones_.find(name));
}
const TCharge* ItemNameIndex::charge(std::string_view name) const {
    return static_cast<const TCharge*>(charges_.find(name));
}

const TShip* findShip(const SetupsContext& c, std::string_view name) {
    return c.names ? c.names->ship(name) : c.ships.shipByName(name);
}
const TModule* findModule(const SetupsContext& c, std::string_view name) {
    return c.names ? c.names->module(name) : c.modules.moduleByName(name);
}
const TDrone* findDrone(const SetupsContext& c, std::string_view name) {
    return c.names ? c.names->drone(name) : c.modules.droneByName(name);
}
const TCharge* findCharge(const SetupsContext& c, std::string_view name) {
    return c.names ? c.names->charge(name) : c.charges.chargeByName(name);
}

}  // namespace zentyr
