/*
 * Parses, holds and prints version numbers of up to kNumbers parts. A negative part ends the
 * printed text, and reading a part outside the range gives -1.
 */
#include <Foundation/Version.h>

#include <charconv>

namespace Zarvel::Core {

namespace {

bool parseNumber(const std::string& text, int& value) {
    // from_chars would accept a leading minus, so anything but digits is refused first. A number
    // too large for int comes back as an error and is refused below.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

Version::Version(int major, int minor, int build, int revision)
    : numbers_{major, minor, build, revision} {}

int Version::Get(int index) const {
    return index >= 0 && index < kNumbers ? numbers_[static_cast<size_t>(index)] : -1;
}

void Version::Set(int index, int value) {
    if (index >= 0 && index < kNumbers) {
        numbers_[static_cast<size_t>(index)] = value;
    }
}

std::string Version::ToString() const {
    std::string text;
    // The parts 1, 2, -1, 5 print as "1.2".
    for (int number : numbers_) {
        if (number < 0) {
            break;
        }
        if (!text.empty()) {
            text += '.';
        }
        text += std::to_string(number);
    }
    return text;
}

Version VersionFromString(const std::string& text, const std::string& separators) {
    Version version;
    size_t start = 0;
    // Parsing keeps the parts before the first bad one: with "." as separator, "1.2-beta" sets
    // only 1, as "2-beta" is no number. After the last part start lies past the end, which stops
    // the loop: "1.2" ends with start at 4 and size 3.
    for (int index = 0; index < Version::kNumbers && start <= text.size(); ++index) {
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        int number = 0;
        if (!parseNumber(text.substr(start, end - start), number)) {
            break;
        }
        version.Set(index, number);
        start = end + 1;
    }
    return version;
}

}  // namespace Zarvel::Core
