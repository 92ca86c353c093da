#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace zentyr {

// A file that could not be read, parsed or written. The message always names
// the file; `detail` says where and what (a byte offset for binary files, a
// line number for text files).
class FileError : public std::runtime_error {
public:
    FileError(std::string file, std::string detail);

    const std::string& file() const noexcept { return file_; }
    const std::string& detail() const noexcept { return detail_; }

    // "<file>: byte offset <offset>: <what>"
    static FileError atOffset(const std::string& file, std::size_t offset, const std::string& what);
    // "<file>: line <line>: <what>"
    static FileError atLine(const std::string& file, std::size_t line, const std::string& what);

private:
    std::string file_;
    std::string detail_;
};

}  // namespace zentyr
