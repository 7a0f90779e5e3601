#pragma once

#include <Application/Application.h>
#include <Application/LifetimeManager.h>

#include <memory>

namespace Zarvel::App::Testing {

// Arguments that outlive every application object of a test process.
inline int g_argc = 1;
inline char g_program[] = "ApplicationObjectTests";
inline char* g_argv[] = {g_program, nullptr};

// An application object without the application mutex, over a fresh lifetime manager.
struct TestApplication {
    std::shared_ptr<LifetimeManager> lifetime = std::make_shared<LifetimeManager>();
    Application app{g_argc, g_argv, lifetime, Application::DISABLE_APP_MUTEX};
};

}  // namespace Zarvel::App::Testing
