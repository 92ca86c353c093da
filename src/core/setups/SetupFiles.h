#pragma once

// The setups files: one "<ship name>.cfg" per ship in the setups folder, 8-bit
// text with CR LF line ends, a sequence of blocks
//   [setup name]
//   module name | module name,charge name | (empty line: empty slot)
//   Drones_Active=drone,count | Drones_Inactive=drone,count
//   Implant_Active=name | Implant_Inactive=name
//   Booster_Active=name | Booster_Inactive=name

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/setups/Setup.h"
#include "core/util/Error.h"

namespace zentyr {

// Parses the text of one ship's file into unmodified setups of `ship`. Only
// lines ended by CR LF are read (a final line without one is ignored); lines
// before the first block header are ignored; unknown items are skipped; slot
// lines beyond 32 in a block are ignored. A drone count that is not an integer
// raises FileError naming `fileName` and the line.
std::vector<std::unique_ptr<TSetup>> parseShipSetups(std::string_view text, const TShip& ship,
                                                     const SetupsContext& context, const std::string& fileName);

// The file text of the given setups (all of one ship), in the given order.
std::string serializeShipSetups(std::span<TSetup* const> setups);

// The setups file of a ship; empty when the ship's name cannot be a file name
// in the folder (empty, "." or "..", or holding a path separator or NUL).
std::filesystem::path shipSetupsFile(const std::filesystem::path& setupsDir, const TShip& ship);

// Empties the store and loads the file of every ship of the ship database in
// database order. A missing folder is created (failure raises FileError)
// unless `createMissingFolder` is false.
// A file that cannot be read or parsed, and a file that is not empty but holds
// no setup (LF-only lines, another encoding, random bytes), loads none of its
// setups: its error is
// returned, the ship is protected in the store (SaveSetups never rewrites or
// deletes its file) and loading goes on with the next ship. Every loaded
// setup is unmodified. Ships sharing a name share one file, which belongs to
// the first of them.
std::vector<FileError> LoadSetups(TSetupCache& store, const SetupsContext& context,
                                  const std::filesystem::path& setupsDir, bool createMissingFolder = true);

// For every ship of the ship database in database order: with no setups in
// the store its file is deleted when the player deleted one of its setups
// since the last save (a missing file is no error) and left alone otherwise;
// when one of its setups is modified, its file is replaced with all its
// setups in list order. Ships whose setups are all unmodified keep their
// files untouched. The files are replaced together (AtomicFileBatch): each is
// wholly old or wholly new after a kill at any moment. The setups of each file
// written are unmodified afterwards, so a later save writes only what changed
// since. A protected ship's file is never touched: its setups (all made since
// the load) go to "<ship>.cfg.recovered" beside it, after what an earlier run
// left there, which is never read at start; `notices` gets a line naming that
// file at its first write. A failure on one file does not stop the others;
// the failures are returned and their setups stay modified.
std::vector<FileError> SaveSetups(TSetupCache& store, const SetupsContext& context,
                                  const std::filesystem::path& setupsDir,
                                  std::vector<std::string>* notices = nullptr);

// SaveSetups in three steps, so that the writing can run on another thread
// while the store goes on changing: TakeSetupsSnapshot (on the store's
// thread) decides every file and its text as SaveSetups does and marks what
// it took unmodified; WriteSetupsSnapshot (any thread; it touches only the
// files) writes them; FinishSetupsSave (on the store's thread) marks the
// setups of every file that failed modified again, when they are still in the
// store, so the next save tries them again. A change made in between is
// saved by the next save.
struct SetupsSnapshot {
    struct File {
        std::filesystem::path path;
        std::string text;
        std::vector<TSetup*> setups;  // read only on the store's thread
    };
    std::vector<File> files;
    std::vector<std::filesystem::path> removals;
    bool deletions = false;          // the store's unsaved deletions it took
    std::vector<FileError> failures;  // what failed while it was taken
    bool empty() const { return files.empty() && removals.empty() && failures.empty(); }
};
SetupsSnapshot TakeSetupsSnapshot(TSetupCache& store, const SetupsContext& context,
                                  const std::filesystem::path& setupsDir, std::vector<std::string>* notices = nullptr);
// The failures, the snapshot's own first; `written` gets whether each file of
// the snapshot is in place.
std::vector<FileError> WriteSetupsSnapshot(const SetupsSnapshot& snapshot, std::vector<bool>& written);
void FinishSetupsSave(TSetupCache& store, const SetupsSnapshot& snapshot, const std::vector<bool>& written,
                      bool failed);

// The file beside a setups file that keeps what could not go into it.
std::filesystem::path recoveryFileOf(const std::filesystem::path& setupsFile);

}  // namespace zentyr
