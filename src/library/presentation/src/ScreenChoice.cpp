/*
 * Picks a screen from plain rectangles; a window straddling two screens, for example, gets index
 * 0.
 */
#include "ScreenChoice.h"

namespace Zarvel::PDF::Presentation {

int ChooseScreen(const QVector<QRect>& screens, const QRect& window) {
    for (int i = 0; i < screens.size(); ++i) {
        if (screens[i].contains(window))
            return i;
    }
    return screens.isEmpty() ? -1 : 0;
}

}  // namespace Zarvel::PDF::Presentation
