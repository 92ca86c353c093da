#pragma once

// File access with the error rules of the program: every failure is a
// FileError naming the file, and every save replaces the file atomically.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/Error.h"

namespace zentyr {

// Reads the whole file. Files above maxBytes are refused before any of it is read.
std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& file,
                                        std::uintmax_t maxBytes = 512u * 1024u * 1024u);
std::string readFileText(const std::filesystem::path& file, std::uintmax_t maxBytes = 512u * 1024u * 1024u);

// Who may read a file the program writes.
enum class FileAccess {
    // A new file is 0644 (less what the umask takes); a replaced file keeps
    // its mode.
    Shared,
    // The file holds a credential (an API key, a password): a new file is
    // 0600, and a replaced file keeps only its owner's permissions.
    Private,
};

// Writes to a temporary file ".<name>.tmpNNNNNN" in the same folder, flushes
// it to disk, renames it over `file` and flushes the folder, so that the new
// name survives a power cut as well. A failure leaves the old file whole,
// removes the temporary file and raises FileError naming the file and why.
// The new file keeps the old one's mode (and its owner and group where the
// process may set them). A `file` that is a symbolic link stays one: the
// file it names (through every link) is replaced, in that file's folder.
void writeFileAtomic(const std::filesystem::path& file, std::string_view bytes,
                     FileAccess access = FileAccess::Shared);
void writeFileAtomic(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                     FileAccess access = FileAccess::Shared);

// The file a save of `file` replaces: `file` itself, or where its chain of
// symbolic links ends (that file may not exist yet). A loop of links raises
// FileError.
std::filesystem::path resolveSaveTarget(const std::filesystem::path& file);

// Replaces several files, each one atomically, with one flush for all of
// them: add() writes each file's temporary copy (not yet flushed); commit()
// flushes every copy together (one syncfs per file system), renames each over
// its file and flushes each folder once. A kill at any moment leaves every
// file wholly old or wholly new. A file whose copy fails at any stage keeps
// its old contents and leaves no temporary file; the others still go ahead.
// Files not committed when the batch is destroyed keep their old contents.
class AtomicFileBatch {
public:
    AtomicFileBatch() = default;
    AtomicFileBatch(const AtomicFileBatch&) = delete;
    AtomicFileBatch& operator=(const AtomicFileBatch&) = delete;
    ~AtomicFileBatch();

    // Writes the temporary copy of `file` now (as writeFileAtomic: mode,
    // owner and links are kept). A failure is kept and returned by commit();
    // `file` then stays as it is.
    void add(const std::filesystem::path& file, std::string_view bytes, FileAccess access = FileAccess::Shared);
    // The files replaced so far, and the failures, one per file that kept its
    // old contents (named by the file), in the order the files were added.
    std::vector<std::filesystem::path> commit(std::vector<FileError>& failures);
    std::size_t size() const { return pending_.size(); }

private:
    struct Pending {
        std::filesystem::path file;    // as the caller named it
        std::filesystem::path target;  // what is replaced (links followed)
        std::filesystem::path temp;
        std::optional<FileError> failure;
    };
    std::vector<Pending> pending_;
};

// Removes the temporary files that writeFileAtomic leaves in `folder` when the
// program is killed during a save. Returns how many were removed; a folder
// that cannot be listed removes nothing. Only a process that owns the folder
// (FolderLock) may call it: another running copy could be writing them.
std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder);

// An advisory lock (flock) on the file `lockFileName` in a folder, held until
// the object is destroyed or the process ends. The kernel drops the lock of a
// process that dies, so a lock left by a crash or a kill never blocks.
class FolderLock {
public:
    enum class State {
        Locked,       // this object owns the folder
        InUse,        // another running process holds the lock
        Unavailable,  // the lock file cannot be made (a read-only folder, no folder)
    };
    FolderLock(const std::filesystem::path& folder, std::string_view lockFileName);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    State state() const { return state_; }
    bool locked() const { return state_ == State::Locked; }
    // Why the lock file could not be made (Unavailable only).
    const std::string& problem() const { return problem_; }

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
    std::string problem_;
};

// A failure injected into writeFileAtomic, for tests of every save: the write
// fails once `afterBytes` bytes of the temporary file are written, or the
// flush, or the rename fails, with `error`. Only files whose name ends with
// `fileNameEnd` fail (empty: every file).
struct WriteFault {
    enum class Stage { Write, Flush, Rename };
    Stage stage = Stage::Write;
    std::size_t afterBytes = 0;
    int error = ENOSPC;
    std::string fileNameEnd;
};
// Sets (or with nullopt clears) the fault for the calling thread.
void SetWriteFault(std::optional<WriteFault> fault);
// Slows the writing of every file's copy by `delay`, on every thread (zero:
// no delay): benchmarks and tests of a busy disk.
void SetWriteDelay(std::chrono::microseconds delay);

// Sets a damaged file aside: renames it to "<name>.damaged", or
// "<name>.damaged-2", -3, ... when those are taken; returns the new path.
// FileError when it cannot be renamed.
std::filesystem::path setAsideDamagedFile(const std::filesystem::path& file);

// Removes a file; a missing file is no error.
void removeFileIfExists(const std::filesystem::path& file);

// The path as 8-bit text for messages.
std::string displayPath(const std::filesystem::path& file);

}  // namespace zentyr
