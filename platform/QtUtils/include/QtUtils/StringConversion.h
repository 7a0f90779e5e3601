/*
 * Converts Qt text to a standard string holding UTF-8 bytes.
 */
#pragma once

#include <QString>

#include <string>

namespace Zarvel::Util {

inline std::string QStringToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace Zarvel::Util
