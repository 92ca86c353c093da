/*
 * Grows a compiled pack to benchmark size by cloning its own items in a fixed cycle. synthPack
 * compiles the source, then a Synthesizer seeded from the scale grows skills, implants, boosters,
 * charges, modules with drones, and ships, in that order. Each table is rebuilt from a copy of its
 * current contents and written back into the pack. Clones get numbered names, fresh type IDs where
 * the code assigns them, and non-structural numbers scaled by a small random factor, so one scale
 * draws the same factors on every run.
 */
#include "Synth.h"

#include <set>
#include <stdexcept>
#include <string>

#include "Compiler.h"
#include "core/util/Text.h"

namespace zentyr::datapack {

namespace {

// xorshift64*: small, fast and the same everywhere.
class Random {
public:
    // A zero state would stay zero under the shifts, so a zero seed is replaced by 1.
    explicit Random(std::uint64_t seed) : state_(seed ? seed : 1) {}
    // Returns a fraction from 0 up to below 1: three xorshift steps advance the state, then the
    // multiplied state is shifted right by 11 and divided down.
    double unit() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<double>((state_ * 2685821657736338717ull) >> 11) / 9007199254740992.0;
    }
    // A uniform factor within spread of 1: with spread 0.08, unit() of 0 gives 0.92, 0.5 gives
    // 1.0, and values near 1 approach 1.08.
    double around(double spread) { return 1.0 + (unit() * 2.0 - 1.0) * spread; }

private:
    std::uint64_t state_;
};

// Appends " Mk n" and cuts the base so the whole name fits maxLength, dropping blanks the cut
// leaves at the end. Example: "Heavy Laser", n 2, maxLength 12: the suffix takes 5, the head is
// "Heavy L" and the result is "Heavy L Mk 2".
std::string numbered(const std::string& base, std::size_t n, std::size_t maxLength) {
    std::string suffix = " Mk " + std::to_string(n);
    std::string head = base.substr(0, std::min(base.size(), maxLength - suffix.size()));
    while (!head.empty() && head.back() == ' ') head.pop_back();
    return head + suffix;
}

class Synthesizer {
public:
    // The seed adds the scale to a fixed constant, so each scale draws its own repeatable sequence
    // of factors.
    Synthesizer(CompiledPack& pack, int scale) : pack_(pack), random_(0x5EED0000ull + static_cast<std::uint64_t>(scale)) {
        // Attributes named here are never varied: vary and growShips skip any attribute whose ID
        // is in structural_.
        const char* structural[] = {"CHARGEGROUP", "CANBEFITTEDON", "MODULELIMIT", "ONLINELIMIT", "TURRETS",
                                    "LAUNCHERS", "LOWSLOTS", "MEDSLOTS", "HISLOTS", "RIGSLOTS", "SUBSYSTEMSLOTS",
                                    "CAPACITY", "EFFECTCHANCE", "MAXTARGETS", "MAXDRONES", "MASS", "VOLUME",
                                    "BANDWIDTH", "CALIBRATION", "MODULELIMITBONUS", "DAMAGEMOD"};
        for (const char* s : structural) structural_.insert(pack_.attributeNames.find(s));
    }

    // Skills go first: growSkills replaces the skill array and rewrites the requirement pointers
    // of every other table, so the tables grown after it copy pointers that already point into the
    // final array.
    void run(const SynthSizes& sizes) {
        growSkills(sizes.skills);
        growImplants(sizes.implants);
        growBoosters(sizes.boosters);
        growCharges(sizes.charges);
        growModulesAndDrones(sizes.modules, sizes.drones);
        growShips(sizes.ships);
    }

private:
    // Scales the value of each Plain entry by a factor within 8% of 1, leaving structural
    // attributes and other kinds as they were; every call draws from the shared generator, so the
    // order of clones fixes their numbers.
    template <typename Entry>
    void vary(std::vector<Entry>& entries) {
        for (auto& e : entries)
            if (e.kind == ModifierKind::Plain && !structural_.count(e.attribute))
                e.value = static_cast<float>(e.value * random_.around(0.08));
    }
    // Starts from the default ID for kind and name; while that ID is already in typeIds_, retries
    // with "#1", "#2" and so on appended to the name, and the insert records the ID that wins.
    std::uint32_t freshTypeId(std::string_view kind, const std::string& name) {
        std::uint32_t id = defaultTypeId(kind, name);
        for (int salt = 1; !typeIds_.insert(id).second; ++salt)
            id = defaultTypeId(kind, name + "#" + std::to_string(salt));
        return id;
    }
    // Records the IDs of existing items so that freshTypeId never hands them to a clone.
    template <typename T>
    void noteTypeIds(const std::vector<T>& items) {
        for (const auto& i : items) typeIds_.insert(i.typeId);
    }

