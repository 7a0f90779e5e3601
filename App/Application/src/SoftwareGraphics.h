#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Zarvel::App {

// How the display renders OpenGL: on the graphics card, or only in software (an X server
// without direct rendering, such as a virtual, nested or remote one).
enum class OpenGLRendering { Direct, SoftwareOnly };

// Whether Qt could load the platform plugin named and connect with it.
using PlatformCheck = std::function<bool(const QString& name)>;

// The platform plugin the application object will load, by Qt 5's own order: "-platform" among
// the arguments (the program's own, without its name), else QT_QPA_PLATFORM, else the session
// type (Wayland outside GNOME, with xcb behind it); of a list, the first that usable allows.
QString PlatformQtWillUse(const QStringList& arguments, const PlatformCheck& usable);

// The check Qt makes: the plugin is installed, and for Wayland a compositor's socket exists.
bool PlatformIsUsable(const QString& name);

// UseSoftwareGraphicsWhereOpenGLIsSoftware with the platform checked by usable and the display's
// rendering told by probe, which is asked only when neither the user nor the platform chose already.
bool UseSoftwareGraphicsWhereOpenGLIsSoftware(const QStringList& arguments, const PlatformCheck& usable,
                                              const std::function<OpenGLRendering()>& probe);

// The X server of DISPLAY, by its extensions; Direct when it cannot be asked.
OpenGLRendering ProbeXDisplay();

}  // namespace Zarvel::App
