#pragma once

#include "Actions/IAction.h"

#include <QUrl>

#include <chrono>
#include <memory>

namespace Zarvel {

namespace App {
class ICustomizationManager;
class SingleInstance;
}
class Linkora;

// The action for the link's authority; empty, after an ERROR line, when no action has it.
std::unique_ptr<App::IAction> MakeLinkAction(const QUrl& link, Linkora* linkora);

// The same for every Linkora of one installation: the versioned product name and "_Linkora".
QString LinkoraInstanceId(const App::ICustomizationManager& customization);

// True when this Linkora holds the guard, waiting up to `limit` for another one to finish.
bool WaitForLinkoraGuard(App::SingleInstance& guard, std::chrono::milliseconds limit);

// Forwards the link of the command line; the exit code, 0 when it was delivered.
int LinkoraMain(int argc, char** argv);

}  // namespace Zarvel
