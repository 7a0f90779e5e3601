#pragma once

#include <QString>

namespace Zarvel::PDF {

// The local path of the product's documents folder, ending with "/"; nothing is created.
QString DefaultDocumentsFolder();

}  // namespace Zarvel::PDF
