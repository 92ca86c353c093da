/*
 * Maps a compiled pack to its file contents and writes them to disk. serializePack produces every
 * Data .dat table through the core writers, handing the shared skill list to those that refer to
 * skills, then renders each icon definition with drawIcon and encodeIco. writePack writes the
 * results one after another below the program folder.
 */
#include "Pack.h"

#include "core/itemdb/Icons.h"
#include "core/util/Files.h"

namespace zentyr::datapack {

// The same names in the same order as the Data/ entries of serializePack; both must change
// together.
const std::vector<std::string>& packDataFiles() {
    static const std::vector<std::string> files = {
        "AttributeNames.dat", "ItemGroups.dat", "Icons.dat",    "Skills.dat",   "Implants.dat",   "Boosters.dat",
        "Charges.dat",        "Modules.dat",    "Drones.dat",   "Ships.dat",    "Categories.dat",
    };
    return files;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> serializePack(const CompiledPack& pack) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    std::span<const TSkill> skills = pack.skills.skills;
    auto add = [&](const std::string& name, std::vector<std::uint8_t> bytes) {
        files.emplace_back("Data/" + name, std::move(bytes));
    };
    add("AttributeNames.dat", pack.attributeNames.serialize());
    add("ItemGroups.dat", pack.itemGroups.serialize());
    add("Icons.dat", serializeIconNames(pack.iconNames));
    add("Skills.dat", serializeSkillsFile(pack.skills.groups, skills));
    add("Implants.dat", serializeImplantsFile(pack.skills.implants, skills));
    add("Boosters.dat", serializeBoostersFile(pack.skills.boosters, skills));
    add("Charges.dat", pack.charges.serialize(skills));
    add("Modules.dat", pack.modules.serializeModules(skills));
    add("Drones.dat", pack.modules.serializeDrones(skills));
    add("Ships.dat", pack.ships.serialize(skills));
    std::string categories = pack.categories.serialize();
    // The category list serialises to text, copied byte for byte.
    add("Categories.dat", std::vector<std::uint8_t>(categories.begin(), categories.end()));
    for (const auto& icon : pack.iconFiles) {
        // generic_string gives '/' separators in the returned relative path.
        std::string path = "Icons/TrueColor/" + relativeIconPath(icon.name + ".ico").generic_string();
        files.emplace_back(std::move(path), encodeIco(drawIcon(icon.art, icon.size)));
    }
    return files;
}

void writePack(const CompiledPack& pack, const std::filesystem::path& programDir) {
    // Each file is replaced atomically but the set is not, so a failure part-way leaves the
    // earlier files already replaced.
    for (const auto& [relative, bytes] : serializePack(pack)) {
        std::filesystem::path file = programDir / std::filesystem::path(relative);
        std::filesystem::create_directories(file.parent_path());
        writeFileAtomic(file, bytes);
    }
}

}  // namespace zentyr::datapack
