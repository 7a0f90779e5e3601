#pragma once

#include <Settings/ISettingsManager.h>

#include <memory>

namespace Zarvel::PDF::Settings {

// A store that lives in memory only: the settings objects that QML creates by themselves use
// it, so they serve defaults and never touch the user's files.
std::shared_ptr<App::ISettingsManager> CreateMemorySettingsManager();

}  // namespace Zarvel::PDF::Settings
