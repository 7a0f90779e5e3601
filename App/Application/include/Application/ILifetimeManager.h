#pragma once

#include <Application/EventPublisher.h>

#include <QString>

#include <functional>

class QPixmap;

namespace Zarvel::App {

class ILifetimeObserver {
public:
    virtual ~ILifetimeObserver() = default;
    // Sent once, by the first start.
    virtual void OnLifetimeStarted() = 0;
    // A quit is being considered; calling `veto` forbids it. `veto` is valid during the call only.
    virtual void OnQuitRequested(const std::function<void()>& veto) = 0;
    // The quit happens now.
    virtual void OnQuitting() = 0;
};

// Base for observers that care about some of the notices only.
class LifetimeObserver : public virtual ILifetimeObserver {
public:
    void OnLifetimeStarted() override {}
    void OnQuitRequested(const std::function<void()>&) override {}
    void OnQuitting() override {}
};

enum WorkingMode {
    Interactive = 0,  // asks the user before restarting
    Silent = 1,       // restarts without asking
};

// Decides when the application counts as started and when it may quit or restart.
class ILifetimeManager : public virtual Core::EventPublisher<ILifetimeObserver> {
public:
    virtual void start() = 0;
    virtual bool isStarted() const = 0;
    // True when the new process was launched and this one is quitting.
    virtual bool tryToRestart(WorkingMode mode, const QPixmap& icon, QString arguments) = 0;
    // True when no observer vetoed and the quit goes ahead.
    virtual bool tryToQuit() = 0;
    virtual bool isQuitting() const = 0;
    // Queues a callback to run once at start, after the observers registered before it.
    virtual void addOnStartCallback(const std::function<void()>& callback) = 0;
};

}  // namespace Zarvel::App
