#pragma once

#include <Foundation/NamedMutex.h>

#include <functional>
#include <memory>
#include <string>

namespace Zarvel::App {

// Every named-mutex guard of this library is made here.
std::unique_ptr<Core::NamedMutex> MakeNamedMutex(const std::string& name);

// Tests watch the guards being made; an empty function stops watching.
void SetNamedMutexWatcher(std::function<void(const std::string& name)> watcher);

}  // namespace Zarvel::App
