#pragma once

// File access with the error rules of the program: every failure is a
// FileError naming the file, and every save replaces the file atomically.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zentyr {

// Reads the whole file. Files above maxBytes are refused.
std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& file,
                                        std::uintmax_t maxBytes = 512u * 1024u * 1024u);
std::string readFileText(const std::filesystem::path& file, std::uintmax_t maxBytes = 512u * 1024u * 1024u);

// Writes to a temporary file in the same folder, flushes it to disk and renames
// it over `file`. A failure leaves the old file whole and raises FileError.
void writeFileAtomic(const std::filesystem::path& file, std::string_view bytes);
void writeFileAtomic(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// Removes a file; a missing file is no error.
void removeFileIfExists(const std::filesystem::path& file);

// The path as 8-bit text for messages.
std::string displayPath(const std::filesystem::path& file);

}  // namespace zentyr
