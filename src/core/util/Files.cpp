#include "core/util/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "core/util/Error.h"

namespace zentyr {

namespace fs = std::filesystem;

std::string displayPath(const fs::path& file) { return file.string(); }

std::vector<std::uint8_t> readFileBytes(const fs::path& file, std::uintmax_t maxBytes) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) throw FileError(displayPath(file), std::string("cannot open the file: ") + std::strerror(errno));
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    while (true) {
        std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        if (n == 0) break;
        if (data.size() + n > maxBytes) {
            std::fclose(f);
            throw FileError(displayPath(file), "the file is larger than " + std::to_string(maxBytes) + " bytes");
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
    fs::path temp = folder / ("." + file.filename().string() + ".tmp" + std::to_string(rd() % 1000000));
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
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write the file");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) fail("cannot flush the file");
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throw FileError(displayPath(file), std::string("cannot close the file: ") + std::strerror(err));
    }
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throw FileError(displayPath(file), std::string("cannot replace the file: ") + std::strerror(err));
    }
}

void writeFileAtomic(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    writeFileAtomic(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void removeFileIfExists(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw FileError(displayPath(file), "cannot delete the file: " + ec.message());
    }
}

}  // namespace zentyr
