#pragma once

#include <cstddef>
#include <cstdint>

namespace Zarvel::Core::detail {

// Builds text in a caller's buffer without allocating, so a signal handler may use it. With a
// file descriptor a full buffer is written out and reused; without one, text beyond the buffer
// is dropped.
class TextSink {
public:
    TextSink(char* buffer, std::size_t capacity, int fd = -1) : buffer_(buffer), capacity_(capacity), fd_(fd) {}
    ~TextSink() { Flush(); }
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    TextSink& Put(const char* text);
    TextSink& Put(const char* text, std::size_t length);
    TextSink& Put(char c) { return Put(&c, 1); }
    // Lower-case hexadecimal without prefix or padding.
    TextSink& Hex(std::uint64_t value);
    TextSink& Dec(std::int64_t value);

    // Writes the buffer out when there is a file descriptor.
    void Flush();
    const char* data() const { return buffer_; }
    std::size_t size() const { return length_; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
    int fd_;
};

// Writes the whole of `length` bytes, retrying short writes and interruptions.
void WriteAll(int fd, const char* data, std::size_t length);

}  // namespace Zarvel::Core::detail
