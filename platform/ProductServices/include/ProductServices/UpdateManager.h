#pragma once

#include <QMetaType>

namespace Zarvel::App::UpdateManager {

// Whether an update check may show its own windows (0) or only reports (1).
enum SilentMode {
    NotSilent = 0,
    Silent = 1,
};

}  // namespace Zarvel::App::UpdateManager

Q_DECLARE_METATYPE(Zarvel::App::UpdateManager::SilentMode)
