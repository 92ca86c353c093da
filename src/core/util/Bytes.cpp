/*
 * Reads and writes little-endian binary values. ByteReader walks a byte span with a position that
 * only moves forward, checks that the bytes a read needs are there before taking them, and throws
 * a FileError naming the file and a byte offset when they are missing or a stored length or count
 * is out of range. ByteWriter appends the same encodings to a growing vector, so what a writer
 * method writes, the matching reader method reads back.
 */
#include "core/util/Bytes.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "core/util/Error.h"

namespace zentyr {

ByteReader::ByteReader(std::span<const std::uint8_t> data, std::string fileName)
    : data_(data), file_(std::move(fileName)) {}

void ByteReader::fail(const std::string& what) const { failAt(pos_, what); }

void ByteReader::failAt(std::size_t offset, const std::string& what) const {
    throw FileError::atOffset(file_, offset, what);
}

// Compares against what is left rather than adding to pos_, so a huge count cannot wrap around and
// pass the check.
void ByteReader::need(std::size_t count, std::string_view what) {
    if (count > remaining()) {
        fail("unexpected end of file reading " + std::string(what) + " (" + std::to_string(count) +
             " bytes needed, " + std::to_string(remaining()) + " left)");
    }
}

std::uint32_t ByteReader::u32() {
    need(4, "a 32-bit value");
    const std::uint8_t* p = data_.data() + pos_;
    pos_ += 4;
    // Low byte first: the bytes 01 02 03 04 give 0x04030201.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::int32_t ByteReader::i32() { return static_cast<std::int32_t>(u32()); }

std::uint16_t ByteReader::u16() {
    need(2, "a 16-bit value");
    const std::uint8_t* p = data_.data() + pos_;
    pos_ += 2;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint8_t ByteReader::u8() {
    need(1, "a byte");
    return data_[pos_++];
}

float ByteReader::f32() { return std::bit_cast<float>(u32()); }

// The offset of the length byte is kept so that a too-long length is reported where it was stored,
// not after it.
std::string ByteReader::shortText(std::size_t maxLength, std::string_view field) {
    std::size_t start = pos_;
    std::size_t length = u8();
    if (length > maxLength) {
        failAt(start, std::string(field) + " is " + std::to_string(length) + " characters long, at most " +
                          std::to_string(maxLength) + " allowed");
    }
    need(length, field);
    std::string text(reinterpret_cast<const char*>(data_.data() + pos_), length);
    pos_ += length;
    return text;
}

std::string ByteReader::longText(std::string_view field) {
    std::size_t start = pos_;
    std::uint32_t length = u32();
    // A length larger than the rest of the file fails here, before a string of that size is
    // allocated.
    if (length > remaining()) {
        failAt(start, std::string(field) + " length " + std::to_string(length) + " exceeds the " +
                          std::to_string(remaining()) + " bytes left in the file");
    }
    std::string text(reinterpret_cast<const char*>(data_.data() + pos_), length);
    pos_ += length;
    return text;
}

GroupIds ByteReader::groupIds() {
    // Five 4-byte values are checked at once, so a short key fails at its first byte rather than
    // partway through.
    need(20, "a group key");
    GroupIds ids{};
    for (auto& id : ids) id = u32();
    return ids;
}

RawSkillRef ByteReader::skillRef() {
    need(8, "a skill reference");
    RawSkillRef ref;
    ref.index = i32();
    ref.level = i32();
    return ref;
}

void ByteReader::bytes(void* destination, std::size_t count) {
    need(count, "raw bytes");
    // A zero-count read never touches destination, which may then be null.
    if (count) std::memcpy(destination, data_.data() + pos_, count);
    pos_ += count;
}

void ByteReader::skip(std::size_t count) {
    need(count, "raw bytes");
    pos_ += count;
}

// Expects the count to have just been read as a 4-byte value, since errors point at pos_ - 4.
// Example: stored 100 with minRecordSize 12 needs 1200 bytes, so with 1000 left it fails; a
// minRecordSize of 0 counts as 1 byte per record.
std::uint32_t ByteReader::count(std::int64_t stored, std::size_t minRecordSize, std::string_view what) {
    if (stored < 0) {
        failAt(pos_ - 4, std::string(what) + " count " + std::to_string(stored) + " is negative");
    }
    std::uint64_t needed = static_cast<std::uint64_t>(stored) * (minRecordSize ? minRecordSize : 1);
    if (needed > remaining() || stored > 0x7FFFFFFF) {
        failAt(pos_ - 4, std::string(what) + " count " + std::to_string(stored) + " cannot fit in the " +
                             std::to_string(remaining()) + " bytes left in the file");
    }
    return static_cast<std::uint32_t>(stored);
}

void ByteWriter::u32(std::uint32_t v) {
    data_.push_back(static_cast<std::uint8_t>(v));
    data_.push_back(static_cast<std::uint8_t>(v >> 8));
    data_.push_back(static_cast<std::uint8_t>(v >> 16));
    data_.push_back(static_cast<std::uint8_t>(v >> 24));
}

void ByteWriter::i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }

void ByteWriter::u16(std::uint16_t v) {
    data_.push_back(static_cast<std::uint8_t>(v));
    data_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u8(std::uint8_t v) { data_.push_back(v); }

void ByteWriter::f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }

void ByteWriter::shortText(std::string_view text, std::size_t maxLength) {
    // The length is written as a single byte, so no larger limit can be honoured.
    if (maxLength > 255) maxLength = 255;
    if (text.size() > maxLength) {
        throw std::length_error("\"" + std::string(text) + "\" is longer than " + std::to_string(maxLength) +
                                " characters");
    }
    u8(static_cast<std::uint8_t>(text.size()));
    bytes(text.data(), text.size());
}

void ByteWriter::longText(std::string_view text) {
    // size_t can be wider than 32 bits, but the length is stored in four bytes.
    if (text.size() > 0xFFFFFFFFu) throw std::length_error("text too long");
    u32(static_cast<std::uint32_t>(text.size()));
    bytes(text.data(), text.size());
}

void ByteWriter::groupIds(const GroupIds& ids) {
    for (auto id : ids) u32(id);
}

void ByteWriter::skillRef(RawSkillRef ref) {
    i32(ref.index);
    i32(ref.level);
}

void ByteWriter::bytes(const void* source, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(source);
    data_.insert(data_.end(), p, p + count);
}

}  // namespace zentyr
