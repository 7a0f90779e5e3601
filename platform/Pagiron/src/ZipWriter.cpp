/*
 * Builds a zip archive front to back in one pass over an output stream. Each entry is gathered in
 * memory first, because its local header holds the checksum and sizes and precedes the data.
 * Closing then writes the central directory from the entries remembered along the way, and the end
 * record after it. A failure sticks: later entries are refused and closing reports false.
 */
#include <Pagiron/Core/ZipWriter.h>

#include <zlib.h>

#include <algorithm>

namespace Zarvel::PDF::Core {
namespace {

void Put16(std::string& to, uint16_t value) {
    to += char(value & 0xFF);
    to += char(value >> 8);
}

// Low half first, so the signature 0x04034b50 lands in the file as the bytes 50 4B 03 04, "PK" and
// two more.
void Put32(std::string& to, uint32_t value) {
    Put16(to, uint16_t(value & 0xFFFF));
    Put16(to, uint16_t(value >> 16));
}

constexpr uint64_t kZip32Limit = 0xFFFFFFFFu;

}  // namespace

ZipWriter::ZipWriter(const std::string& path, const QDateTime& when) : out_(path, std::ios::binary) {
    const QDateTime local = when.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // Seconds are kept in steps of two to fit five bits: 13:45:30 gives 13 << 11 | 45 << 5 | 15,
    // which is 28079.
    dosTime_ = uint16_t(time.hour() << 11 | time.minute() << 5 | time.second() / 2);
    dosDate_ = uint16_t(std::max(0, date.year() - 1980) << 9 | date.month() << 5 | date.day());
    failed_ = !out_;
}

ZipWriter::~ZipWriter() {
    if (!closed_)
        Close();
}

bool ZipWriter::Add(const std::string& name, const std::string& data, bool compress) {
    bool given = false;
    // The data goes out as one chunk and the next call returns the empty one that ends the entry.
    return Add(
        name,
        [&]() {
            const bool first = !given;
            given = true;
            return first ? data : std::string();
        },
        compress);
}

// Calls `next` until it returns an empty chunk, so a producer must not return one before its end.
bool ZipWriter::Add(const std::string& name, const std::function<std::string()>& next, bool compress) {
    if (failed_ || closed_)
        return false;
    std::string stored;
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t size = 0;
    z_stream stream{};
    // Negative window bits give raw deflate without zlib's header and trailer, as zip entries
    // need.
    if (compress && deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        failed_ = true;
        return false;
    }
    for (;;) {
        std::string chunk = next();
        const bool last = chunk.empty();
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size()));
        size += chunk.size();
        if (!compress) {
            stored += chunk;
        } else {
            stream.next_in = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_in = uInt(chunk.size());
            char out[1 << 16];
            // A full output buffer may mean more is pending, so it goes round until some room is
            // left.
            do {
                stream.next_out = reinterpret_cast<Bytef*>(out);
                stream.avail_out = sizeof out;
                deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
                stored.append(out, sizeof out - stream.avail_out);
            } while (stream.avail_out == 0);
        }
        if (last)
            break;
    }
    if (compress)
        deflateEnd(&stream);
    // Checked before anything of the entry is written, as the fields hold 32-bit sizes and a
    // 16-bit count.
    if (size > kZip32Limit || written_ + stored.size() > kZip32Limit || entries_.size() >= 0xFFFF) {
        failed_ = true;
        return false;
    }
    const Entry entry{name, uint32_t(crc), uint32_t(stored.size()), uint32_t(size), uint32_t(written_), compress};
    std::string header;
    Put32(header, 0x04034b50);
    Common(header, entry);
    Put16(header, 0);  // no extra field
    header += name;
    Write(header);
    Write(stored);
    entries_.push_back(entry);
    return !failed_;
}

bool ZipWriter::Close() {
    if (closed_)
        return !failed_;
    closed_ = true;
    const uint64_t start = written_;
    for (const Entry& entry : entries_) {
        std::string central;
        Put32(central, 0x02014b50);
        Put16(central, 20);  // made by: version 2.0
        Common(central, entry);
        for (int i = 0; i < 5; ++i)  // extra, comment, disk, internal and external attributes
            Put16(central, 0);
        // The upper half of the external attributes, which take four bytes.
        Put16(central, 0);
        Put32(central, entry.offset);
        central += entry.name;
        Write(central);
    }
    std::string end;
    Put32(end, 0x06054b50);
    Put32(end, 0);  // this disk and the directory's disk
    Put16(end, uint16_t(entries_.size()));
    Put16(end, uint16_t(entries_.size()));
    Put32(end, uint32_t(written_ - start));
    Put32(end, uint32_t(start));
    Put16(end, 0);
    Write(end);
    out_.close();
    // Closing flushes the stream, so a late write error shows only now.
    return !failed_ && out_ && written_ < kZip32Limit;
}

// From "version needed" to the name's length, the same in both headers.
void ZipWriter::Common(std::string& to, const Entry& entry) const {
    Put16(to, 20);
    Put16(to, 0x0800);  // names are UTF-8
    Put16(to, entry.deflated ? 8 : 0);
    Put16(to, dosTime_);
    Put16(to, dosDate_);
    Put32(to, entry.crc);
    Put32(to, entry.compressedSize);
    Put32(to, entry.size);
    Put16(to, uint16_t(entry.name.size()));
}

// Offsets come from this count, so all output has to pass through here.
void ZipWriter::Write(const std::string& bytes) {
    out_.write(bytes.data(), std::streamsize(bytes.size()));
    written_ += bytes.size();
    failed_ = failed_ || !out_;
}

}  // namespace Zarvel::PDF::Core
