// Helpers of the fuzz targets: a private root folder for the files a target
// writes and reads back, a reader that cuts the input into parts, and the
// text helpers of the targets that take their input as sentences.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Makes (once per process) a temporary root folder, on tmpfs where there is
// one so that the flushes of the settings copies cost nothing, with the log
// and cfg/ in it; the platform root points at it and its home/root is the
// working directory. Removed at exit, or by a later fuzz process when this
// one ended without its exit handlers. Call at the start of every input: it
// also keeps the log short.
void BeginInput();
// Absolute path of a file below home/root (relative) or below the root (absolute).
std::string Path(const char* p);
// Writes a whole file (relative to home/root, or absolute below the root).
void WriteFile(const char* p, const void* data, size_t size);
// Removes a file when present.
void RemoveFile(const char* p);

// The input as text lines: cut at each '\n', which is dropped; a last piece
// without one is a line too.
std::vector<std::string> Lines(const uint8_t* data, size_t size);
// Writes the NMEA checksum (the XOR of the characters between the '$' and the
// first '*', as two upper-case hex digits) over the two characters after that
// '*', so that mutated sentences get past the check to the parsers. Lines that
// do not start with '$' or have no room after the '*' stay as they are.
void FixNmeaChecksum(std::string& line);

// Takes the input apart front to back; past its end every read gives zeros
// and empty parts.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t Le16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    uint32_t Le32() { return Le16() | (static_cast<uint32_t>(Le16()) << 16); }
    // The next n bytes (fewer at the end).
    const uint8_t* Take(size_t n, size_t* got) {
        const uint8_t* p = data_ + pos_;
        *got = n < size_ - pos_ ? n : size_ - pos_;
        pos_ += *got;
        return p;
    }
    const uint8_t* Rest(size_t* got) { return Take(size_ - pos_, got); }
    bool Empty() const { return pos_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace fuzz
