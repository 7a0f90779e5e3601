#pragma once

class QWindow;

namespace Zarvel::Util {

// What a window manager would give a box: without one, a white box over a white page has no
// edge and the window behind it looks as live as ever. There the box gets a thin frame, and
// the window it belongs to a dimmed cover, both gone when the box closes.
//
// The X server has no window manager when the owner, a decorated window on screen, has no
// frame around it.
bool ShowsWithoutWindowManager(const QWindow* owner);

// Frames the box and covers its owner while the box is on screen.
void DecorateForBareDisplay(QWindow* box, QWindow* owner);

}  // namespace Zarvel::Util
