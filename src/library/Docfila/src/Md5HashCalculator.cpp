/*
 * Computes the MD5 of a file as lowercase hex, reading blocks of 1 MiB so that memory use does not
 * grow with the file. A missing or unreadable file and a stopped read give an empty string,
 * whereas an empty file gives the MD5 of no data.
 */
#include <Docfila/Md5HashCalculator.h>

#include <QCryptographicHash>
#include <QFile>

namespace Zarvel::PDF {

namespace {
constexpr qint64 kBlockBytes = 1024 * 1024;
}  // namespace

std::string Md5HashCalculator::GetHash(const ioPath& path) {
    const std::atomic<bool> never{false};
    return GetHashUntil(path, never);
}

std::string Md5HashCalculator::GetHashUntil(const ioPath& path, const std::atomic<bool>& stop) {
    if (!path.exists()) {
        return {};
    }
    QFile file(QString::fromStdString(path.utf8string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray block(kBlockBytes, Qt::Uninitialized);
    for (;;) {
        // Checked before each block, so a stop takes effect after at most one more read.
        if (stop) {
            return {};
        }
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0) {
            return {};
        }
        if (read == 0) {
            break;
        }
        hash.addData(block.constData(), static_cast<int>(read));
    }
    return hash.result().toHex().toStdString();
}

}  // namespace Zarvel::PDF
