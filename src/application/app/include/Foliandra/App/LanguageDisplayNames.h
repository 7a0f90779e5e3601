#pragma once

#include <Application/LookAndFeel/LookAndFeelManager.h>

namespace Zarvel::PDF {

// Locale code or three-letter language code to its display name (UTF-8); the look-and-feel
// manager's table, the one copy in the program.
using App::LanguageDisplayNames;

}  // namespace Zarvel::PDF
