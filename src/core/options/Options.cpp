/*
 * Reads and writes the options text file. Each line is matched case-insensitively against a table
 * of keys, and its value is stored through the member pointer of the matched key, or by special
 * handling for colours, column sizes, module sort and damage profiles. Loading builds a fresh
 * TOptions and replaces the caller's only at the end. A damaged file gives the defaults plus a
 * notice, and is either set aside or left alone. An enabled proxy with a missing server or port is
 * then completed from the system proxy. Saving writes every setting in a fixed order as CRLF
 * lines, only when modified.
 */
#include "core/options/Options.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <variant>
#include <vector>

#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"

namespace zentyr {

namespace fs = std::filesystem;

namespace {

// The kind decides how a value is parsed and which member-pointer alternative of the entry is
// used.
enum class Kind { Integer, Flag, Text255, Text, Colour, ModuleSort, ColumnSizes, DamageProfile };

using Member = std::variant<std::monostate, std::int32_t TOptions::*, bool TOptions::*, std::string TOptions::*>;

struct ReadKey {
    const char* key;  // upper case, "=" included
    Kind kind;
    Member member;
};

// The keys in the order they are tried on every line.
const ReadKey kReadKeys[] = {
    {"MAIN_X=", Kind::Integer, &TOptions::mainX},
    {"MAIN_Y=", Kind::Integer, &TOptions::mainY},
    {"MAIN_WIDTH=", Kind::Integer, &TOptions::mainWidth},
    {"MAIN_HEIGHT=", Kind::Integer, &TOptions::mainHeight},
    {"MAIN_MAXIMIZED=", Kind::Flag, &TOptions::mainMaximized},
    {"SHIPFILTER=", Kind::Integer, &TOptions::shipFilter},
    {"MODULEFILTER=", Kind::Integer, &TOptions::moduleFilter},
    {"DPSINCLUDERELOADS=", Kind::Flag, &TOptions::dpsIncludeReloads},
    {"CHAREDITOR_DESCHEIGHT=", Kind::Integer, &TOptions::charEditorDescHeight},
    {"CHAREDITOR_X=", Kind::Integer, &TOptions::charEditorX},
    {"CHAREDITOR_Y=", Kind::Integer, &TOptions::charEditorY},
    {"CHAREDITOR_WIDTH=", Kind::Integer, &TOptions::charEditorWidth},
    {"CHAREDITOR_HEIGHT=", Kind::Integer, &TOptions::charEditorHeight},
    {"CHAREDITOR_VISIBLE=", Kind::Flag, &TOptions::charEditorVisible},
    {"BROWSER_DESCHEIGHT=", Kind::Integer, &TOptions::browserDescHeight},
    {"BROWSER_X=", Kind::Integer, &TOptions::browserX},
    {"BROWSER_Y=", Kind::Integer, &TOptions::browserY},
    {"BROWSER_WIDTH=", Kind::Integer, &TOptions::browserWidth},
    {"BROWSER_HEIGHT=", Kind::Integer, &TOptions::browserHeight},
    {"BROWSER_VISIBLE=", Kind::Flag, &TOptions::browserVisible},
    {"FITTINGPANEL_VISIBLE=", Kind::Flag, &TOptions::fittingPanelVisible},
    {"FITTINGPANEL_LOCKED=", Kind::Flag, &TOptions::fittingPanelLocked},
    {"FITTINGPANEL_DOCKED=", Kind::Flag, &TOptions::fittingPanelDocked},
    {"FITTINGPANEL_X=", Kind::Integer, &TOptions::fittingPanelX},
    {"FITTINGPANEL_Y=", Kind::Integer, &TOptions::fittingPanelY},
    {"FITTINGPANEL_WIDTH=", Kind::Integer, &TOptions::fittingPanelWidth},
    {"FITTINGPANEL_HEIGHT=", Kind::Integer, &TOptions::fittingPanelHeight},
    {"FITTINGPANEL_SPLITPOS=", Kind::Integer, &TOptions::fittingPanelSplitPos},
    {"FITTINGPANEL_SHOWMARKET=", Kind::Flag, &TOptions::showMarket},
    {"FITTINGPANEL_SHOWFAVORITES=", Kind::Flag, &TOptions::showFavorites},
    {"FITTINGPANEL_SHOWRECENT=", Kind::Flag, &TOptions::showRecent},
    {"FITTINGPANEL_ENABLESHORTCUTS=", Kind::Flag, &TOptions::enableShortcuts},
    {"FITTINGPANEL_ENABLEMODULECOLORS=", Kind::Flag, &TOptions::enableModuleColors},
    {"FITTINGPANEL_MINSEARCHSTRINGLEN=", Kind::Integer, &TOptions::minSearchStringLen},
    {"FITTINGPANEL_LOWCOLOR=", Kind::Colour, &TOptions::lowColor},
    {"FITTINGPANEL_MEDCOLOR=", Kind::Colour, &TOptions::medColor},
    {"FITTINGPANEL_HIGHCOLOR=", Kind::Colour, &TOptions::highColor},
    {"FITTINGPANEL_RIGCOLOR=", Kind::Colour, &TOptions::rigColor},
    {"FITTINGPANEL_SUBSYSTEMCOLOR=", Kind::Colour, &TOptions::subsystemColor},
    {"PROXY_ENABLE=", Kind::Flag, &TOptions::proxyEnable},
    {"PROXY_SERVER=", Kind::Text255, &TOptions::proxyServer},
    {"PROXY_PORT=", Kind::Text255, &TOptions::proxyPort},
    {"SETUPS_WIDTH=", Kind::Integer, &TOptions::setupsWidth},
    {"SETUPS_HEIGHT=", Kind::Integer, &TOptions::setupsHeight},
    {"SETUPS_SHOWSLOTGROUPS=", Kind::Flag, &TOptions::setupsShowSlotGroups},
    {"SETUPS_COLUMNSIZES=", Kind::ColumnSizes, std::monostate{}},
    {"SETUPS_DUPLICATEINNEW=", Kind::Flag, &TOptions::setupsDuplicateInNew},
    {"SETUPS_IMAGESAVEPATH=", Kind::Text, &TOptions::setupsImageSavePath},
    {"FORCEHIGHCOLORICONS=", Kind::Flag, &TOptions::forceHighColorIcons},
    {"WINDOW_R=", Kind::Integer, &TOptions::windowR},
    {"WINDOW_G=", Kind::Integer, &TOptions::windowG},
    {"WINDOW_B=", Kind::Integer, &TOptions::windowB},
    {"BUTTON_R=", Kind::Integer, &TOptions::buttonR},
    {"BUTTON_G=", Kind::Integer, &TOptions::buttonG},
    {"BUTTON_B=", Kind::Integer, &TOptions::buttonB},
    {"CAPTION_R=", Kind::Integer, &TOptions::captionR},
    {"CAPTION_G=", Kind::Integer, &TOptions::captionG},
    {"CAPTION_B=", Kind::Integer, &TOptions::captionB},
    {"PRICE_UPDATERATE=", Kind::Integer, &TOptions::priceUpdateRate},
    {"CONNECTIONNOTIFICATION=", Kind::Flag, &TOptions::connectionNotification},
    {"DAMAGEPROFILE=", Kind::DamageProfile, std::monostate{}},
    {"MODULESORT=", Kind::ModuleSort, std::monostate{}},
};

// The limit is kOptionTextMax, counted in bytes.
std::string cut255(std::string_view text) { return std::string(text.substr(0, std::min(text.size(), kOptionTextMax))); }

// Applies lines one at a time to the options it was given; the file name is kept only for
// FileError messages.
class LineReader {
public:
    LineReader(TOptions& options, std::string file) : o_(options), file_(std::move(file)) {}

