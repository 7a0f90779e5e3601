#pragma once

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Zarvel {

// A file-system path held as UTF-8 text. No operation throws: a failure gives false, 0 or an
// empty path. Copying and renaming never replace an existing destination.
class ioPath {
public:
    ioPath() = default;
    ioPath(const char* utf8);         // NOLINT: implicit on purpose, paths are written as text
    ioPath(const std::string& utf8);  // NOLINT
    explicit ioPath(boost::filesystem::path path);

    ioPath(const ioPath&) = default;
    ioPath(ioPath&&) noexcept = default;
    ioPath& operator=(const ioPath&) = default;
    ioPath& operator=(ioPath&&) noexcept = default;
    ioPath& operator=(const char* utf8);
    ioPath& operator=(const std::string& utf8);
    ~ioPath() = default;

    // Joins with the directory separator between the two.
    ioPath operator/(const ioPath& other) const;
    // Appends the other's text, without a separator.
    ioPath operator+(const ioPath& other) const;
    // Element-wise equality ("a//b" equals "a/b").
    bool operator==(const ioPath& other) const;
    bool operator!=(const ioPath& other) const { return !(*this == other); }
    // Ordering, so paths can key a map.
    bool operator<(const ioPath& other) const;

    std::string utf8string() const;
    std::wstring platformString() const;
    const boost::filesystem::path& boostPath() const { return path_; }

    ioPath filename() const;
    ioPath parent_path() const;
    ioPath stem() const;
    ioPath extension() const;
    bool empty() const;

    bool exists() const;
    // Size in bytes of a regular file; 0 for anything else.
    std::uint64_t file_size() const;
    // Last write time in seconds since the epoch of a regular file; 0 for anything else.
    std::int64_t last_write_time() const;
    // Removes a file or an empty folder; false when nothing was removed.
    bool remove() const;
    // Copies a regular file to a destination that does not exist yet.
    bool copy_file(const ioPath& destination) const;
    // Renames to a destination that does not exist yet.
    bool rename(const ioPath& destination) const;
    // The absolute form without "..", "." or symbolic links; empty when the path does not exist.
    ioPath canonical_path() const;

    // True only when a folder was made.
    static bool create_directories(const ioPath& path);
    static ioPath temp_directory_path();

    // The folder's entries, not recursive; an empty iteration when it cannot be read.
    boost::filesystem::directory_iterator iterator() const;

private:
    boost::filesystem::path path_;
};

// Writes the plain text of the path, without quotes.
std::ostream& operator<<(std::ostream& stream, const ioPath& path);

}  // namespace Zarvel
