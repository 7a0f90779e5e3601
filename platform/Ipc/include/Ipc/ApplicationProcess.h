#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Zarvel::App {

class ICustomizationManager;

// One of the product's own programs, to be asked about and started.
class IApplicationProcess {
public:
    virtual ~IApplicationProcess() = default;

    // Starts the program detached with its start arguments; true when it was launched.
    virtual bool Start() = 0;
    // True while a live process holds the program's single-instance lock.
    virtual bool IsRunning() const = 0;
};

class ApplicationProcessFactory {
public:
    // The process of the application `appId` ("doxenta"). For an unknown id both calls of the
    // result answer false.
    static std::unique_ptr<IApplicationProcess> createInternalApplicationProcess(
        const std::shared_ptr<ICustomizationManager>& customization, const std::string& appId,
        const std::vector<std::string>& args);
};

}  // namespace Zarvel::App
