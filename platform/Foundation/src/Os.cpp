/*
 * Reads facts about processes and the machine from the text files and links Linux provides. The
 * file getters share one lookup that scans line by line for a trimmed key. A file that cannot be
 * opened and a key that is not found look the same to callers: an empty string, or 0 for a size.
 */
#include <Foundation/Os.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

namespace Zarvel::Core::Os {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The text after the separator of the first line whose part before it, trimmed, is the key.
std::string findValue(const std::string& file, const std::string& key, char separator) {
    std::ifstream stream(file);
    std::string line;
    while (std::getline(stream, line)) {
        // Only the first separator splits the line, so later ones stay part of the value.
        const auto at = line.find(separator);
        if (at != std::string::npos && trimmed(line.substr(0, at)) == key) {
            return trimmed(line.substr(at + 1));
        }
    }
    return {};
}

}  // namespace

std::string GetProcessExecutable(std::uint64_t processId) {
    if (processId == 0) {
        return {};
    }
    const std::string link = "/proc/" + std::to_string(processId) + "/exe";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    // readlink adds no terminating null and cuts a long target without an error. A result that
    // fills the buffer therefore counts as a failure, and the string is built from the returned
    // length.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof target)) {
        return {};
    }
    return std::string(target, static_cast<size_t>(length));
}

std::uint64_t GetMemInfoBytes(const std::string& name, const std::string& file) {
    // strtoull stops at the first character that is no digit: "16384 kB" gives 16384, and so
    // 16777216 bytes.
    const std::string value = findValue(file, name, ':');
    // The kernel writes these sizes in kB of 1024 bytes.
    return std::strtoull(value.c_str(), nullptr, 10) * 1024;
}

std::string GetOsReleaseValue(const std::string& key, const std::string& file) {
    std::string value = findValue(file, key, '=');
    // Only a matching pair of quotes comes off; the size test keeps a lone quote from counting as
    // both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

std::string GetProcessorModelName(const std::string& file) { return findValue(file, "model name", ':'); }

}  // namespace Zarvel::Core::Os
