#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Zarvel::App {
class ILookAndFeelManager;
}

namespace Zarvel::PDF::Statistics {

// The thirteen parameters that describe the machine: language, country, memory, main
// monitor, operating system and processor. Every call asks the sources again.
class SystemInfoParams {
public:
    // The processor architecture name, as QSysInfo::currentCpuArchitecture gives it.
    using ArchitectureSource = std::function<QString()>;

    explicit SystemInfoParams(std::shared_ptr<App::ILookAndFeelManager> lookAndFeel,
                              ArchitectureSource architecture = {});

    // Adds the parameters, replacing values of the same keys.
    void AppendTo(std::map<std::string, std::string>& parameters) const;

private:
    std::shared_ptr<App::ILookAndFeelManager> lookAndFeel_;
    ArchitectureSource architecture_;
};

}  // namespace Zarvel::PDF::Statistics