    // Only the first matching key is applied. A line with no known key is skipped without error,
    // and the value is taken verbatim after the key's "=".
    void apply(std::string_view line, std::size_t lineNo) {
        for (const ReadKey& k : kReadKeys) {
            std::string_view key(k.key);
            if (!startsWithIgnoreCase(line, key)) continue;
            read(k, line.substr(key.size()), lineNo);
            return;
        }
    }

private:
    // The key is shown as in the table, without "=" (for example "MAIN_X"), and the value is cut
    // at 80 characters.
    [[noreturn]] void fail(const ReadKey& k, std::string_view value, std::size_t lineNo, const char* expected) {
        constexpr std::size_t kMax = 80;
        std::string shown(value.substr(0, std::min(value.size(), kMax)));
        if (value.size() > kMax) shown += "...";
        std::string key(k.key);
        key.pop_back();
        throw FileError::atLine(file_, lineNo,
                                "the value \"" + shown + "\" of " + key + " is not " + expected);
    }

    std::int32_t integer(const ReadKey& k, std::string_view value, std::size_t lineNo) {
        auto v = parseInt32(value);
        if (!v) fail(k, value, lineNo, "a whole number");
        return *v;
    }

    void read(const ReadKey& k, std::string_view value, std::size_t lineNo) {
        switch (k.kind) {
            case Kind::Integer:
                o_.*std::get<std::int32_t TOptions::*>(k.member) = integer(k, value, lineNo);
                break;
            case Kind::Flag:
                // Only the exact text "1" is true; any other value, such as "true" or " 1", is
                // false and never an error.
                o_.*std::get<bool TOptions::*>(k.member) = value == "1";
                break;
            case Kind::Text255:
                o_.*std::get<std::string TOptions::*>(k.member) = cut255(value);
                break;
            case Kind::Text:
                o_.*std::get<std::string TOptions::*>(k.member) = std::string(value);
                break;
            case Kind::Colour: {
                auto parts = splitFields(value, ',');
                // A colour needs exactly three fields, each a whole number from 0 to 255, or the
                // file counts as damaged.
                if (parts.size() != 3) fail(k, value, lineNo, "a colour \"red,green,blue\"");
                std::int32_t rgb[3];
                for (int i = 0; i < 3; ++i) {
                    auto v = parseInt32(parts[static_cast<std::size_t>(i)]);
                    if (!v || *v < 0 || *v > 255) fail(k, value, lineNo, "a colour \"red,green,blue\"");
                    rgb[i] = *v;
                }
                o_.*std::get<std::int32_t TOptions::*>(k.member) = rgbColour(rgb[0], rgb[1], rgb[2]);
                break;
            }
            // Names are compared in upper case; an unknown name leaves the sort as it was, without
            // error.
            case Kind::ModuleSort: {
                std::string upper = upperText(value);
                if (upper == "DEFAULT") o_.moduleSort = kModuleSortDefault;
                else if (upper == "NAME") o_.moduleSort = kModuleSortName;
                else if (upper == "CPU") o_.moduleSort = kModuleSortCpu;
                else if (upper == "POWERGRID") o_.moduleSort = kModuleSortPowergrid;
                break;
            }
            // Extra fields are ignored, and missing ones leave the remaining sizes at their
            // current values. Any field that is not a whole number fails the whole file.
            case Kind::ColumnSizes: {
                auto parts = splitFields(value, ',');
                for (std::size_t i = 0; i < parts.size() && i < o_.setupsColumnSizes.size(); ++i) {
                    auto v = parseInt32(parts[i]);
                    if (!v) fail(k, value, lineNo, "a list of whole numbers");
                    o_.setupsColumnSizes[i] = *v;
                }
                break;
            }
            // Each line appends a profile, so profiles keep their file order and a repeated line
            // gives a second profile. A bad value raises FileError from parseDamageProfileValue at
            // this line.
            case Kind::DamageProfile: {
                TDamageProfile p = parseDamageProfileValue(value, file_, lineNo);
                o_.damageProfiles.AddDamageProfile(p.name, p.em, p.thermal, p.kinetic, p.explosive);
                break;
            }
        }
    }

