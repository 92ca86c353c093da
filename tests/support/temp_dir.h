#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>
#include <cstdint>

namespace zentyr::test {

// A fresh folder under the system temporary directory, removed with everything
// in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

    // Writes bytes to a file below the folder, creating parent folders.
    void write(std::string_view relative, std::string_view bytes) const;
    void write(std::string_view relative, const std::vector<std::uint8_t>& bytes) const;
    std::string read(std::string_view relative) const;
    bool exists(std::string_view relative) const;

private:
    std::filesystem::path path_;
};

}  // namespace zentyr::test
