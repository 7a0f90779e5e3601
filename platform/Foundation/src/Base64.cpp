/*
 * Encodes raw bytes as padded Base64 text in the standard alphabet.
 */
#include <Foundation/Base64.h>

#include <QByteArray>

namespace Zarvel::Core::Base64 {

std::string Encode(const std::string& bytes) { return QByteArray::fromStdString(bytes).toBase64().toStdString(); }

}  // namespace Zarvel::Core::Base64
