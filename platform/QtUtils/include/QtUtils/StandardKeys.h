#pragma once

#include <QKeySequence>

namespace Zarvel::Util {

// The platform's primary full-screen key; F11 where the platform binds none (X11 desktops
// without a theme that defines one).
QKeySequence FullScreenKeySequence();

}  // namespace Zarvel::Util
