#pragma once

#include <Facetta/IIPCController.h>

#include <memory>

namespace Zarvel::App {
class ICustomizationManager;
}

namespace Zarvel::IPCController {

// The main program's member of the local IPC router. Starts the router program, joins in the
// background under the program's connect id (without delaying the start) and turns the sign-in
// links that the link forwarding program sends into HandleMagicLink on this object's thread.
class IPCController : public PDF::IIPCController {
    Q_OBJECT
public:
    // Throws a std::exception when the peer cannot be made.
    explicit IPCController(const std::shared_ptr<App::ICustomizationManager>& customization);
    // Leaves the router and stops the peer's threads before the QObject goes.
    ~IPCController() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::IPCController
