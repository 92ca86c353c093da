#pragma once

// XML fittings files: writing one setup into a file (new file, new fitting,
// or the hardware list of a fitting of the same name replaced), listing the
// fittings of the *.xml files of a folder, importing chosen fittings as new
// setups and deleting files or fittings. Our files are assembled as plain
// text (LF line ends, tab indentation):
//   <?xml version="1.0" ?>
//   	<fittings>
//   		<fitting name="Ship - Setup">
//   			<description value=""/>
//   			<shipType value="Ship"/>
//   			<hardware slot="low slot 0" type="Module"/>
//   			<hardware qty="5" slot="drone bay" type="Drone"/>
//   		</fitting>
//   	</fittings>
// Names are written with & < > " escaped and every character outside ASCII
// (and any control character) as a numeric character reference, so that the
// text is well-formed XML; plain ASCII names keep their bytes.
//
// Reading takes what other XML writers produce too: attributes in either
// quote and in any order, optional blanks before "/>", CR LF or LF, a UTF-8
// byte-order mark, comments (skipped), the five named entities and numeric
// character references. Names are turned into Windows-1252: a file that is
// UTF-8 (by its byte-order mark, its declaration, or, without a declaration,
// by being valid UTF-8) is converted, any other file keeps its bytes.
// Every search for a fitting's parts stays inside that fitting.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/setups/Setup.h"

namespace zentyr {

class Prompter;

// The hardware lines of a setup: modules of slots 0..31 labelled per kind
// ("low slot N", "med slot N", "hi slot N", "rig slot N", "subsystem slotN",
// N counting the fitted modules of the kind from 0), then every drone stack.
std::string xmlHardwareText(const TSetup& setup);
// The whole text of a new file holding only this setup.
std::string xmlNewFileText(const TSetup& setup);
// `existing` with the setup written in: the hardware of the fitting named
// exactly "<ship> - <setup>" replaced, or a new fitting added before the
// closing </fittings> (or at the end, followed by </fittings>, when there is
// none). Nothing else of `existing` changes.
std::string xmlUpdatedText(std::string_view existing, const TSetup& setup);

// Writes the setup into `file` (atomically) and returns the path written: an
// existing file is updated; a new file whose extension is ".XML" is created
// with ".xml" instead (updating that file when it exists). Raises FileError,
// also when the existing file's markup is so damaged (a comment or quote
// never closed) that the fitting written into it could not be read back; the
// file is then left unchanged.
std::filesystem::path ExportSetupToXml(const TSetup& setup, const std::filesystem::path& file);

// One fitting of a file. `rawName` is the name attribute as written; `name`
// is it decoded (entities, character references, Windows-1252);
// `occurrence` counts earlier fittings of the same file with the same name,
// so that equal names stay apart.
struct XmlFitting {
    std::string name;
    std::string rawName;
    std::size_t occurrence = 0;
};

struct XmlFittingsFile {
    std::filesystem::path path;
    std::string fileName;
    std::vector<XmlFitting> fittings;
};

// The fittings of a text, in order.
std::vector<XmlFitting> scanXmlFittings(std::string_view text);

// Every "*.xml" file (any letter case of the extension) of `folder` that holds
// at least one fitting, sorted by file name. Unreadable files and a missing
// folder are skipped.
std::vector<XmlFittingsFile> ListXmlFittings(const std::filesystem::path& folder);

struct XmlFittingRef {
    std::filesystem::path file;
    std::string name;  // XmlFitting::name
    std::size_t occurrence = 0;
};

// The fittings folder under the user's documents folder: Vastell/fittings,
// created when missing (a failure to create it is left to the listing, which
// then finds no file).
std::filesystem::path PrepareXmlFittingsFolder(const std::filesystem::path& documents);

// Imports each fitting as a new setup: the ship from its shipType element
// (an unknown ship shows "Unknown ship type: " and the name and skips the
// fitting), the setup name without a leading "<ship> - ", " import N" on a
// clash, its modules laid out per kind (active, no charge), its drones
// launched, default charges loaded. A file that no longer exists or a fitting
// no longer in it is skipped. What cannot be read (no ship type, a drone
// quantity that is not an integer, an element cut short, a name holding a
// control character) shows a message naming the file and the fitting and
// skips the fitting. Unknown modules and drones, and modules a kind of slot
// has no room for, are left out; after the last fitting one message lists
// them per setup (ImportChangesMessage).
// Returns one entry per reference: the new setup, or null when skipped.
std::vector<TSetup*> ImportXmlFittings(TSetupCache& store, const SetupsContext& context,
                                       std::span<const XmlFittingRef> fittings, Prompter& prompter);

// Deletes a whole file (a missing file is no error).
void DeleteXmlFile(const std::filesystem::path& file);
// Rewrites `file` without the given fittings (matched by name and
// occurrence): each one is cut out from the tab before its start tag through
// "</fitting>", its line end and one tab; the rest of the file stays as it
// is. A missing file is no error. Raises FileError.
void DeleteXmlFittings(const std::filesystem::path& file, std::span<const XmlFitting> remove);

}  // namespace zentyr
