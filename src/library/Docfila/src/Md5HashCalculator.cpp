#include <Docfila/Md5HashCalculator.h>

#include <QCryptographicHash>
#include <QFile>

namespace Zarvel::PDF {

std::string Md5HashCalculator::GetHash(const ioPath& path) {
    if (!path.exists()) {
        return {};
    }
    QFile file(QString::fromStdString(path.utf8string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file)) {
        return {};
    }
    return hash.result().toHex().toStdString();
}

}  // namespace Zarvel::PDF
