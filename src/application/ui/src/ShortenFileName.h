#pragma once

#include <QString>

namespace Zarvel::PDF::UI {

// A file name for a message: names over 40 characters become their first 30, "..." and the
// text after the last dot.
QString ShortenFileName(const QString& fileName);

}  // namespace Zarvel::PDF::UI
