#pragma once

#include <Foundation/Version.h>

#include <string>

namespace Zarvel::App {

// The identity of one installed product: maker, product id, version and IPC id joined by "_"
// ("zarvel_linkora_0.2.0_linkora").
class ProductAppID {
public:
    ProductAppID(std::string maker, std::string productId, Core::Version version, std::string ipcId);

    std::string GetProductAppID() const;

private:
    std::string maker_;
    std::string productId_;
    Core::Version version_;
    std::string ipcId_;
};

}  // namespace Zarvel::App
