#pragma once

#include <QString>

#include <string>
#include <vector>

namespace Zarvel {
class Linkora;
}

namespace Zarvel::App {

// True when at the end the target runs and the router lists it or it announced itself;
// starts it with `startArguments` when it does not run.
bool EnsureTargetAppRunning(Linkora* linkora, const QString& targetId, const std::vector<std::string>& startArguments);

}  // namespace Zarvel::App