    // Skill pointers move to the new array at the same positions.
    void growSkills(std::size_t target) {
        auto& old = pack_.skills.skills;
        const std::size_t original = old.size();
        // Sized max(target, original), so a target below the present count keeps every skill and
        // adds none.
        std::vector<TSkill> skills(std::max(target, original));
        // Maps a pointer into the old array to the element at the same index of the new one; it
        // subtracts old.data(), so it only works while old still holds its data.
        auto remap = [&](const TSkill* s) -> const TSkill* { return s ? &skills[static_cast<std::size_t>(s - old.data())] : nullptr; };
        for (std::size_t i = 0; i < original; ++i) skills[i] = old[i];
        noteTypeIds(old);
        for (std::size_t i = original; i < skills.size(); ++i) {
            // Clones cycle through the originals: with 90 originals, index 90 copies skill 0 as
            // "... Mk 2" and index 180 copies skill 0 again as "... Mk 3".
            const TSkill& src = old[(i - original) % original];
            skills[i] = src;
            skills[i].name = numbered(src.name, i / original + 1, kMaxSkillNameLength);
            skills[i].typeId = freshTypeId("skill", skills[i].name);
        }
        // Clones copied their prerequisites from the originals, so after remapping they point at
        // original skills, not at clones.
        for (auto& s : skills)
            for (auto& p : s.prerequisites) p.skill = remap(p.skill);
        auto fix = [&](auto& reqs) {
            for (auto& r : reqs) r.skill = remap(r.skill);
        };
        for (auto& i : pack_.skills.implants) fix(i.requirements);
        for (auto& b : pack_.skills.boosters) fix(b.requirements);
        // The other databases are read through their accessors and rebuilt whole, with each
        // requirement pointer moved to the new array.
        std::vector<TCharge> charges(pack_.charges.charges().begin(), pack_.charges.charges().end());
        for (auto& c : charges) fix(c.requirements);
        pack_.charges = TChargeDatabase(std::move(charges), pack_.charges.groupNames());
        std::vector<TModule> modules(pack_.modules.modules().begin(), pack_.modules.modules().end());
        std::vector<TDrone> drones(pack_.modules.drones().begin(), pack_.modules.drones().end());
        for (auto& m : modules) fix(m.requirements);
        for (auto& d : drones) fix(d.requirements);
        pack_.modules = TModuleDatabase(std::move(modules), std::move(drones));
        std::vector<TShip> ships(pack_.ships.ships().begin(), pack_.ships.ships().end());
        for (auto& s : ships) fix(s.requirements);
        pack_.ships = TShipDatabase(std::move(ships), pack_.ships.classNames());
        // Replaced last: remap needs the old buffer until here, and after this any pointer left
        // into it would dangle.
        old = std::move(skills);
    }
    void growImplants(std::size_t target) {
        auto& list = pack_.skills.implants;
        const std::size_t original = list.size();
        // Implant copies keep every field of their source but the name; no type ID is assigned
        // here.
        for (std::size_t i = original; i < target; ++i) {
            TImplant copy = list[(i - original) % original];
            copy.name = numbered(copy.name, i / original + 1, kMaxImplantNameLength);
            list.push_back(std::move(copy));
        }
    }
    void growBoosters(std::size_t target) {
        auto& list = pack_.skills.boosters;
        const std::size_t original = list.size();
        noteTypeIds(list);
        for (std::size_t i = original; i < target; ++i) {
            TBooster copy = list[(i - original) % original];
            copy.name = numbered(copy.name, i / original + 1, kMaxBoosterNameLength);
            copy.typeId = freshTypeId("booster", copy.name);
            list.push_back(std::move(copy));
        }
    }
    void growCharges(std::size_t target) {
        std::vector<TCharge> list(pack_.charges.charges().begin(), pack_.charges.charges().end());
        const std::size_t original = list.size();
        for (std::size_t i = original; i < target; ++i) {
            TCharge copy = list[(i - original) % original];
            copy.name = numbered(copy.name, i / original + 1, kChargeNameMax);
            // The fresh ID is stored in secondValue.
            copy.secondValue = freshTypeId("charge", copy.name);
            vary(copy.entries);
            list.push_back(std::move(copy));
        }
        pack_.charges = TChargeDatabase(std::move(list), pack_.charges.groupNames());
    }
    // Modules and drones share one database, so both lists are grown and then rebuilt together.
    void growModulesAndDrones(std::size_t moduleTarget, std::size_t droneTarget) {
        std::vector<TModule> modules(pack_.modules.modules().begin(), pack_.modules.modules().end());
        std::vector<TDrone> drones(pack_.modules.drones().begin(), pack_.modules.drones().end());
        noteTypeIds(modules);
        noteTypeIds(drones);
        const std::size_t m0 = modules.size(), d0 = drones.size();
        for (std::size_t i = m0; i < moduleTarget; ++i) {
            TModule copy = modules[(i - m0) % m0];
            copy.name = numbered(copy.name, i / m0 + 1, kModuleNameMax);
            copy.typeId = freshTypeId("module", copy.name);
            vary(copy.entries);
            modules.push_back(std::move(copy));
        }
        for (std::size_t i = d0; i < droneTarget; ++i) {
            TDrone copy = drones[(i - d0) % d0];
            copy.name = numbered(copy.name, i / d0 + 1, kDroneNameMax);
            copy.typeId = freshTypeId("drone", copy.name);
            vary(copy.entries);
            drones.push_back(std::move(copy));
        }
        pack_.modules = TModuleDatabase(std::move(modules), std::move(drones));
    }
    void growShips(std::size_t target) {
        std::vector<TShip> ships(pack_.ships.ships().begin(), pack_.ships.ships().end());
        noteTypeIds(ships);
        const std::size_t original = ships.size();
        for (std::size_t i = original; i < target; ++i) {
            TShip copy = ships[(i - original) % original];
            copy.name = numbered(copy.name, i / original + 1, kShipNameMax);
            copy.typeId = freshTypeId("ship", copy.name);
            // Ship attributes vary by up to 5%, structural ones excepted.
            for (auto& a : copy.attributes)
                if (!structural_.count(a.attribute)) a.value = static_cast<float>(a.value * random_.around(0.05));
            ships.push_back(std::move(copy));
        }
        pack_.ships = TShipDatabase(std::move(ships), pack_.ships.classNames());
    }

