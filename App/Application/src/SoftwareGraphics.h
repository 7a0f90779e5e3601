#pragma once

#include <functional>

namespace Zarvel::App {

// How the display renders OpenGL: on the graphics card, or only in software (an X server
// without direct rendering, such as a virtual, nested or remote one).
enum class OpenGLRendering { Direct, SoftwareOnly };

// UseSoftwareGraphicsWhereOpenGLIsSoftware with the display's rendering told by probe, which is
// asked only when neither the user nor the platform chose already.
bool UseSoftwareGraphicsWhereOpenGLIsSoftware(const std::function<OpenGLRendering()>& probe);

// The X server of DISPLAY, by its extensions; Direct when it cannot be asked.
OpenGLRendering ProbeXDisplay();

}  // namespace Zarvel::App
