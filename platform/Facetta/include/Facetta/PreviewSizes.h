#pragma once

#include <QMetaType>

#include <cstdint>

namespace Zarvel::PDF {

// The sizes of a document's preview pictures. The document record derives from this, so the
// sizes read FileInfo::Small, FileInfo::PreviewSize and so on.
struct PreviewSizes {
    enum PreviewSize : std::int32_t { Small = 0, Medium = 1, Large = 2 };
};

}  // namespace Zarvel::PDF

Q_DECLARE_METATYPE(Zarvel::PDF::PreviewSizes::PreviewSize)
