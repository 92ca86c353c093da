/*
 * Reads whole files under a size cap, saves files by writing a temporary copy beside the target
 * and renaming it over, and handles a folder lock and the renaming of damaged files.
 * AtomicFileBatch::add follows symbolic links and writes the unflushed copy through
 * writeTemporary; commit flushes the copies, renames each one and then fsyncs each folder it
 * touched. writeFileAtomic is a batch of one file. A thread-local WriteFault and a process-wide
 * atomic delay let tests fail or slow a save. Temporary names are "." plus the name, ".tmp" and
 * six digits, the shape removeStaleTemporaryFiles looks for.
 */
#include "core/util/Files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/util/Error.h"

namespace zentyr {

namespace fs = std::filesystem;

std::string displayPath(const fs::path& file) { return file.string(); }

namespace {

thread_local std::optional<WriteFault> injectedFault;

// A fault applies only at its own stage and when the file name ends with fileNameEnd; an empty
// fileNameEnd matches every name.
const WriteFault* faultFor(const fs::path& file, WriteFault::Stage stage) {
    if (!injectedFault || injectedFault->stage != stage) return nullptr;
    const std::string name = file.filename().string();
    const std::string& end = injectedFault->fileNameEnd;
    if (name.size() < end.size() || name.compare(name.size() - end.size(), end.size(), end) != 0) return nullptr;
    return &*injectedFault;
}

std::string tooLarge(std::uintmax_t maxBytes) {
    return "the file is larger than " + std::to_string(maxBytes) + " bytes";
}

// ".<name>.tmp" and six digits.
bool isTemporaryName(const std::string& name) {
    constexpr std::string_view kMark = ".tmp";
    constexpr std::size_t kDigits = 6;
    // The shortest match is 12 characters: ".a.tmp123456" passes, while ".a.tmp12345x" fails at
    // the digit check.
    if (name.size() < 1 + 1 + kMark.size() + kDigits || name.front() != '.') return false;
    const std::size_t digits = name.size() - kDigits;
    if (name.compare(digits - kMark.size(), kMark.size(), kMark) != 0) return false;
    for (std::size_t i = digits; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

}  // namespace

// The fault is kept per thread, so concurrent tests on other threads do not see it.
void SetWriteFault(std::optional<WriteFault> fault) { injectedFault = std::move(fault); }

namespace {
// Atomic because it is set from one thread and read by saves on any thread.
std::atomic<std::int64_t> writeDelayMicroseconds{0};
}  // namespace

void SetWriteDelay(std::chrono::microseconds delay) { writeDelayMicroseconds = delay.count(); }

std::vector<std::uint8_t> readFileBytes(const fs::path& file, std::uintmax_t maxBytes) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) throw FileError(displayPath(file), std::string("cannot open the file: ") + std::strerror(errno));
    struct stat info {};
    // When fstat fails, the type and size checks are skipped and the cap in the read loop still
    // applies.
    const bool known = ::fstat(::fileno(f), &info) == 0;
    // fopen opens a folder for reading on Linux; its first read fails with EISDIR.
    if (known && S_ISDIR(info.st_mode)) {
        std::fclose(f);
        throw FileError(displayPath(file), "it is a folder, not a file");
    }
    // Only a regular file reports its size up front; other files, such as pipes, are capped while
    // they are read.
    if (known && S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        std::fclose(f);
        throw FileError(displayPath(file), tooLarge(maxBytes));
    }
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    while (true) {
        std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        if (n == 0) break;
        // This also stops a file that grew after fstat.
        if (data.size() + n > maxBytes) {
            std::fclose(f);
            throw FileError(displayPath(file), tooLarge(maxBytes));
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    // fread returns 0 both at the end and on an error; ferror tells the two apart.
    bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) throw FileError(displayPath(file), "read error");
    return data;
}

std::string readFileText(const fs::path& file, std::uintmax_t maxBytes) {
    auto bytes = readFileBytes(file, maxBytes);
    return std::string(bytes.begin(), bytes.end());
}

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path

fs::path temporaryFileOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    // Seeded once per thread, so threads never share a generator.
    static thread_local std::minstd_rand numbers{std::random_device{}()};
    std::string number = std::to_string(numbers() % 1000000);
    // Pads to six digits, e.g. 42 becomes "000042", the shape isTemporaryName expects.
    number.insert(0, 6 - number.size(), '0');
    return folder / ("." + file.filename().string() + ".tmp" + number);
}

fs::path folderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

FileError errorOf(const fs::path& file, const char* what, int err) {
    return FileError(displayPath(file), std::string(what) + ": " + std::strerror(err));
}

// Writes every byte to a new temporary file with the mode (and owner) that
// `target` has, or the mode `access` gives a new file; nothing is flushed yet.
// `temp` receives the temporary file's name (a fresh one: another save's
// temporary file is never reused).
void writeTemporary(const fs::path& file, const fs::path& target, fs::path& temp, std::string_view bytes,
                    FileAccess access) {
    if (const std::int64_t delay = writeDelayMicroseconds.load(std::memory_order_relaxed); delay > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
    const bool isPrivate = access == FileAccess::Private;
    int fd = -1;
    // O_EXCL fails with EEXIST on a name that is taken, so an existing file is never opened; a new
    // number is drawn, up to 101 tries.
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = temporaryFileOf(target);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, isPrivate ? 0600 : 0644);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) {
            const int err = errno;
            // Cleared so that no caller unlinks a name this call did not create.
            temp.clear();
            throw errorOf(file, "cannot write the file", err);
        }
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // Closes and removes the copy before throwing, so a failed write leaves no temporary file.
    auto fail = [&](const char* what, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw errorOf(file, what, err);
    };
    struct stat old {};
    // Only an existing regular target passes on its mode; otherwise the copy keeps the mode given
    // to open, less the umask.
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // The owner first: changing it may clear the set-id bits the mode sets.
        // Only a privileged process may give the file away; a group it belongs to is kept.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        // 07777 keeps the permission, set-id and sticky bits; Private keeps only the owner's, so
        // 0644 becomes 0600.
        mode_t mode = old.st_mode & 07777;
        if (isPrivate) mode &= 07700;
        if (::fchmod(fd, mode) != 0) fail("cannot set the mode of the file", errno);
    }
    const WriteFault* writeFault = faultFor(file, WriteFault::Stage::Write);
    // A Write fault cuts the write at afterBytes and then fails below with its error, even when
    // every byte was written.
    if (writeFault != nullptr && writeFault->afterBytes < left) left = writeFault->afterBytes;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            // Interrupted writes are retried; short writes loop until every byte is out.
            if (errno == EINTR) continue;
            fail("cannot write the file", errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (writeFault != nullptr) fail("cannot write the file", writeFault->error);
    // close can report a deferred write error, so its failure also removes the copy.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throw errorOf(file, "cannot close the file", err);
    }
}

