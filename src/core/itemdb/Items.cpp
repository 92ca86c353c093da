/*
 * Lookups on module, drone, charge and ship records, each a linear scan in stored order that
 * returns the first match. Modules, drones and charges share one template matching identifier and
 * kind, plain attributes being kind Plain; ship attributes match by identifier alone. By-name
 * lookups resolve the name through the attribute-name table first.
 */
#include "core/itemdb/Items.h"

#include "core/itemdb/NameTable.h"

namespace zentyr {

namespace {

// Negative identifiers name no attribute and yield 0.0 without a scan; a missing entry also yields
// 0.0, so an absent entry and a stored zero look the same.
template <typename Entry>
float findValue(const std::vector<Entry>& entries, std::int32_t id, ModifierKind kind) {
    if (id < 0) return 0.0f;
    for (const auto& e : entries) {
        if (e.attribute == id && e.kind == kind) return e.value;
    }
    return 0.0f;
}

}  // namespace

float TModule::attribute(std::int32_t id) const { return findValue(entries, id, ModifierKind::Plain); }
float TModule::attributeByName(const TNameTable& attributeNames, std::string_view name) const {
    return attribute(attributeNames.find(name));
}
float TModule::modifier(std::int32_t id, ModifierKind kind) const { return findValue(entries, id, kind); }

float TDrone::attribute(std::int32_t id) const { return findValue(entries, id, ModifierKind::Plain); }
float TDrone::attributeByName(const TNameTable& attributeNames, std::string_view name) const {
    return attribute(attributeNames.find(name));
}
float TDrone::modifier(std::int32_t id, ModifierKind kind) const { return findValue(entries, id, kind); }

float TCharge::attribute(std::int32_t id) const { return findValue(entries, id, ModifierKind::Plain); }
float TCharge::modifier(std::int32_t id, ModifierKind kind) const { return findValue(entries, id, kind); }

float TShip::attribute(std::int32_t id) const {
    if (id < 0) return 0.0f;
    for (const auto& a : attributes) {
        if (a.attribute == id) return a.value;
    }
    return 0.0f;
}

// Unlike attribute, this tells an absent entry from one stored as 0.0.
bool TShip::hasAttribute(std::int32_t id) const {
    if (id < 0) return false;
    for (const auto& a : attributes) {
        if (a.attribute == id) return true;
    }
    return false;
}

float TShip::attributeByName(const TNameTable& attributeNames, std::string_view name) const {
    return attribute(attributeNames.find(name));
}

}  // namespace zentyr
