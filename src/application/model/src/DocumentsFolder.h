#pragma once

#include <Foliandra/Utils/FileUtils.h>

#include <QString>

namespace Zarvel::PDF {
namespace {

// The local path of the product's documents folder, ending with "/"; nothing is created.
inline QString DefaultDocumentsFolder() { return Util::FileUtils().getDefaultDocumentsFolder().toLocalFile(); }

}  // namespace
}  // namespace Zarvel::PDF
