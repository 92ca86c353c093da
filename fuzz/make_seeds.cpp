// Writes the seed corpus of every fuzz target, each file made by the
// project's own writers from the small test universes, plus a few handmade
// texts: make_seeds <corpus folder>.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "SkillWorld.h"
#include "core/characters/Character.h"
#include "core/itemdb/Categories.h"
#include "core/itemdb/Icons.h"
#include "core/itemdb/itemdb_fixture.h"
#include "core/online/PriceDatabase.h"
#include "core/options/Options.h"
#include "core/setups/ClipboardText.h"
#include "core/setups/setups_fixture.h"
#include "core/setups/SetupFiles.h"
#include "core/setups/XmlFittings.h"

namespace fs = std::filesystem;
using namespace zentyr;

namespace {

// Corpus folder, set by main before any seed call; each seed goes under root/target.
fs::path root;

// Creates the target folder, then writes the seed in binary; truncation makes a rerun replace an
// older seed instead of extending it.
void seed(const std::string& target, const std::string& name, std::string_view bytes) {
    fs::create_directories(root / target);
    std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Views the bytes as characters and hands them to the text overload.
void seed(const std::string& target, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    seed(target, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Two-part input: the first part's size as a low byte then a high byte, then both parts. A
// 300-byte first part starts with 44 and 1.
std::string twoFiles(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second) {
    std::string out;
    out.push_back(static_cast<char>(first.size() & 0xFF));
    out.push_back(static_cast<char>(first.size() >> 8));
    out.append(first.begin(), first.end());
    out.append(second.begin(), second.end());
    return out;
}

// A zeroed 62-byte head with fields set at 2, 4, 6 and 7 and the bit count little-endian at 36 and
// 37, then width×width four-byte pixels, then width mask rows padded to four bytes.
std::vector<std::uint8_t> icon(std::uint8_t width, std::uint16_t bitCount) {
    std::vector<std::uint8_t> ico(62, 0);
    ico[2] = 1;
    ico[4] = 1;
    ico[6] = width;
    ico[7] = width;
    ico[36] = static_cast<std::uint8_t>(bitCount);
    ico[37] = static_cast<std::uint8_t>(bitCount >> 8);
    for (std::size_t i = 0; i < std::size_t{width} * width; ++i) ico.insert(ico.end(), {10, 20, 30, static_cast<std::uint8_t>(i * 60)});
    // Mask row length rounds width up to 32 bits: width 3 gives (3+31)/32×4 = 4 bytes, so the icon
    // is 62 + 36 + 12 = 110 bytes.
    ico.insert(ico.end(), std::size_t{width} * ((width + 31u) / 32u * 4u), 0xFF);
    return ico;
}

}  // namespace

// Exactly one argument is required; otherwise usage is printed and nothing is written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    root = argv[1];

    const test::ItemFixture items;
    seed("name_table", "attributes", items.attributeNames.serialize());
    seed("name_table", "groups", items.itemGroups.serialize());
    // The empty table puts the empty case in the corpus from the start.
    seed("name_table", "empty", TNameTable().serialize());
    seed("icon_names", "icons", serializeIconNames(items.iconNames));
    seed("icon_names", "one", serializeIconNames(std::vector<std::string>{"Other\\Ship"}));
    // Two 32-bit sizes and one 8-bit icon.
    for (auto [name, width, bits] : {std::tuple{"rgba2", 2, 32}, std::tuple{"rgba3", 3, 32}, std::tuple{"pal2", 2, 8}}) {
        auto ico = icon(static_cast<std::uint8_t>(width), static_cast<std::uint16_t>(bits));
        // Three bytes are prepended because the high-colour target takes its colour from the first
        // three input bytes and converts the rest.
        ico.insert(ico.begin(), {200, 100, 50});
        seed("icon_high_color", name, ico);
    }
    seed("categories", "tree", TCategoryList({"Ship Equipment", "Ship Equipment\\Turrets", "Drones"}).serialize());
    // Mixes a newline and a carriage return as line ends, with none after the last line.
    seed("categories", "lf", "Ammo\nAmmo\\Hybrid\rLast");
    seed("modules", "modules_drones",
         twoFiles(items.modules.serializeModules(items.skills), items.modules.serializeDrones(items.skills)));
    // Empty module and drone databases, still in the two-part layout.
    seed("modules", "empty", twoFiles(TModuleDatabase().serializeModules(items.skills),
                                      TModuleDatabase().serializeDrones(items.skills)));
    seed("charges", "charges", items.charges.serialize(items.skills));
    seed("ships", "ships", items.ships.serialize(items.skills));

    auto skillFiles = test::makeSkillFiles();
    seed("skills", "skills", skillFiles.skills);
    seed("implants", "implants", skillFiles.implants);
    seed("boosters", "boosters", skillFiles.boosters);

    // Declared before the pilot, so the implant pointer taken from skills.db stays valid while the
    // pilot is written.
    const fuzz::SkillWorld skills;
    {
        TCharacter pilot;
        // One level per skill of the three-skill world.
        pilot.skillLevels = {5, 1, 3};
        pilot.implants[0] = &skills.db.implants[0];
        pilot.userId = "123";
        pilot.apiKey = "KEY";
        pilot.charId = "456";
        pilot.apiComplete = true;
        seed("character_text", "pilot", characterText(skills.db, pilot));
        seed("character_text", "handmade", "gunnery=4\r\nIntelligence=7\r\nImplant=Neural Boost\r\nCharID=9\r\n");
    }

    seed("options", "defaults", formatOptionsFile(TOptions{}));
    seed("options", "handmade", "MAIN_X=12\r\nPROXYSERVER=proxy\r\nDAMAGEPROFILE=Mix,1,2,3,4\r\nMODULESORT=NAME\r\n");

    const test::SetupsWorld world;
    TSetupCache store;
    // The store owns the setup; the pointer stays valid until main returns.
    TSetup* setup = store.createSetup("Brawl", world.shipNamed("Rifter"), world.keywords);
    setup->slots[0].module = world.mod("Damage Control I");
    setup->slots[3].module = world.mod("Stasis Webifier");
    setup->slots[5].module = world.mod("Autocannon");
    // The charge goes into slot 5, the slot that holds the autocannon.
    setup->slots[5].charge = world.ch("EMP S");
    // One active and one inactive drone stack, so both values of the active flag reach the
    // targets.
    setup->addDrones(world.dr("Warrior I"), nullptr, 2, true);
    setup->addDrones(world.dr("Hobgoblin II"), nullptr, 1, false);
    setup->implants[0] = &world.skills.implants[0];
    setup->implantActive[0] = true;
    {
        std::vector<TSetup*> list{setup};
        // The round trips that start from a setups file take the same seeds.
        for (const char* target : {"setups_cfg", "xml_roundtrip", "cfg_clipboard"}) {
            // The first byte picks the ship, as in cfg_clipboard, where it is taken modulo the
            // ship count: 0 gives the first ship, 2 the third.
            seed(target, "rifter", std::string(1, '\0') + serializeShipSetups(list));
            seed(target, "handmade", std::string(1, '\2') + "[Empty]\r\n\r\nGyrostabilizer\r\nDrones_Active=Ogre I,3\r\n");
        }
    }
    {
        TClipboardMemory memory;
        // Exported with a fresh memory; the clipboard target reads the seed with its own fresh
        // memory, so the seed is offered.
        seed("clipboard", "rifter", ExportSetupText(*setup, memory));
        seed("clipboard", "handmade", "[Tengu, Sub]\nSub Offensive\nSub Defensive /OFFLINE\n\nOgre I x2\n");
    }
    seed("xml_fittings", "one", xmlNewFileText(*setup));
    // The second fittings file is the first one updated with another setup on another ship.
    seed("xml_fittings", "two", xmlUpdatedText(xmlNewFileText(*setup), *store.createSetup("Other", world.shipNamed("Megathron"), world.keywords)));

    {
        TOptions options;
        TModuleDatabase modules = items.modules;
        auto prices = CreatePriceDatabase(options, modules, items.ships);
        prices->SetUserPrice(1001, 1234);
        prices->SetServicePrice(2001, 45000.0, 99);
        prices->SetServicePrice(587, 45001.5, 2000000000000);
        prices->AddFavoriteGroup("Guns", -2);
        // The first module gets the same folder value, -2, that was passed to AddFavoriteGroup, so
        // the written file relates a module to the new group.
        modules.modules()[0].favoritesFolder = -2;
        seed("favorites", "prices", *SerializeFavorites(*prices, modules, items.ships));
    }

    // One price answer has a number in the tag and one has None.
    seed("price_answer", "price", "<evec_api><avg_sell_price>1234.5</avg_sell_price></evec_api>");
    seed("price_answer", "none", "<avg_sell_price>None</avg_sell_price>");
    seed("character_api", "list",
         "<result><rowset name=\"characters\"><row name=\"Ann\" characterID=\"11\" /><row name=\"Bo\" "
         "characterID=\"22\" /></rowset></result>");
    seed("character_api", "sheet",
         "<result><rowset><row typeID=\"100\" skillpoints=\"256000\" level=\"4\" /><row typeID=\"102\" "
         "skillpoints=\"1500\" /></rowset></result>");
    // An error element instead of a result.
    seed("character_api", "error", "<error code=\"204\">Cached</error>");
    using namespace std::string_literals;
    // The s suffix keeps the whole literal; a plain literal passed as a string_view would end at
    // the first NUL and drop every later argument.
    seed("command_line", "switches", "/SETUPDIR\0My Setups\0--datadir=Pack\0/proxyauth\0user:pw\0--oldhints"s);
    seed("command_line", "help", "--help\0--version"s);
    // Options (NUL-separated, after their 2-byte length), then standard input.
    auto calculator = [](std::string_view options, std::string_view input) {
        std::string out;
        out.push_back(static_cast<char>(options.size() & 0xFF));
        out.push_back(static_cast<char>(options.size() >> 8));
        out.append(options);
        out.append(input);
        return out;
    };
    seed("calculator", "json", calculator("--json", "[Testship, Alpha]\r\nTest Plate\r\n\r\nTest Turret, Test Ammo\r\n\r\nTest Drone x2\r\n"));
    // --jobs=1 matches what the calculator target forces on any --jobs argument.
    seed("calculator", "batch", calculator("--batch\0--jobs=1"s, "[Testship, A]\r\nTest Plate\r\n\r\n[Testship, B]\r\nTest Turret, Test Ammo\r\n"));
    // The literal is split before 50 so that \0 stays a NUL followed by digits; written together,
    // \050 would be a single octal escape.
    seed("calculator", "graph", calculator("--graph\0--points\0" "50"s, "[Testship, A]\r\nTest Turret, Test Ammo\r\n"));
    // A full workspace with two windows, commanders, projected effects and a tool.
    seed("workspace", "two-windows", "[Workspace]\r\nAutosave=1\r\nActive=2\r\n[Window]\r\nShip=Rifter\r\nSetup=Brawler, kinetic\r\nGeometry=-20,15,670,440\r\nMaximized=0\r\nMinimized=0\r\nCharacter=Ann\r\nDamageProfile=Omni\r\nDefenceMode=2\r\nLockTarget=2\r\nLockSignature=125.25\r\nModule=0,2,Gyrostabilizer II\r\nBooster=1,101,Blue Pill\r\nCommander=0,window,2\r\nCommander=2,character,Bob\r\nProjected=module,1,Stasis Webifier I\r\nProjected=slot,1,2,12,Warp Disruptor I\r\nProjected=windowdrone,0,2,Warrior I\r\n[Window]\r\nShip=Tengu\r\nSetup=\r\nGeometry=0,0,300,200\r\nMaximized=1\r\nMinimized=0\r\nDefenceMode=0\r\nLockTarget=0\r\nLockSignature=0\r\n[Tool]\r\nKind=DPSGraph\r\nGeometry=1,2,300,200\r\n");
    // A broken workspace: Maximized=2, a window with only a ship and a commander, empty [Window]
    // and [Tool] sections, and an unknown [Later] section.
    seed("workspace", "bad-window", "[Workspace]\r\nActive=2\r\n[Window]\r\nShip=Rifter\r\nMaximized=2\r\n[Window]\r\nShip=Tengu\r\nCommander=1,window,1\r\n[Window]\r\n[Tool]\r\n[Later]\r\nKey=Value\r\n");
    return 0;
}
