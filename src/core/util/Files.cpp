#include "core/util/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "core/util/Error.h"

namespace zentyr {

namespace fs = std::filesystem;

std::string displayPath(const fs::path& file) { return file.string(); }

namespace {

thread_local std::optional<WriteFault> injectedFault;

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
    if (name.size() < 1 + 1 + kMark.size() + kDigits || name.front() != '.') return false;
    const std::size_t digits = name.size() - kDigits;
    if (name.compare(digits - kMark.size(), kMark.size(), kMark) != 0) return false;
    for (std::size_t i = digits; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

}  // namespace

void SetWriteFault(std::optional<WriteFault> fault) { injectedFault = std::move(fault); }

std::vector<std::uint8_t> readFileBytes(const fs::path& file, std::uintmax_t maxBytes) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) throw FileError(displayPath(file), std::string("cannot open the file: ") + std::strerror(errno));
    struct stat info {};
    const bool known = ::fstat(::fileno(f), &info) == 0;
    // fopen opens a folder for reading on Linux; its first read fails with EISDIR.
    if (known && S_ISDIR(info.st_mode)) {
        std::fclose(f);
        throw FileError(displayPath(file), "it is a folder, not a file");
    }
    if (known && S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        std::fclose(f);
        throw FileError(displayPath(file), tooLarge(maxBytes));
    }
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    while (true) {
        std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        if (n == 0) break;
        if (data.size() + n > maxBytes) {
            std::fclose(f);
            throw FileError(displayPath(file), tooLarge(maxBytes));
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) throw FileError(displayPath(file), "read error");
    return data;
}

std::string readFileText(const fs::path& file, std::uintmax_t maxBytes) {
    auto bytes = readFileBytes(file, maxBytes);
    return std::string(bytes.begin(), bytes.end());
}

void writeFileAtomic(const fs::path& file, std::string_view bytes) {
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    std::random_device rd;
    std::string number = std::to_string(rd() % 1000000);
    number.insert(0, 6 - number.size(), '0');
    fs::path temp = folder / ("." + file.filename().string() + ".tmp" + number);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw FileError(displayPath(file), std::string("cannot write the file: ") + std::strerror(errno));
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    auto fail = [&](const char* what) {
        int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        throw FileError(displayPath(file), std::string(what) + ": " + std::strerror(err));
    };
    const WriteFault* writeFault = faultFor(file, WriteFault::Stage::Write);
    if (writeFault != nullptr && writeFault->afterBytes < left) left = writeFault->afterBytes;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write the file");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (writeFault != nullptr) {
        errno = writeFault->error;
        fail("cannot write the file");
    }
    if (const WriteFault* flushFault = faultFor(file, WriteFault::Stage::Flush)) {
        errno = flushFault->error;
        fail("cannot flush the file");
    }
    if (::fsync(fd) != 0) fail("cannot flush the file");
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throw FileError(displayPath(file), std::string("cannot close the file: ") + std::strerror(err));
    }
    const WriteFault* renameFault = faultFor(file, WriteFault::Stage::Rename);
    if (renameFault != nullptr || std::rename(temp.c_str(), file.c_str()) != 0) {
        int err = renameFault != nullptr ? renameFault->error : errno;
        ::unlink(temp.c_str());
        throw FileError(displayPath(file), std::string("cannot replace the file: ") + std::strerror(err));
    }
    // The rename is only durable once the folder itself reaches the disk.
    // Some file systems cannot flush a folder; the file is in place either way.
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

void writeFileAtomic(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    writeFileAtomic(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::size_t removeStaleTemporaryFiles(const fs::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return 0;
    for (const auto& entry : it) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError) || !isTemporaryName(entry.path().filename().string())) continue;
        std::error_code removeError;
        if (fs::remove(entry.path(), removeError)) ++removed;
    }
    return removed;
}

void removeFileIfExists(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw FileError(displayPath(file), "cannot delete the file: " + ec.message());
    }
}

}  // namespace zentyr
