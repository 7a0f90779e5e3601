/*
 * Makes process-wide display choices and builds the translated messages about graphics drivers.
 * HighDpiFix lets Windows scale the windows if the system library offers the call, and otherwise
 * turns on Qt's own scaling. Qt reads the scaling and OpenGL attributes while the application
 * object is created, so HighDpiFix and UseDesktopOpenGL belong before that.
 */
#include <Application/DisplaySettings.h>

#include "HighDpiFix.h"

#include <Foundation/DyLib.h>

#include <QCoreApplication>
#include <QVariant>

namespace Zarvel::App {
namespace {

class SystemLibrary : public ISystemLibrary {
public:
    bool OpenSystem(const std::string& fileName) override { return library_.OpenSystem(fileName); }
    void* GetProc(const std::string& name) override { return library_.GetProc(name); }

private:
    Core::DyLib library_;
};

// PROCESS_DPI_UNAWARE: the system scales the windows.
constexpr int kProcessDpiUnaware = 0;
using SetProcessDpiAwarenessFunction = long (*)(int);

}  // namespace

// With ZARVEL_DPI_POLICY set to NOSCALE neither kind of scaling is requested.
void HighDpiFix(std::unique_ptr<ISystemLibrary> library) {
    if (qgetenv("ZARVEL_DPI_POLICY") == "NOSCALE") {
        return;
    }
    // A library that does not open and a function that is not found both end as null, which
    // selects the Qt branch.
    void* function = library->OpenSystem("Shcore.dll") ? library->GetProc("SetProcessDpiAwareness") : nullptr;
    if (function) {
        reinterpret_cast<SetProcessDpiAwarenessFunction>(function)(kProcessDpiUnaware);
    } else {
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    }
    // The library object has to outlive the call above, since function points into the library it
    // opened.
    library.reset();
}

void HighDpiFix() { HighDpiFix(std::make_unique<SystemLibrary>()); }

void UseDesktopOpenGL() { QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true); }

}  // namespace Zarvel::App

namespace {

// The English text is the lookup key. Both values go into one arg call, which fills %1 and %2 in a
// single pass, so a percent sequence inside the link is not taken for a place marker. Without an
// application object the style is empty.
QString DriverMessage(const char* text, const QString& link) {
    const QCoreApplication* application = QCoreApplication::instance();
    const QString style = application ? application->property("linkStyle").toString() : QString();
    return QCoreApplication::translate("SharedMessages", text).arg(link, style);
}

}  // namespace

QString GetGPUNeedSetupDriverMessage(const QString& link) {
    // The macro only marks the literal for the translation tools; its context must match the one
    // DriverMessage passes to translate.
    return DriverMessage(
        QT_TRANSLATE_NOOP("SharedMessages",
                          "NVIDIA<sup>&reg;</sup> CUDA&#8482; acceleration has been disabled in "
                          "NVIDIA<sup>&reg;</sup> Control Panel. To enable CUDA&#8482; acceleration for "
                          "Zarvel Reelshift, select <b>High-performance NVIDIA<sup>&reg;</sup> processor</b> as "
                          "your preferred graphics processor in NVIDIA<sup>&reg;</sup> Control Panel.<br><br>"
                          "<a href=\"%1\" style=\"%2\">Detailed Instructions</a>"),
        link);
}

QString GetGPUUnsupportedDriverMessage(const QString& link) {
    return DriverMessage(
        QT_TRANSLATE_NOOP("SharedMessages",
                          "Unfortunately, the currently installed graphics card driver does not support "
                          "NVIDIA<sup>&reg;</sup> CUDA&#8482; acceleration.<br><br>You can install an earlier "
                          "version of the NVIDIA<sup>&reg;</sup> graphics card driver to enable CUDA&#8482; "
                          "acceleration. To do that, simply download the installation package and follow the "
                          "manufacturer's instructions to install the driver.<br><br>"
                          "<a href=\"%1\" style=\"%2\">Download Driver</a>"),
        link);
}