// Flushes one file's data to the disk.
int flushFile(const fs::path& temp) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

// Flushes the file system holding `folder` (every temporary copy in it).
int flushFileSystem(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // syncfs flushes every file of the file system that holds folder, one call for several copies.
    int err = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

}  // namespace

fs::path resolveSaveTarget(const fs::path& file) {
    fs::path target = file;
    // Up to kMaxLinks + 1 links are followed; a loop uses them all up and raises ELOOP.
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(target, ec);
        // A path that cannot be examined, such as a missing one, or any non-link ends the chain
        // there.
        if (ec || !fs::is_symlink(status)) return target;
        fs::path next = fs::read_symlink(target, ec);
        if (ec) throw errorOf(file, "cannot read the symbolic link", ec.value());
        // A relative link is taken from the link's own folder: a/b pointing to c gives a/c.
        target = next.is_absolute() ? next : folderOf(target) / next;
    }
    throw errorOf(file, "cannot follow the symbolic link", ELOOP);
}

// Copies never committed are removed; a failed entry has no copy to remove.
AtomicFileBatch::~AtomicFileBatch() {
    for (const Pending& p : pending_)
        if (!p.failure) ::unlink(p.temp.c_str());
}

void AtomicFileBatch::add(const fs::path& file, std::string_view bytes, FileAccess access) {
    // The same file added again: the later contents win.
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->file != file) continue;
        // The earlier copy is removed so that it does not stay behind in the folder.
        if (!it->failure) ::unlink(it->temp.c_str());
        pending_.erase(it);
        break;
    }
    // The failure is stored rather than thrown, so the other files of the batch still go ahead.
    Pending p{file, file, {}, std::nullopt};
    try {
        p.target = resolveSaveTarget(file);
        writeTemporary(file, p.target, p.temp, bytes, access);
    } catch (const FileError& e) {
        p.temp.clear();
        p.failure = e;
    }
    pending_.push_back(std::move(p));
}

