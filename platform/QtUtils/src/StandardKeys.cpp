/*
 * Gives the platform's full-screen shortcut, or F11 where it has none.
 */
#include <QtUtils/StandardKeys.h>

namespace Zarvel::Util {

QKeySequence FullScreenKeySequence() {
    const QKeySequence platform(QKeySequence::FullScreen);
    return platform.isEmpty() ? QKeySequence(Qt::Key_F11) : platform;
}

}  // namespace Zarvel::Util
