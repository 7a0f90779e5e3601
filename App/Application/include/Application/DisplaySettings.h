#pragma once

#include <QString>

struct xcb_connection_t;

namespace Zarvel::App {

// Chooses how the process handles high-DPI screens from ZARVEL_DPI_POLICY: "NOSCALE" keeps
// Qt's default; otherwise the process is made DPI-unaware where the system can, else Qt
// scales. Call before the QApplication exists.
void HighDpiFix();

// Makes Qt use the desktop OpenGL driver. Call before the QApplication exists.
void UseDesktopOpenGL();

// Where the display can draw OpenGL only in software, Qt Quick scenes and the windows are drawn
// by Qt's own software renderer instead: faster there, and with no OpenGL driver to load. Only
// the X server is asked, and only where Qt will draw on it (not on Wayland or another platform
// chosen by argv, the environment or the session). So are Qt Quick's scenes on a platform other
// than X that makes no OpenGL (offscreen, minimal, VNC), found once the application object has
// made it. A scene graph backend or OpenGL integration the user set holds. Call before the
// QApplication exists; true when software was chosen for the X display.
bool UseSoftwareGraphicsWhereOpenGLIsSoftware(int argc, char** argv);

// Where Qt will draw on an X server (chosen as above) that cannot be reached: a line saying so
// that names the display. Empty when the display opens, or Qt will draw elsewhere. Qt ends a
// process whose display it cannot open with an abort; call before the QApplication exists. The
// connection that found the display open stays open until ReleaseDisplayCheck: an X server
// without other clients would reset as it closed, just as Qt connects.
QString UnreachableXDisplay(int argc, char** argv);
// Closes the display check's connection; call once the QApplication exists.
void ReleaseDisplayCheck();
// Hands the display check's connection, still open, to the caller, who closes it: the display
// Qt draws on, and the screen its name gives. Empty when no check holds one.
struct XDisplayConnection {
    xcb_connection_t* connection = nullptr;
    int screen = 0;
};
XDisplayConnection TakeDisplayCheck();

}  // namespace Zarvel::App

// Rich-text messages about the graphics driver; the link gets the application's "linkStyle"
// property as its style.
QString GetGPUNeedSetupDriverMessage(const QString& link);
QString GetGPUUnsupportedDriverMessage(const QString& link);