std::vector<fs::path> AtomicFileBatch::commit(std::vector<FileError>& failures) {
    // Moving the entries out empties the batch first, so neither the destructor nor a later commit
    // touches these copies again.
    std::vector<Pending> pending = std::move(pending_);
    pending_.clear();
    // Removes the copy and records the error; the file keeps its old contents.
    auto drop = [](Pending& p, FileError error) {
        ::unlink(p.temp.c_str());
        p.failure = std::move(error);
    };
    // One flush for all: a single file is flushed alone, more files by one
    // syncfs per file system (the kernel writes them out together).
    std::vector<Pending*> live;
    for (Pending& p : pending)
        if (!p.failure) live.push_back(&p);
    // A single live copy is flushed alone with fsync.
    if (live.size() == 1) {
        if (int err = flushFile(live.front()->temp)) drop(*live.front(), errorOf(live.front()->file, "cannot flush the file", err));
    } else if (!live.empty()) {
        // Each file system is flushed once and its result kept by device: three copies on two
        // disks make two syncfs calls, and a failed flush drops every copy on that disk.
        std::vector<std::pair<dev_t, int>> devices;  // file system and its flush result
        for (Pending* p : live) {
            struct stat info {};
            // The copy lives in the target's folder, since temporaryFileOf was given the target.
            const fs::path folder = folderOf(p->target);
            if (::stat(folder.c_str(), &info) != 0) {
                drop(*p, errorOf(p->file, "cannot flush the file", errno));
                continue;
            }
            auto it = std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d.first == info.st_dev; });
            if (it == devices.end()) it = devices.insert(devices.end(), {info.st_dev, flushFileSystem(folder)});
            if (it->second != 0) drop(*p, errorOf(p->file, "cannot flush the file", it->second));
        }
    }
    std::vector<fs::path> replaced;
    std::vector<fs::path> folders;
    for (Pending& p : pending) {
        if (!p.failure) {
            // Injected Flush and Rename faults take effect here, after the real flush and before
            // the rename.
            if (const WriteFault* flushFault = faultFor(p.file, WriteFault::Stage::Flush)) {
                drop(p, errorOf(p.file, "cannot flush the file", flushFault->error));
            } else if (const WriteFault* renameFault = faultFor(p.file, WriteFault::Stage::Rename)) {
                drop(p, errorOf(p.file, "cannot replace the file", renameFault->error));
            } else if (std::rename(p.temp.c_str(), p.target.c_str()) != 0) {
                drop(p, errorOf(p.file, "cannot replace the file", errno));
            }
        }
        // Failures from add and from this pass are reported together, in the order the files were
        // added.
        if (p.failure) {
            failures.push_back(std::move(*p.failure));
            continue;
        }
        replaced.push_back(p.file);
        fs::path folder = folderOf(p.target);
        // Each folder is flushed only once, however many files it holds.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
    // A rename is only durable once its folder reaches the disk. Some file
    // systems cannot flush a folder; the files are in place either way.
    for (const fs::path& folder : folders) {
        int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            ::fsync(folderFd);
            ::close(folderFd);
        }
    }
    return replaced;
}

void writeFileAtomic(const fs::path& file, std::string_view bytes, FileAccess access) {
    AtomicFileBatch batch;
    batch.add(file, bytes, access);
    std::vector<FileError> failures;
    batch.commit(failures);
    // A batch of one file has at most one failure.
    if (!failures.empty()) throw failures.front();
}

void writeFileAtomic(const fs::path& file, const std::vector<std::uint8_t>& bytes, FileAccess access) {
    // The bytes are viewed as characters, not copied.
    writeFileAtomic(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), access);
}

std::size_t removeStaleTemporaryFiles(const fs::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A folder that cannot be listed gives 0, not an error.
    if (ec) return 0;
    for (const auto& entry : it) {
        std::error_code typeError;
        // An entry whose type cannot be read is skipped rather than ending the scan.
        if (!entry.is_regular_file(typeError) || !isTemporaryName(entry.path().filename().string())) continue;
        std::error_code removeError;
        if (fs::remove(entry.path(), removeError)) ++removed;
    }
    return removed;
}

FolderLock::FolderLock(const fs::path& folder, std::string_view lockFileName) {
    const fs::path file = folder / std::string(lockFileName);
    // O_NOFOLLOW refuses a lock file that is a symbolic link.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        problem_ = std::string("cannot open ") + displayPath(file) + ": " + std::strerror(errno);
        return;
    }
    int result;
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting; only
    // an interrupted call is retried.
    do {
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        state_ = State::Locked;
        // The holder's process number, for a person who looks at the file.
        const std::string pid = std::to_string(::getpid()) + "\n";
        // Truncating first keeps a shorter process number from leaving digits of an earlier one; a
        // failed write is ignored.
        if (::ftruncate(fd_, 0) == 0) {
            [[maybe_unused]] const auto written = ::pwrite(fd_, pid.data(), pid.size(), 0);
        }
        return;
    }
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    // Any other error leaves the state Unavailable, with problem_ giving the reason.
    if (err == EWOULDBLOCK) {
        state_ = State::InUse;
    } else {
        problem_ = std::string("cannot lock ") + displayPath(file) + ": " + std::strerror(err);
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

fs::path setAsideDamagedFile(const fs::path& file) {
    // For example save.dat becomes save.dat.damaged, or save.dat.damaged-2 when that name is
    // taken.
    for (int n = 1;; ++n) {
        fs::path target = file;
        target += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
        std::error_code ec;
        // A name whose existence cannot be checked raises rather than being taken as free.
        if (fs::exists(target, ec) || ec) {
            if (ec) throw FileError(displayPath(target), "cannot look for the file: " + ec.message());
            continue;
        }
        fs::rename(file, target, ec);
        if (ec) throw FileError(displayPath(file), "is damaged and cannot be set aside: " + ec.message());
        return target;
    }
}

void removeFileIfExists(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    // A missing file is not reported, as this function promises.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw FileError(displayPath(file), "cannot delete the file: " + ec.message());
    }
}

}  // namespace zentyr
