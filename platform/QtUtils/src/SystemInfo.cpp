/*
 * Reports memory, screen, system and processor details. Values come from Core::Os first, with
 * QSysInfo filling in where a name comes back empty; screen sizes come from Qt's primary screen.
 */
#include <QtUtils/SystemInfo.h>

#include <Foundation/Os.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

namespace Zarvel::Util {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

double primaryScreenSide(bool width) {
    // Screens exist only under a QGuiApplication. With a plain QCoreApplication, or no application
    // at all, the side is 0.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen) {
        return 0;
    }
    const QSize size = screen->size();
    // QScreen gives device-independent pixels; the ratio turns them into physical ones: 1280 at
    // 1.5 is 1920.
    return (width ? size.width() : size.height()) * screen->devicePixelRatio();
}

}  // namespace

std::uint64_t MemoryPhysicalMb() { return Core::Os::GetMemInfoBytes("MemTotal") / kMiB; }

std::uint64_t MemoryVirtualMb() {
    // Memory plus swap, added as bytes before the division so that only one remainder is dropped.
    return (Core::Os::GetMemInfoBytes("MemTotal") + Core::Os::GetMemInfoBytes("SwapTotal")) / kMiB;
}

double MainMonitorWidth() { return primaryScreenSide(true); }

double MainMonitorHeight() { return primaryScreenSide(false); }

std::string OSName() {
    const std::string name = Core::Os::GetOsReleaseValue("NAME");
    return name.empty() ? QSysInfo::productType().toStdString() : name;
}

std::string OSEdition() {
    const std::string edition = Core::Os::GetOsReleaseValue("VARIANT_ID");
    return edition.empty() ? QSysInfo::prettyProductName().toStdString() : edition;
}

QString OSVersion() { return QSysInfo::productVersion(); }

// Judged from the processor architecture's name: x86_64 and arm64 both contain "64".
std::string OSBits() { return QSysInfo::currentCpuArchitecture().contains("64") ? "64" : "32"; }

QString ProcessorName() {
    const std::string model = Core::Os::GetProcessorModelName();
    return model.empty() ? QSysInfo::currentCpuArchitecture() : QString::fromStdString(model);
}

}  // namespace Zarvel::Util
