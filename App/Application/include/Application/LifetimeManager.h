#pragma once

#include <Application/ILifetimeManager.h>

#include <QStringList>

#include <memory>

namespace Zarvel::App {

// Runs one queued start callback when the lifetime starts.
class OnStartHandler : public LifetimeObserver {
public:
    explicit OnStartHandler(std::function<void()> callback);
    void OnLifetimeStarted() override;

private:
    std::function<void()> callback_;
};

class LifetimeManager : public virtual ILifetimeManager {
public:
    LifetimeManager();
    ~LifetimeManager() override;
    LifetimeManager(const LifetimeManager&) = delete;
    LifetimeManager& operator=(const LifetimeManager&) = delete;

    void RegisterEventHandler(ILifetimeObserver* observer) override;
    void UnregisterEventHandler(ILifetimeObserver* observer) override;

    void start() override;
    bool isStarted() const override;
    bool tryToRestart(WorkingMode mode, const QPixmap& icon, QString arguments) override;
    bool tryToQuit() override;
    bool isQuitting() const override;
    void addOnStartCallback(const std::function<void()>& callback) override;

    // Ends the event loop; QCoreApplication::quit by default.
    virtual void quitImpl();

protected:
    // Launches the new process of a restart; false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments);

private:
    // Marks the manager quitting, tells the observers and ends the event loop.
    void quit();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
