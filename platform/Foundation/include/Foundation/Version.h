#pragma once

#include <array>
#include <string>

namespace Zarvel::Core {

// A version of up to four numbers; a missing number is -1.
class Version {
public:
    static constexpr int kNumbers = 4;

    Version() = default;
    explicit Version(int major, int minor = -1, int build = -1, int revision = -1);

    // The number at index 0..3; -1 when missing or out of range.
    int Get(int index) const;
    // Ignored for an index out of range.
    void Set(int index, int value);
    int Major() const { return Get(0); }
    int Minor() const { return Get(1); }

    // The numbers up to the first missing one, joined by "." ("22.1.0"); empty when none is set.
    std::string ToString() const;

    // Number by number; a missing number sorts before any present one (7.1 < 7.1.0).
    bool operator==(const Version& other) const { return numbers_ == other.numbers_; }
    bool operator!=(const Version& other) const { return numbers_ != other.numbers_; }
    bool operator<(const Version& other) const { return numbers_ < other.numbers_; }
    bool operator>(const Version& other) const { return other < *this; }
    bool operator<=(const Version& other) const { return !(other < *this); }
    bool operator>=(const Version& other) const { return !(*this < other); }

private:
    std::array<int, kNumbers> numbers_{-1, -1, -1, -1};
};

// Splits the text at any of the separator characters; the first part that is not a decimal
// number ends the parse, so "22.x.1" gives 22 alone.
Version VersionFromString(const std::string& text, const std::string& separators = ".");

}  // namespace Zarvel::Core
