#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace Zarvel::App {

class ICustomizationManager;

// One of the product's own programs, to be asked about and started.
class IApplicationProcess {
public:
    virtual ~IApplicationProcess() = default;

    // Starts the program detached with its start arguments and no standard streams of the
    // caller; true when it was launched.
    virtual bool Start() = 0;
    // True while a live process holds the program's single-instance lock.
    virtual bool IsRunning() const = 0;
};

// Starts `program` detached, its standard input, output and error on /dev/null: a started
// program never holds the caller's terminal or pipes (`Linkora … | cat` ends with Linkora).
// True when it was launched.
bool StartDetachedWithoutStreams(const QString& program, const QStringList& arguments);

class ApplicationProcessFactory {
public:
    // The process of the application `appId` ("doxenta"). For an unknown id both calls of the
    // result answer false.
    static std::unique_ptr<IApplicationProcess> createInternalApplicationProcess(
        const std::shared_ptr<ICustomizationManager>& customization, const std::string& appId,
        const std::vector<std::string>& args);
};

}  // namespace Zarvel::App
