#pragma once

// Helpers shared by the fuzz targets: views of the input, splitting one input
// into two files, a scratch file for loaders that only take a path, and a
// prompter that answers nothing.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/util/Prompter.h"

namespace zentyr::fuzz {

inline std::span<const std::uint8_t> bytesOf(const std::uint8_t* data, std::size_t size) { return {data, size}; }

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Two files from one input: a 2-byte little-endian length of the first part,
// the first part, then the second part (a short input gives an empty second
// part).
inline std::pair<std::span<const std::uint8_t>, std::span<const std::uint8_t>> splitTwo(const std::uint8_t* data,
                                                                                         std::size_t size) {
    if (size < 2) return {{data, size}, {}};
    std::size_t first = static_cast<std::size_t>(data[0]) | (static_cast<std::size_t>(data[1]) << 8);
    data += 2;
    size -= 2;
    if (first > size) first = size;
    return {{data, first}, {data + first, size - first}};
}

// A loader that accepted `input` must have a writer that gives the same bytes
// back; a difference stops the run (printed in hex for the report).
inline void expectSameBytes(std::span<const std::uint8_t> input, std::span<const std::uint8_t> written,
                            const char* what) {
    if (input.size() == written.size() && std::equal(input.begin(), input.end(), written.begin())) return;
    std::size_t at = 0;
    while (at < input.size() && at < written.size() && input[at] == written[at]) ++at;
    std::fprintf(stderr, "%s: written back differs at byte %zu (read %zu bytes, wrote %zu)\n", what, at,
                 input.size(), written.size());
    std::abort();
}

inline std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A text written from what was read must read back to the same thing.
inline void expectRereads(bool same, const char* what) {
    if (same) return;
    std::fprintf(stderr, "%s: the written text reads back differently\n", what);
    std::abort();
}

// A file under the temporary folder, unique to the process and removed at exit.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() / ("zentyr-fuzz-" + std::to_string(::getpid()))),
          path_(dir_ / name) {
        std::filesystem::create_directories(dir_);
    }
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& dir() const { return dir_; }
    void write(std::string_view bytes) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path dir_;
    std::filesystem::path path_;
};

class SilentPrompter : public Prompter {
public:
    void showMessage(const std::string&) override {}
    bool askYesNo(const std::string&) override { return true; }
};

}  // namespace zentyr::fuzz