    CompiledPack& pack_;
    Random random_;
    std::set<std::int32_t> structural_;
    std::set<std::uint32_t> typeIds_;
};

}  // namespace

// Example: scale 3 gives 1200 ships, 10500 modules and 90 boosters.
SynthSizes synthSizes(int scale) {
    SynthSizes s;
    auto n = static_cast<std::size_t>(scale);
    s.ships *= n, s.modules *= n, s.charges *= n, s.drones *= n, s.skills *= n, s.implants *= n, s.boosters *= n;
    return s;
}

// ZENTYR_DATA_SOURCE_DIR comes from the build when defined; otherwise "data", relative to the
// working directory.
std::filesystem::path defaultSourceDir() {
#ifdef ZENTYR_DATA_SOURCE_DIR
    return ZENTYR_DATA_SOURCE_DIR;
#else
    return "data";
#endif
}

CompiledPack synthPack(int scale, const std::filesystem::path& sourceDir) {
    // Checked before compiling, so a bad scale fails without reading the source.
    if (scale < 1 || scale > 1000) throw std::invalid_argument("the scale must be 1 to 1000");
    CompiledPack pack = compilePack(sourceDir);
    // The Synthesizer changes pack in place through its reference.
    Synthesizer(pack, scale).run(synthSizes(scale));
    return pack;
}

}  // namespace zentyr::datapack