    TOptions& o_;
    std::string file_;
};

// Acts only when the proxy is on but its server or port is empty. When the system key was opened,
// its enable flag and server replace the loaded ones. Otherwise the loaded server itself is split,
// so a server "host:3128" with no port becomes server "host" and port "3128".
void applySystemProxy(TOptions& o, const SystemProxy& system) {
    if (!o.proxyEnable || (!o.proxyServer.empty() && !o.proxyPort.empty())) return;
    if (system.keyOpened) {
        o.proxyEnable = system.proxyEnable.has_value() && *system.proxyEnable == 1;
        o.proxyServer = system.proxyServer ? cut255(*system.proxyServer) : std::string();
    }
    // No server to use means no proxy, whatever the enable flag said.
    if (o.proxyServer.empty()) {
        o.proxyEnable = false;
        return;
    }
    // "host:port" splits at the last ":"; a text without ":" is all port and
    // leaves the server empty.
    std::size_t colon = o.proxyServer.rfind(':');
    if (colon == std::string::npos) {
        o.proxyPort = o.proxyServer;
        o.proxyServer.clear();
    } else {
        o.proxyPort = o.proxyServer.substr(colon + 1);
        o.proxyServer.resize(colon);
    }
}

// The writing counterpart of Kind::Flag, which reads only "1" as true.
std::string flag(bool value) { return value ? "1" : "0"; }

// Red comes from the low byte, green from the next and blue from the third; each is written as
// decimal, as Kind::Colour reads it.
std::string colour(std::int32_t c) {
    return std::to_string(c & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," + std::to_string((c >> 16) & 0xFF);
}

// Any value other than these three is written as "Default".
std::string moduleSortName(std::uint8_t sort) {
    switch (sort) {
        case kModuleSortName: return "Name";
        case kModuleSortCpu: return "CPU";
        case kModuleSortPowergrid: return "Powergrid";
        default: return "Default";
    }
}

// Dropping CR and LF keeps a value from starting a new line that would be read as another key.
std::string singleLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

}  // namespace

SystemProxy SystemProxyFromValue(const std::optional<std::string>& value) {
    SystemProxy proxy;
    if (!value || value->empty()) return proxy;
    std::string_view text(*value);
    if (auto scheme = text.find("://"); scheme != std::string_view::npos) text.remove_prefix(scheme + 3);
    if (auto slash = text.find('/'); slash != std::string_view::npos) text = text.substr(0, slash);
    if (auto at = text.rfind('@'); at != std::string_view::npos) text.remove_prefix(at + 1);
    proxy.keyOpened = true;
    proxy.proxyEnable = 1;
    proxy.proxyServer = std::string(text);
    return proxy;
}

// The lower-case name is tried first; a variable set to an empty text is passed over.
SystemProxy SystemProxyFromEnvironment() {
    for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return SystemProxyFromValue(std::string(value));
    }
    return SystemProxy{};
}

namespace {

// Whether the text can be an options file at all: at least one line starting
// with a known key (an empty file counts as one).
bool looksLikeOptions(std::string_view text) {
    // An empty file is accepted, and reading it changes nothing.
    if (text.empty()) return true;
    for (std::string_view line : splitTextLines(text)) {
        for (const ReadKey& k : kReadKeys) {
            if (startsWithIgnoreCase(line, std::string_view(k.key))) return true;
        }
    }
    return false;
}

}  // namespace

// `fresh` keeps proxyAuth and oldHints from the current options, so those two are not lost when
// the defaults are used.
std::optional<std::string> LoadOptions(TOptions& options, const fs::path& configFile, const SystemProxy& systemProxy,
                                       int scrollBarWidth, bool maySetAside) {
    const auto fresh = [&] {
        TOptions o;
        o.proxyAuth = options.proxyAuth;
        o.oldHints = options.oldHints;
        return o;
    };
    TOptions loaded = fresh();
    std::optional<std::string> notice;

    std::error_code ec;
    bool exists = fs::exists(configFile, ec);
    // When existence cannot be determined (`ec` set), the file is still read so that the reading
    // itself reports the error.
    if (exists || ec) {
        // readFileText reports a file that is there but cannot be read.
        std::string text = readFileText(configFile, 64u * 1024u * 1024u);
        std::optional<std::string> damage;
        // A NUL byte or no known key marks the file as damaged before any line is applied.
        if (text.find('\0') != std::string::npos) {
            damage = "it holds a NUL byte, so it is no text file";
        } else if (!looksLikeOptions(text)) {
            damage = "it holds no setting the program knows";
        } else {
            // A FileError from any line resets `loaded`, so settings from the lines before the bad
            // one are not kept.
            try {
                LineReader reader(loaded, displayPath(configFile));
                auto lines = splitTextLines(text);
                for (std::size_t i = 0; i < lines.size(); ++i) reader.apply(lines[i], i + 1);
            } catch (const FileError& e) {
                damage = e.detail();
                loaded = fresh();
            }
        }
        // A damaged file never stops the start: it is set aside and the
        // defaults are used (and written at the next save).
        loaded.modified = false;
        if (damage && maySetAside) {
            const fs::path aside = setAsideDamagedFile(configFile);
            notice = displayPath(configFile) + " is damaged (" + *damage + "). It was renamed to " +
                     displayPath(aside) + " and the program starts with the default settings.";
            loaded.modified = true;
        } else if (damage) {
            notice = displayPath(configFile) + " is damaged (" + *damage +
                     "). The default settings are used; the file was left as it is.";
        }
    } else {
        loaded.modified = true;
    }

    // The caller's scroll bar width always replaces any loaded value.
    loaded.scrollBarWidth = scrollBarWidth;
    // Runs after the file has been read, so it sees the loaded proxy settings.
    applySystemProxy(loaded, systemProxy);
    options = std::move(loaded);
    return notice;
}

// Keys are written in mixed case and in an order that differs from the read table; reading ignores
// case, and key order does not matter for lines that each set their own member. The damage
// profiles come last, one line each, in list order.
std::string formatOptionsFile(const TOptions& o) {
    std::string out;
    auto put = [&out](std::string_view key, const std::string& value) {
        out.append(key);
        out.append(value);
        out.append("\r\n");
    };
    auto num = [](std::int32_t v) { return std::to_string(v); };

    put("Main_X=", num(o.mainX));
    put("Main_Y=", num(o.mainY));
    put("Main_Width=", num(o.mainWidth));
    put("Main_Height=", num(o.mainHeight));
    put("Main_Maximized=", flag(o.mainMaximized));
    put("ShipFilter=", num(o.shipFilter));
    put("ModuleFilter=", num(o.moduleFilter));
    put("DPSIncludeReloads=", flag(o.dpsIncludeReloads));
    put("FittingPanel_Visible=", flag(o.fittingPanelVisible));
    put("FittingPanel_Locked=", flag(o.fittingPanelLocked));
    put("FittingPanel_Docked=", flag(o.fittingPanelDocked));
    put("FittingPanel_X=", num(o.fittingPanelX));
    put("FittingPanel_Y=", num(o.fittingPanelY));
    put("FittingPanel_Width=", num(o.fittingPanelWidth));
    put("FittingPanel_Height=", num(o.fittingPanelHeight));
    put("FittingPanel_SplitPos=", num(o.fittingPanelSplitPos));
    put("FittingPanel_ShowMarket=", flag(o.showMarket));
    put("FittingPanel_ShowFavorites=", flag(o.showFavorites));
    put("FittingPanel_ShowRecent=", flag(o.showRecent));
    put("FittingPanel_EnableShortcuts=", flag(o.enableShortcuts));
    put("FittingPanel_EnableModuleColors=", flag(o.enableModuleColors));
    put("FittingPanel_LowColor=", colour(o.lowColor));
    put("FittingPanel_MedColor=", colour(o.medColor));
    put("FittingPanel_HighColor=", colour(o.highColor));
    put("FittingPanel_RigColor=", colour(o.rigColor));
    put("FittingPanel_SubsystemColor=", colour(o.subsystemColor));
    put("FittingPanel_MinSearchStringLen=", num(o.minSearchStringLen));
    put("Browser_X=", num(o.browserX));
    put("Browser_Y=", num(o.browserY));
    put("Browser_Width=", num(o.browserWidth));
    put("Browser_Height=", num(o.browserHeight));
    put("Browser_Visible=", flag(o.browserVisible));
    put("CharEditor_X=", num(o.charEditorX));
    put("CharEditor_Y=", num(o.charEditorY));
    put("CharEditor_Width=", num(o.charEditorWidth));
    put("CharEditor_Height=", num(o.charEditorHeight));
    put("CharEditor_DescHeight=", num(o.charEditorDescHeight));
    put("CharEditor_Visible=", flag(o.charEditorVisible));
    put("ModuleSort=", moduleSortName(o.moduleSort));
    put("Proxy_Enable=", flag(o.proxyEnable));
    put("Proxy_Server=", singleLine(o.proxyServer));
    put("Proxy_Port=", singleLine(o.proxyPort));
    put("Setups_Width=", num(o.setupsWidth));
    put("Setups_Height=", num(o.setupsHeight));
    put("Setups_ShowSlotGroups=", flag(o.setupsShowSlotGroups));
    std::string sizes;
    // The column sizes are written comma-separated in index order, which is the order
    // Kind::ColumnSizes reads them.
    for (std::size_t i = 0; i < o.setupsColumnSizes.size(); ++i) {
        if (i > 0) sizes += ',';
        sizes += num(o.setupsColumnSizes[i]);
    }
    put("Setups_ColumnSizes=", sizes);
    put("Setups_DuplicateInNew=", flag(o.setupsDuplicateInNew));
    std::string imagePath = singleLine(o.setupsImageSavePath);
    // An empty image path is left out; loading then keeps the default value of a fresh TOptions.
    if (!imagePath.empty()) put("Setups_ImageSavePath=", imagePath);
    put("ForceHighColorIcons=", flag(o.forceHighColorIcons));
    put("Window_R=", num(o.windowR));
    put("Window_G=", num(o.windowG));
    put("Window_B=", num(o.windowB));
    put("Button_R=", num(o.buttonR));
    put("Button_G=", num(o.buttonG));
    put("Button_B=", num(o.buttonB));
    put("Caption_R=", num(o.captionR));
    put("Caption_G=", num(o.captionG));
    put("Caption_B=", num(o.captionB));
    put("Price_UpdateRate=", num(o.priceUpdateRate));
    put("ConnectionNotification=", flag(o.connectionNotification));
    for (const TDamageProfile& p : o.damageProfiles) put("DamageProfile=", formatDamageProfileValue(p));
    return out;
}

// Returns false without touching the file when nothing has changed.
bool SaveOptions(const TOptions& options, const fs::path& configFile) {
    if (!options.modified) return false;
    writeFileAtomic(configFile, formatOptionsFile(options), optionsFileAccess(options));
    return true;
}

// A file with a proxy server gets private access, and one without gets shared access.
FileAccess optionsFileAccess(const TOptions& options) {
    // A proxy server may be written with its user name and password.
    return options.proxyServer.empty() ? FileAccess::Shared : FileAccess::Private;
}

}  // namespace zentyr
