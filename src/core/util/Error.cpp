#include "core/util/Error.h"

namespace zentyr {

FileError::FileError(std::string file, std::string detail)
    : std::runtime_error(file + ": " + detail), file_(std::move(file)), detail_(std::move(detail)) {}

FileError FileError::atOffset(const std::string& file, std::size_t offset, const std::string& what) {
    return FileError(file, "byte offset " + std::to_string(offset) + ": " + what);
}

FileError FileError::atLine(const std::string& file, std::size_t line, const std::string& what) {
    // Line 0: the text ended before its first line (an empty file).
    if (line == 0) return FileError(file, what);
    return FileError(file, "line " + std::to_string(line) + ": " + what);
}

}  // namespace zentyr
