/*
 * Builds text and numbers in a fixed buffer without allocating. All output passes through the
 * counted Put, which settles what a full buffer means: with a descriptor it is flushed through
 * WriteAll and filled again, without one the rest is dropped.
 */
#include "TextSink.h"

#include <cerrno>
#include <unistd.h>

namespace Zarvel::Core::detail {

TextSink& TextSink::Put(const char* text) {
    std::size_t length = 0;
    // A null pointer counts as empty text.
    while (text && text[length] != '\0') {
        ++length;
    }
    return Put(text, length);
}

TextSink& TextSink::Put(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (length_ == capacity_) {
            if (fd_ < 0) {
                return *this;
            }
            Flush();
        }
        buffer_[length_++] = text[i];
    }
    return *this;
}

TextSink& TextSink::Hex(std::uint64_t value) {
    char digits[16];
    std::size_t count = 0;
    // The digits come out lowest first and are written backwards below. The loop runs at least
    // once, so zero gives "0"; sixteen digits hold any 64-bit value.
    do {
        digits[count++] = "0123456789abcdef"[value % 16];
        value /= 16;
    } while (value != 0);
    while (count > 0) {
        Put(digits[--count]);
    }
    return *this;
}

TextSink& TextSink::Dec(std::int64_t value) {
    if (value < 0) {
        Put('-');
    }
    // Works on the magnitude as unsigned, so the smallest value is written too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) {
        Put(digits[--count]);
    }
    return *this;
}

void TextSink::Flush() {
    if (fd_ >= 0 && length_ > 0) {
        WriteAll(fd_, buffer_, length_);
        length_ = 0;
    }
}

void WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Any other error, or a write that takes nothing, ends the attempt with the rest
        // unwritten, so the loop cannot spin.
        if (written <= 0) {
            return;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

}  // namespace Zarvel::Core::detail
