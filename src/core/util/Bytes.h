#pragma once

// Little-endian binary reading and writing for the data files. The reader
// never reads past its buffer: every shortfall or out-of-range value raises a
// FileError naming the file and the byte offset.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentyr {

using GroupIds = std::array<std::uint32_t, 5>;

// A skill reference as stored: skill index (-1 for none) and required level.
struct RawSkillRef {
    std::int32_t index = -1;
    std::int32_t level = 0;
};

class ByteReader {
public:
    ByteReader(std::span<const std::uint8_t> data, std::string fileName);

    std::size_t offset() const noexcept { return pos_; }
    std::size_t size() const noexcept { return data_.size(); }
    std::size_t remaining() const noexcept { return data_.size() - pos_; }
    bool atEnd() const noexcept { return pos_ == data_.size(); }
    const std::string& fileName() const noexcept { return file_; }

    std::int32_t i32();
    std::uint32_t u32();
    std::uint16_t u16();
    std::uint8_t u8();
    float f32();
    // Length byte and that many bytes; a length above maxLength is an error.
    std::string shortText(std::size_t maxLength = 255, std::string_view field = "name");
    // uint32 length and that many bytes; the length must fit in what is left.
    std::string longText(std::string_view field = "text");
    GroupIds groupIds();
    RawSkillRef skillRef();
    void bytes(void* destination, std::size_t count);
    void skip(std::size_t count);

    // A record count: negative counts, and counts whose records (each at least
    // minRecordSize bytes) cannot fit in what is left, are errors.
    std::uint32_t count(std::int64_t stored, std::size_t minRecordSize, std::string_view what);

    [[noreturn]] void fail(const std::string& what) const;
    [[noreturn]] void failAt(std::size_t offset, const std::string& what) const;

private:
    void need(std::size_t count, std::string_view what);

    std::span<const std::uint8_t> data_;
    std::string file_;
    std::size_t pos_ = 0;
};

class ByteWriter {
public:
    void i32(std::int32_t v);
    void u32(std::uint32_t v);
    void u16(std::uint16_t v);
    void u8(std::uint8_t v);
    void f32(float v);
    // Throws std::length_error when the text is longer than maxLength (at most 255).
    void shortText(std::string_view text, std::size_t maxLength = 255);
    void longText(std::string_view text);
    void groupIds(const GroupIds& ids);
    void skillRef(RawSkillRef ref);
    void bytes(const void* source, std::size_t count);

    const std::vector<std::uint8_t>& data() const noexcept { return data_; }
    std::vector<std::uint8_t> take() noexcept { return std::move(data_); }
    std::size_t size() const noexcept { return data_.size(); }

private:
    std::vector<std::uint8_t> data_;
};

}  // namespace zentyr
