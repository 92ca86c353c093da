#pragma once

// The setup text exchanged through the clipboard:
//   [Ship name, Setup name]
//   module[, charge][ /OFFLINE] | [empty low slot] ...   (a blank line between kinds)
//
//   drone name xCOUNT
// Export remembers its text as the last text; the check on activation offers
// a text only when it differs from the last text, so the program's own
// exports are never offered back and a foreign text is offered once.

#include <optional>
#include <string>
#include <string_view>

#include "core/setups/ImportChanges.h"
#include "core/setups/Setup.h"

namespace zentyr {

// The most recent setup text exported or seen on the clipboard, kept without
// the clipboard's terminating NUL and without CR characters, so that the
// comparison holds whatever line ends or terminator the clipboard gives back.
struct TClipboardMemory {
    std::string lastText;
};

// The setup as clipboard text (CR LF line ends, no terminating NUL; the
// clipboard adds its own). The text is also remembered as the last text.
std::string ExportSetupText(const TSetup& setup, TClipboardMemory& memory);

// What the clipboard check offers to import.
struct ClipboardOffer {
    const TShip* ship = nullptr;
    std::string shipName;   // as written in the text
    std::string setupName;  // as written in the text
    std::string question;   // the Yes/No question to ask
    std::string text;       // the clipboard text, for ImportSetupText
};

// First half of the clipboard check: `clipboardText` is the clipboard's whole
// text (a NUL ends it, if present). Returns nothing for a text seen last time,
// for a text that is not a setup and for an unknown ship; a new text is
// remembered either way.
std::optional<ClipboardOffer> CheckClipboardText(std::string_view clipboardText, TClipboardMemory& memory,
                                                 const TShipDatabase& ships);

struct ClipboardImport {
    TSetup* setup = nullptr;  // the new setup (modified), null on failure
    std::string error;        // why nothing was imported
    std::string notice;       // worth telling after a successful import
    std::vector<ImportChange> changes;  // what the import rules left out or replaced, in the order met
};

// The header line of a setup text (up to a NUL): the ship (null when no ship
// has that name) and both names as written. Nothing for a text whose first
// line is not "[Ship name, Setup name]".
struct SetupTextHeader {
    const TShip* ship = nullptr;
    std::string_view shipName;
    std::string_view setupName;
};
std::optional<SetupTextHeader> ReadSetupTextHeader(std::string_view text, const SetupsContext& context);

// Second half, after the player said Yes: creates the setup (a clash with an
// existing name adds " import " and a number), reads the slot and drone lines,
// lays out the slots and loads default charges. Lines may end with CR LF, LF
// or CR. A drone count that is not an integer, or is negative, imports
// nothing and returns the error naming the line.
ClipboardImport ImportSetupText(TSetupCache& store, const SetupsContext& context, const ClipboardOffer& offer);
// The same import of a text read without the clipboard (a file, a batch):
// `header` is what ReadSetupTextHeader found in `text`.
ClipboardImport ImportSetupText(TSetupCache& store, const SetupsContext& context, const SetupTextHeader& header,
                                std::string_view text);

}  // namespace zentyr
