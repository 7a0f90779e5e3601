#pragma once

#include <QObject>

#include <memory>

namespace Zarvel::App {

class ILifetimeManager;
class ISplash;

// Keeps the splash while the program starts and hides it at start, or earlier when the
// application becomes active. A Qt child of the application, deleted once it has started.
class SplashController : public QObject {
public:
    SplashController(QObject* application, const std::shared_ptr<ILifetimeManager>& lifetime,
                     const std::shared_ptr<ISplash>& splash);
    ~SplashController() override;

    std::shared_ptr<ISplash> GetSplash() const;
    void SetSplash(const std::shared_ptr<ISplash>& splash);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* application_;
    std::shared_ptr<ISplash> splash_;
};

}  // namespace Zarvel::App
