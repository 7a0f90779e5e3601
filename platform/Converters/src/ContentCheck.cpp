/*
 * Checks that a file's content fits the type its suffix claims, and gives a translated message
 * when it does not. CheckContent reads the first 16 bytes once, and the branch for the suffix
 * compares them with the signatures it accepts; the ZIP-based types must also have their central
 * directory near the end. A suffix without a branch passes on being readable and not empty, with
 * the same default-constructed result as a file that matches.
 */
#include <Converters/ContentCheck.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace Zarvel::PDF::Converter {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("ContentCheck", text); }

const QStringList kZipTypes = {"docx", "xlsx", "pptx", "odt", "ods", "odp", "epub"};
const QStringList kLegacyOffice = {"doc", "xls", "ppt"};
const QStringList kJpeg = {"jpg", "jpeg"};
const QStringList kTiff = {"tif", "tiff"};
const QStringList kDjvu = {"djvu", "djv"};

// The size is passed separately because a signature may hold a zero byte, as "II*\0" does, and a
// plain C string would end there.
bool StartsWith(const QByteArray& head, const char* magic, int size) { return head.startsWith(QByteArray(magic, size)); }

// The end-of-central-directory record lies in the last 65,557 bytes of a whole ZIP.
bool HasZipDirectory(QFile& file) {
    // The record takes 22 bytes, and the comment that may follow it has a 16-bit length, so at
    // most 65,535 bytes.
    constexpr qint64 kTail = 65535 + 22;
    const qint64 size = file.size();
    // A file of 100,000 bytes is read from offset 34,443, one shorter than the tail from 0.
    if (size < 22 || !file.seek(std::max<qint64>(0, size - kTail)))
        return false;
    // This leaves the file position at the end, so the caller must have read the head before.
    return file.readAll().lastIndexOf(QByteArray("PK\x05\x06", 4)) >= 0;
}

// Markup or RTF, as office programs also save under .doc, .xls and .ppt.
bool IsTextDocument(const QByteArray& head) {
    QByteArray start = head;
    // The byte order mark goes first, because trimmed() would stop at it and leave the white space
    // behind it.
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    start = start.trimmed();
    return start.startsWith("{\\rtf") || start.startsWith('<');
}

}  // namespace

ContentCheck CheckContent(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {false, Tr("The file cannot be read.")};
    if (file.size() == 0)
        return {false, Tr("The file is empty.")};
    // The longest signature below has 8 bytes; the rest leaves room for a byte order mark and some
    // white space before markup. A file shorter than its signature fails the comparison.
    const QByteArray head = file.read(16);
    const auto fails = [](const char* problem) { return ContentCheck{false, Tr(problem)}; };
    if (kZipTypes.contains(suffix)) {
        if (!StartsWith(head, "PK\x03\x04", 4))
            return fails("The file is not a ZIP container, as this format must be.");
        if (!HasZipDirectory(file))
            return fails("The file's ZIP container is incomplete.");
    } else if (kLegacyOffice.contains(suffix)) {
        if (!StartsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) && !IsTextDocument(head))
            return fails("The file is not an office document.");
    } else if (suffix == "rtf") {
        if (!head.startsWith("{\\rtf"))
            return fails("The file is not an RTF document.");
    } else if (suffix == "png") {
        if (!StartsWith(head, "\x89PNG\r\n\x1a\n", 8))
            return fails("The file is not a PNG image.");
    } else if (kJpeg.contains(suffix)) {
        if (!StartsWith(head, "\xFF\xD8\xFF", 3))
            return fails("The file is not a JPEG image.");
    } else if (suffix == "bmp") {
        if (!head.startsWith("BM"))
            return fails("The file is not a BMP image.");
    } else if (kTiff.contains(suffix)) {
        // Both byte orders count: II is little-endian, MM big-endian, and the number 42 after it
        // is stored to match.
        if (!StartsWith(head, "II*\0", 4) && !StartsWith(head, "MM\0*", 4))
            return fails("The file is not a TIFF image.");
    } else if (kDjvu.contains(suffix)) {
        if (!head.startsWith("AT&TFORM"))
            return fails("The file is not a DjVu document.");
    }
    return {};
}

}  // namespace Zarvel::PDF::Converter
