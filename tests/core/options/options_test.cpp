#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "core/options/Options.h"
#include "core/util/Error.h"
#include "support/temp_dir.h"

namespace zentyr {
namespace {

const SystemProxy kNoSystemProxy{};

// Every stored option away from its default, in the written form.
const char kFullFile[] =
    "Main_X=-5\r\nMain_Y=7\r\nMain_Width=1024\r\nMain_Height=768\r\nMain_Maximized=1\r\n"
    "ShipFilter=-1\r\nModuleFilter=6\r\nDPSIncludeReloads=1\r\n"
    "FittingPanel_Visible=0\r\nFittingPanel_Locked=0\r\nFittingPanel_Docked=0\r\n"
    "FittingPanel_X=11\r\nFittingPanel_Y=12\r\nFittingPanel_Width=300\r\nFittingPanel_Height=610\r\n"
    "FittingPanel_SplitPos=250\r\nFittingPanel_ShowMarket=0\r\nFittingPanel_ShowFavorites=0\r\n"
    "FittingPanel_ShowRecent=0\r\nFittingPanel_EnableShortcuts=1\r\nFittingPanel_EnableModuleColors=1\r\n"
    "FittingPanel_LowColor=1,2,3\r\nFittingPanel_MedColor=255,0,0\r\nFittingPanel_HighColor=0,255,0\r\n"
    "FittingPanel_RigColor=0,0,255\r\nFittingPanel_SubsystemColor=10,20,30\r\n"
    "FittingPanel_MinSearchStringLen=4\r\n"
    "Browser_X=21\r\nBrowser_Y=22\r\nBrowser_Width=601\r\nBrowser_Height=451\r\nBrowser_Visible=1\r\n"
    "CharEditor_X=31\r\nCharEditor_Y=32\r\nCharEditor_Width=271\r\nCharEditor_Height=501\r\n"
    "CharEditor_DescHeight=61\r\nCharEditor_Visible=1\r\n"
    "ModuleSort=CPU\r\n"
    "Proxy_Enable=1\r\nProxy_Server=proxy.local\r\nProxy_Port=3128\r\n"
    "Setups_Width=700\r\nSetups_Height=480\r\nSetups_ShowSlotGroups=1\r\n"
    "Setups_ColumnSizes=1,2,3,4,5,6,7\r\nSetups_DuplicateInNew=1\r\n"
    "Setups_ImageSavePath=/home/pilot/Pictures/fits\r\n"
    "ForceHighColorIcons=1\r\n"
    "Window_R=1\r\nWindow_G=2\r\nWindow_B=3\r\nButton_R=4\r\nButton_G=5\r\nButton_B=6\r\n"
    "Caption_R=7\r\nCaption_G=8\r\nCaption_B=9\r\n"
    "Price_UpdateRate=4\r\nConnectionNotification=0\r\n"
    "DamageProfile=Blood raiders,50,50,0,0\r\n"
    "DamageProfile=Odd,33.33,0.5,0,12\r\n";

TOptions fullOptions() {
    TOptions o;
    o.mainX = -5, o.mainY = 7, o.mainWidth = 1024, o.mainHeight = 768, o.mainMaximized = true;
    o.shipFilter = -1, o.moduleFilter = 6, o.dpsIncludeReloads = true;
    o.fittingPanelVisible = o.fittingPanelLocked = o.fittingPanelDocked = false;
    o.fittingPanelX = 11, o.fittingPanelY = 12, o.fittingPanelWidth = 300, o.fittingPanelHeight = 610;
    o.fittingPanelSplitPos = 250;
    o.showMarket = o.showFavorites = o.showRecent = false;
    o.enableShortcuts = o.enableModuleColors = true;
    o.lowColor = rgbColour(1, 2, 3), o.medColor = 255, o.highColor = 255 * 256, o.rigColor = 255 * 65536;
    o.subsystemColor = rgbColour(10, 20, 30);
    o.minSearchStringLen = 4;
    o.browserX = 21, o.browserY = 22, o.browserWidth = 601, o.browserHeight = 451, o.browserVisible = true;
    o.charEditorX = 31, o.charEditorY = 32, o.charEditorWidth = 271, o.charEditorHeight = 501;
    o.charEditorDescHeight = 61, o.charEditorVisible = true;
    o.moduleSort = kModuleSortCpu;
    o.proxyServer = "proxy.local", o.proxyPort = "3128";
    o.setupsWidth = 700, o.setupsHeight = 480, o.setupsShowSlotGroups = true;
    o.setupsColumnSizes = {1, 2, 3, 4, 5, 6, 7};
    o.setupsDuplicateInNew = true;
    o.setupsImageSavePath = "/home/pilot/Pictures/fits";
    o.forceHighColorIcons = true;
    o.windowR = 1, o.windowG = 2, o.windowB = 3, o.buttonR = 4, o.buttonG = 5, o.buttonB = 6;
    o.captionR = 7, o.captionG = 8, o.captionB = 9;
    o.priceUpdateRate = 4, o.connectionNotification = false;
    o.damageProfiles.AddDamageProfile("Blood raiders", 50, 50, 0, 0);
    o.damageProfiles.AddDamageProfile("Odd", 33.33f, 0.5f, 0, 12);
    return o;
}

TOptions load(const test::TempDir& dir, std::string_view text, const SystemProxy& proxy = kNoSystemProxy) {
    dir.write("config.ini", text);
    TOptions o;
    LoadOptions(o, dir / "config.ini", proxy, 17);
    return o;
}

TEST(OptionsFileTest, FullFileRoundTripsByteForByte) {
    test::TempDir dir;
    TOptions loaded = load(dir, kFullFile);
    TOptions expected = fullOptions();
    expected.scrollBarWidth = 17;
    EXPECT_EQ(loaded, expected);
    EXPECT_FALSE(loaded.modified);

    EXPECT_EQ(formatOptionsFile(expected), kFullFile);
    loaded.modified = true;
    EXPECT_TRUE(SaveOptions(loaded, dir / "config.ini"));
    EXPECT_EQ(dir.read("config.ini"), kFullFile);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(OptionsFileTest, ReadingRules) {
    using Check = std::function<void(const TOptions&)>;
    struct Case {
        std::string text;
        Check check;
    };
    const std::array<std::int32_t, 7> defaultSizes{-2, -1, -1, -1, -1, -1, -1};
    const Case cases[] = {
        {"main_x=300\r\n", [](const TOptions& o) { EXPECT_EQ(o.mainX, 300); }},
        {"main_x =300\r\nMain_Y=100\r\n", [](const TOptions& o) { EXPECT_EQ(o.mainX, 200); }},
        {"Main_Maximized=true\r\n", [](const TOptions& o) { EXPECT_FALSE(o.mainMaximized); }},
        {"Main_Maximized=1 \r\nFittingPanel_Docked=yes\r\n",
         [](const TOptions& o) {
             EXPECT_FALSE(o.mainMaximized);
             EXPECT_FALSE(o.fittingPanelDocked);
         }},
        {"ModuleSort=powergrid\r\n", [](const TOptions& o) { EXPECT_EQ(o.moduleSort, kModuleSortPowergrid); }},
        {"ModuleSort=name\r\nModuleSort=Size\r\n", [](const TOptions& o) { EXPECT_EQ(o.moduleSort, kModuleSortName); }},
        {"Setups_ColumnSizes=10,20\r\n",
         [](const TOptions& o) { EXPECT_EQ(o.setupsColumnSizes, (std::array<std::int32_t, 7>{10, 20, -1, -1, -1, -1, -1})); }},
        {"SETUPS_COLUMNSIZES=1,2,3,4,5,6,7,8,9\r\n",
         [](const TOptions& o) { EXPECT_EQ(o.setupsColumnSizes, (std::array<std::int32_t, 7>{1, 2, 3, 4, 5, 6, 7})); }},
        // Unknown keys, blank lines and lone LF / CR line ends.
        {"[Main]\r\n\r\nSomething=1\nMain_Y=9\rMain_Width=800",
         [&](const TOptions& o) {
             EXPECT_EQ(o.mainY, 9);
             EXPECT_EQ(o.mainWidth, 800);
             EXPECT_EQ(o.setupsColumnSizes, defaultSizes);
         }},
        // Values are used unchanged: no trimming; texts are cut at 255, the image path is not.
        {"Proxy_Server= host \r\nProxy_Port=80\r\n", [](const TOptions& o) { EXPECT_EQ(o.proxyServer, " host "); }},
        {"Proxy_Port=9\r\nProxy_Server=" + std::string(300, 'h') + "\r\nSetups_ImageSavePath=" + std::string(300, 'p'),
         [](const TOptions& o) {
             EXPECT_EQ(o.proxyServer, std::string(255, 'h'));
             EXPECT_EQ(o.setupsImageSavePath, std::string(300, 'p'));
         }},
        // Read but never written.
        {"Browser_DescHeight=90\r\n", [](const TOptions& o) { EXPECT_EQ(o.browserDescHeight, 90); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::TempDir dir;
        TOptions o = load(dir, c.text);
        EXPECT_FALSE(o.modified);
        c.check(o);
    }
    test::TempDir dir;
    EXPECT_EQ(formatOptionsFile(load(dir, "Browser_DescHeight=90\r\n")).find("Browser_DescHeight"), std::string::npos);
}

// A bad value sets the file aside, naming the file, the line, the key and the
// value; nothing of the file is used.
TEST(OptionsFileTest, ABadValueSetsTheFileAsideAndNothingOfItIsUsed) {
    struct Case {
        std::string text;
        std::size_t line;
        const char* key;
    };
    const Case cases[] = {
        {"Main_X=1\r\nMain_Y=2\r\nMain_Width=wide\r\n", 3, "MAIN_WIDTH"},
        {"Main_X=\r\n", 1, "MAIN_X"},
        {"Main_X=4294967296\r\n", 1, "MAIN_X"},
        {"Main_X=12 \r\n", 1, "MAIN_X"},
        {"Main_X=1\r\nSetups_ColumnSizes=\r\n", 2, "SETUPS_COLUMNSIZES"},
        {"Setups_ColumnSizes=1,,3\r\n", 1, "SETUPS_COLUMNSIZES"},
        {"FittingPanel_LowColor=1,2\r\n", 1, "FITTINGPANEL_LOWCOLOR"},
        {"FittingPanel_LowColor=1,2,256\r\n", 1, "FITTINGPANEL_LOWCOLOR"},
        {"\r\nDamageProfile=Few,1,2,3\r\n", 2, "Few"},
        {"DamageProfile=Bad,1,2,x,4\r\n", 1, "\"x\""},
        {"DamageProfile=Huge,1,2,1e39,4\r\n", 1, "1e39"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::TempDir dir;
        dir.write("config.ini", c.text);
        TOptions o;
        o.mainX = 4242;  // stands for whatever the caller had
        o.damageProfiles.AddDamageProfile("kept", 1, 1, 1, 1);
        // The file is set aside as a damaged one, saying where and why; the
        // defaults load, nothing read before the bad line among them.
        const auto notice = LoadOptions(o, dir / "config.ini", kNoSystemProxy, 17);
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find("config.ini"), std::string::npos) << *notice;
        EXPECT_NE(notice->find("line " + std::to_string(c.line) + ":"), std::string::npos) << *notice;
        EXPECT_NE(notice->find(c.key), std::string::npos) << *notice;
        EXPECT_EQ(o.mainX, TOptions().mainX);
        EXPECT_TRUE(o.modified);
        EXPECT_EQ(dir.read("config.ini.damaged"), c.text);
        // A check leaves the file as it is and writes nothing later.
        dir.write("config.ini", c.text);
        TOptions looked;
        EXPECT_TRUE(LoadOptions(looked, dir / "config.ini", kNoSystemProxy, 17, false));
        EXPECT_FALSE(looked.modified);
        EXPECT_EQ(dir.read("config.ini"), c.text);
    }
}

TEST(OptionsFileTest, MissingFileGivesDefaultsThatAreSavedAtClose) {
    test::TempDir dir;
    TOptions o;
    o.proxyAuth = "dXNlcjpwdw==";
    o.oldHints = true;
    o.mainX = 1;
    o.importWindowOpen = true;
    LoadOptions(o, dir / "config.ini", kNoSystemProxy, 19);

    TOptions expected;
    expected.proxyAuth = "dXNlcjpwdw==";
    expected.oldHints = true;
    expected.scrollBarWidth = 19;
    expected.modified = true;
    expected.proxyEnable = false;  // enabled by default, but no server anywhere
    EXPECT_EQ(o, expected);

    EXPECT_TRUE(SaveOptions(o, dir / "config.ini"));
    std::string text = dir.read("config.ini");
    EXPECT_EQ(text.substr(0, 46), "Main_X=200\r\nMain_Y=100\r\nMain_Width=770\r\nMain_H");
    EXPECT_NE(text.find("\r\nFittingPanel_LowColor=190,185,110\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nSetups_ColumnSizes=-2,-1,-1,-1,-1,-1,-1\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nModuleSort=Default\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Setups_ImageSavePath"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\r\nConnectionNotification=1\r\n"));

    // A run that changes nothing leaves the file alone.
    dir.write("config.ini", "hand edited\r\nMain_X=5\r\n");
    TOptions again;
    LoadOptions(again, dir / "config.ini", kNoSystemProxy, 19);
    EXPECT_FALSE(SaveOptions(again, dir / "config.ini"));
    EXPECT_EQ(dir.read("config.ini"), "hand edited\r\nMain_X=5\r\n");
}

TEST(OptionsFileTest, LineBreaksInTextsCannotAddLines) {
    TOptions o;
    o.proxyServer = "evil\r\nMain_X=5";
    o.proxyPort = "80\n";
    o.setupsImageSavePath = "\r\n";
    o.damageProfiles.AddDamageProfile("two\nlines", 1, 2, 3, 4);
    o.modified = true;
    test::TempDir dir;
    ASSERT_TRUE(SaveOptions(o, dir / "config.ini"));
    std::string text = dir.read("config.ini");
    EXPECT_NE(text.find("\r\nProxy_Server=evilMain_X=5\r\nProxy_Port=80\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Setups_ImageSavePath"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\r\nDamageProfile=twolines,1,2,3,4\r\n"));

    TOptions back;
    LoadOptions(back, dir / "config.ini", kNoSystemProxy, 0);
    EXPECT_EQ(back.mainX, 200);
    EXPECT_EQ(back.proxyServer, "evilMain_X=5");
}

TEST(OptionsFileTest, SaveIntoMissingFolderFails) {
    test::TempDir dir;
    TOptions o;
    o.modified = true;
    EXPECT_THROW(SaveOptions(o, dir / "missing" / "config.ini"), FileError);
}

TEST(SystemProxyTest, EnvironmentValueForms) {
    struct Case {
        std::optional<std::string> value;
        bool opened;
        const char* server;
    };
    const Case cases[] = {
        {std::nullopt, false, ""},
        {"", false, ""},
        {"cache.example:8080", true, "cache.example:8080"},
        {"http://cache.example:8080/", true, "cache.example:8080"},
        {"HTTP://user:secret@cache.example:3128/path", true, "cache.example:3128"},
        {"cache.example", true, "cache.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("<unset>"));
        SystemProxy p = SystemProxyFromValue(c.value);
        EXPECT_EQ(p.keyOpened, c.opened);
        if (c.opened) {
            EXPECT_EQ(p.proxyEnable, 1);
            EXPECT_EQ(p.proxyServer, c.server);
        }
    }
}

TEST(SystemProxyTest, LowerCaseVariableComesFirst) {
    auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v) ::setenv(name, v->c_str(), 1);
        else ::unsetenv(name);
    };
    auto lower = saved("http_proxy"), upper = saved("HTTP_PROXY");
    ::setenv("http_proxy", "low:1", 1);
    ::setenv("HTTP_PROXY", "up:2", 1);
    EXPECT_EQ(SystemProxyFromEnvironment().proxyServer, "low:1");
    ::unsetenv("http_proxy");
    EXPECT_EQ(SystemProxyFromEnvironment().proxyServer, "up:2");
    ::unsetenv("HTTP_PROXY");
    EXPECT_FALSE(SystemProxyFromEnvironment().keyOpened);
    restore("http_proxy", lower);
    restore("HTTP_PROXY", upper);
}

TEST(OptionsFileTest, ADamagedFileIsSetAsideAndTheDefaultsLoad) {
    const std::vector<std::string> damaged = {
        std::string("Main_X=12\r\n\0\0\0", 14),            // NUL bytes (told as such)
        "\x8f\x13z\xe2\x01\x7f\r\n\xaa\xbbq=1\r\n",  // random bytes
        std::string("\xff\xfeM\0a\0i\0n\0_\0X\0=\0" "1\0", 18),  // UTF-16
    };
    for (const auto& text : damaged) {
        SCOPED_TRACE(testing::PrintToString(text));
        test::TempDir dir;
        dir.write("config.ini", text);
        dir.write("config.ini.damaged", "older");
        TOptions o;
        o.mainX = 4242;
        auto notice = LoadOptions(o, dir / "config.ini", kNoSystemProxy, 17);
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find("config.ini.damaged-2"), std::string::npos) << *notice;
        EXPECT_EQ(notice->find("no setting the program knows") == std::string::npos, text.find('\0') != std::string::npos)
            << *notice;
        EXPECT_EQ(o.mainX, TOptions().mainX);
        EXPECT_TRUE(o.modified);
        EXPECT_FALSE(dir.exists("config.ini"));
        EXPECT_EQ(dir.read("config.ini.damaged-2"), text);
        EXPECT_EQ(dir.read("config.ini.damaged"), "older");
    }
    // A file with one known line, even among junk, and an empty file load as before.
    for (const std::string text : {"junk\r\nmain_x=7\r\n\x90\r\n", ""}) {
        test::TempDir dir;
        dir.write("config.ini", text);
        TOptions o;
        EXPECT_FALSE(LoadOptions(o, dir / "config.ini", kNoSystemProxy, 17));
        EXPECT_EQ(dir.read("config.ini"), text);
    }
}

TEST(SystemProxyTest, ProxyFallbackRules) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no config.ini
        SystemProxy system;
        bool enable;
        const char* server;
        const char* port;
    };
    const SystemProxy env8080 = SystemProxyFromValue("cache.example:8080");
    const Case cases[] = {
        {"system host:port", nullptr, env8080, true, "cache.example", "8080"},
        {"system text without colon", nullptr, SystemProxyFromValue("cache.example"), true, "", "cache.example"},
        {"disabled in file skips the system", "Proxy_Enable=0\r\n", env8080, false, "", ""},
        {"complete file proxy wins", "Proxy_Server=mine\r\nProxy_Port=1\r\n", env8080, true, "mine", "1"},
        {"empty port asks the system", "Proxy_Server=mine\r\n", env8080, true, "cache.example", "8080"},
        {"no system setting keeps the file server", "Proxy_Server=mine:99\r\n", kNoSystemProxy, true, "mine", "99"},
        {"no system setting, no server", nullptr, kNoSystemProxy, false, "", ""},
        {"system says disabled", nullptr, SystemProxy{true, 0, "cache.example:8080"}, false, "cache.example", "8080"},
        {"system values unreadable", "Proxy_Server=mine\r\n", SystemProxy{true, std::nullopt, std::nullopt}, false,
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        if (c.file) dir.write("config.ini", c.file);
        TOptions o;
        LoadOptions(o, dir / "config.ini", c.system, 0);
        EXPECT_EQ(o.proxyEnable, c.enable);
        EXPECT_EQ(o.proxyServer, c.server);
        EXPECT_EQ(o.proxyPort, c.port);
    }
}

}  // namespace
}  // namespace zentyr
