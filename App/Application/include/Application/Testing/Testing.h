#pragma once

#include <Foundation/NotNull.h>
#include <Application/Testing/ITest.h>

#include <QStringList>

#include <functional>
#include <memory>

class QObject;

namespace Zarvel::App {

class ICustomizationManager;
class ILifetimeManager;
class ILinksManager;
class ILookAndFeelManager;

// The registry of test options: each test applies its options when it is registered and
// starts when the application starts. Nothing acts unless one of its options is given.
class Testing {
public:
    // Runs `function` after `delayMs` on the event loop; with a context object only while that
    // object lives.
    using Scheduler = std::function<void(int delayMs, QObject* context, std::function<void()> function)>;

    // Reads the program's arguments; timers are single-shot Qt timers.
    explicit Testing(const std::shared_ptr<ILifetimeManager>& lifetime);
    // Reads `arguments` (the program's name first) and schedules through `scheduler`.
    Testing(const std::shared_ptr<ILifetimeManager>& lifetime, QStringList arguments, Scheduler scheduler);
    ~Testing();
    Testing(const Testing&) = delete;
    Testing& operator=(const Testing&) = delete;

    // Registers a test and applies its options at once.
    void addTest(const NotNull<std::shared_ptr<ITest>>& test);
    // The options of every test, test by test in order of registration.
    QList<QCommandLineOption> getCommandLineArguments() const;
    // Every name of those options, aliases included.
    QStringList getCommandLineArgumentsString() const;
    // Registers the tests that need these services (the URL and locale tests).
    void initialize(const std::shared_ptr<ICustomizationManager>& customization,
                    const std::shared_ptr<ILookAndFeelManager>& lookAndFeel,
                    const std::shared_ptr<ILinksManager>& links);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
