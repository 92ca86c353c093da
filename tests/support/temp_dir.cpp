/*
 * Creates a fresh, uniquely named folder under the system temporary directory and deletes it, with
 * everything in it, when the object is destroyed. Writes, reads and existence checks all take
 * paths relative to that folder, so they rely on the constructor having set path_.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace zentyr::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // The counter is shared by every TempDir in the process, so folders made in one run get
    // different names even when the random part repeats; the process id keeps test processes
    // running side by side apart.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() /
            ("zentyr-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
             std::to_string(rd() % 100000));
        std::error_code ec;
        // When the folder already exists, create_directory returns false, so a name clash just
        // moves on to the next attempt; after 100 failed attempts the constructor throws.
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ec);
}

void TempDir::write(std::string_view relative, std::string_view bytes) const {
    fs::path file = path_ / relative;
    // Parent folders are created first, so a path such as "sub/a.txt" works in an empty folder.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checking the stream after the write catches both a failed open and a failed write.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void TempDir::write(std::string_view relative, const std::vector<std::uint8_t>& bytes) const {
    write(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string TempDir::read(std::string_view relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + (path_ / relative).string());
    // The file is read in binary mode, so the bytes come back exactly as written.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TempDir::exists(std::string_view relative) const { return fs::exists(path_ / relative); }

}  // namespace zentyr::test
