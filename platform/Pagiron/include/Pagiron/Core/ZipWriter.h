#pragma once

#include <QDateTime>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Zarvel::PDF::Core {

// A ZIP archive written in one pass, entry by entry, each stored or deflated as it comes and all
// dated with the time given (EPUB packages, and the test documents made of hostile archives).
// An entry's bytes may come a chunk at a time, so one far larger than memory can be written:
// only its compressed form is held until it is written. Names are UTF-8; no ZIP64, so the
// archive stays below 4 GiB.
class ZipWriter {
public:
    explicit ZipWriter(const std::string& path, const QDateTime& when = QDateTime::currentDateTime());
    // Closes the archive when Close has not.
    ~ZipWriter();

    // `next` gives the entry's next chunk; an empty chunk ends the entry. False once anything
    // could not be written.
    bool Add(const std::string& name, const std::function<std::string()>& next, bool compress = true);
    bool Add(const std::string& name, const std::string& data, bool compress = true);

    // Writes the central directory; false when the archive is not whole.
    bool Close();

    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

private:
    struct Entry {
        std::string name;
        uint32_t crc;
        uint32_t compressedSize;
        uint32_t size;
        uint32_t offset;
        bool deflated;
    };
    void Common(std::string& to, const Entry& entry) const;
    void Write(const std::string& bytes);

    std::ofstream out_;
    uint64_t written_ = 0;
    uint16_t dosTime_ = 0;
    uint16_t dosDate_ = 0;
    std::vector<Entry> entries_;
    bool closed_ = false;
    bool failed_ = false;
};

}  // namespace Zarvel::PDF::Core
