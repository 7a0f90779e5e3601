/*
 * Keeps four parts and joins them with underscores, in the order maker, product id, version, IPC
 * id, anew on each call.
 */
#include <AppUtils/ProductAppID.h>

#include <utility>

namespace Zarvel::App {

ProductAppID::ProductAppID(std::string maker, std::string productId, Core::Version version, std::string ipcId)
    : maker_(std::move(maker)), productId_(std::move(productId)), version_(version), ipcId_(std::move(ipcId)) {}

std::string ProductAppID::GetProductAppID() const {
    return maker_ + "_" + productId_ + "_" + version_.ToString() + "_" + ipcId_;
}

}  // namespace Zarvel::App
