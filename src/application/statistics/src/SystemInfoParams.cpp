/*
 * Collects facts about the application, the system, the main monitor and the processor into a map
 * of statistics parameters. The constructor keeps the source of the application language and a
 * replaceable source of the architecture name; AppendTo queries them afresh on each call, and
 * lookAndFeel must not be null by then. Keys already in the map are overwritten, others are left
 * alone.
 */
#include <Foliandra/Statistics/SystemInfoParams.h>

#include <Foliandra/Statistics/StatisticsFormatters.h>

#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <QtUtils/SystemInfo.h>

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>

namespace Zarvel::PDF::Statistics {

SystemInfoParams::SystemInfoParams(std::shared_ptr<App::ILookAndFeelManager> lookAndFeel,
                                   ArchitectureSource architecture)
    : lookAndFeel_(std::move(lookAndFeel)), architecture_(std::move(architecture)) {
    // An empty function means the real architecture as Qt reports it, so AppendTo can call
    // architecture_ without a test.
    if (!architecture_) {
        architecture_ = &QSysInfo::currentCpuArchitecture;
    }
}

void SystemInfoParams::AppendTo(std::map<std::string, std::string>& parameters) const {
    // Without a screen, as in a headless run, this is null and both DPI values become "0".
    const QScreen* screen = QGuiApplication::primaryScreen();
    parameters["APP_LANGUAGE"] = lookAndFeel_->GetCurrentLocale();
    parameters["COUNTRY_NAME"] = QLocale::countryToString(QLocale::system().country()).toStdString();
    parameters["MEMORY_PHYSICAL_MB"] = std::to_string(Util::MemoryPhysicalMb());
    parameters["MEMORY_VIRTUAL_MB"] = std::to_string(Util::MemoryVirtualMb());
    parameters["MONITOR_WIDTH_HEIGHT"] =
        QStringLiteral("%1x%2").arg(Util::MainMonitorWidth()).arg(Util::MainMonitorHeight()).toStdString();
    parameters["MONITOR_PHYSICAL_DPI"] = ToStatisticsNumber(screen ? screen->physicalDotsPerInch() : 0.0);
    parameters["MONITOR_LOGICAL_DPI"] = ToStatisticsNumber(screen ? screen->logicalDotsPerInch() : 0.0);
    parameters["OS_NAME"] = Util::OSName();
    parameters["OS_EDITION"] = Util::OSEdition();
    parameters["OS_VERSION"] = ToStatisticsText(Util::OSVersion());
    parameters["OS_BITS"] = Util::OSBits();
    parameters["PROCESSOR_NAME"] = ToStatisticsText(Util::ProcessorName());
    // Goes by the name: "x86_64" and "arm64" contain 64, while "i386" does not and gives "32".
    parameters["PROCESSOR_BITS"] = architecture_().contains(QLatin1String("64")) ? "64" : "32";
}

}  // namespace Zarvel::PDF::Statistics
