#pragma once

#include <memory>

namespace Zarvel::App {

class IProductSettingsManager;

// Asks once whether anonymous usage statistics may be sent and stores the answer in
// "sendStatistics". Not asked while statistics are on already.
void RequestAppStoreStatistics(const std::shared_ptr<IProductSettingsManager>& settings);

}  // namespace Zarvel::App
