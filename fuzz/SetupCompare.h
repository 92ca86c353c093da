#pragma once

// The comparison of two loaded setups for the round-trip targets: the ship,
// every place's kind, module, charge and state, and the drone stacks. A
// difference stops the run with the first place that differs.

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "core/setups/Setup.h"

namespace zentyr::fuzz {

inline const char* nameOf(const TModule* module) { return module != nullptr ? module->name.c_str() : "-"; }
inline const char* nameOf(const TCharge* charge) { return charge != nullptr ? charge->name.c_str() : "-"; }

inline void expectSameSetup(const TSetup& first, const TSetup& again, const char* what) {
    if (first.ship != again.ship) {
        std::fprintf(stderr, "%s: the setup came back on another ship\n", what);
        std::abort();
    }
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        const TSlot& a = first.slots[i];
        const TSlot& b = again.slots[i];
        if (a == b) continue;
        std::fprintf(stderr, "%s: place %zu read {kind %d, %s, %s, state %d}, then {kind %d, %s, %s, state %d}\n",
                     what, i, SlotKindCode(a.slotKind), nameOf(a.module), nameOf(a.charge), ModuleStateCode(a.moduleState),
                     SlotKindCode(b.slotKind), nameOf(b.module), nameOf(b.charge), ModuleStateCode(b.moduleState));
        std::abort();
    }
    bool sameDrones = first.drones.size() == again.drones.size();
    for (auto x = first.drones.begin(), y = again.drones.begin(); sameDrones && x != first.drones.end(); ++x, ++y) {
        sameDrones = x->drone == y->drone && x->count == y->count && x->active == y->active;
    }
    if (!sameDrones) {
        std::fprintf(stderr, "%s: the drone stacks differ (%zu, then %zu)\n", what, first.drones.size(),
                     again.drones.size());
        std::abort();
    }
}

}  // namespace zentyr::fuzz
