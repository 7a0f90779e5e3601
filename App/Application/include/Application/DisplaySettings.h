#pragma once

#include <QString>

namespace Zarvel::App {

// Chooses how the process handles high-DPI screens from ZARVEL_DPI_POLICY: "NOSCALE" keeps
// Qt's default; otherwise the process is made DPI-unaware where the system can, else Qt
// scales. Call before the QApplication exists.
void HighDpiFix();

// Makes Qt use the desktop OpenGL driver. Call before the QApplication exists.
void UseDesktopOpenGL();

}  // namespace Zarvel::App

// Rich-text messages about the graphics driver; the link gets the application's "linkStyle"
// property as its style.
QString GetGPUNeedSetupDriverMessage(const QString& link);
QString GetGPUUnsupportedDriverMessage(const QString& link);
