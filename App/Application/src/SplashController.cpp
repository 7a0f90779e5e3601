/*
 * Hides the splash screen when the program has started, or sooner if the application becomes
 * active while start-up is still under way. A start callback and an event filter on the
 * application object both end in the same Hide call. Each reads the splash held at that moment, so
 * SetSplash redirects both, and an empty splash makes both do nothing.
 */
#include <Application/SplashController.h>

#include <Application/Application.h>
#include <Application/ISplash.h>
#include <Foundation/NotNull.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>

namespace Zarvel::App {

SplashController::SplashController(QObject* application, const std::shared_ptr<ILifetimeManager>& lifetime,
                                   const std::shared_ptr<ISplash>& splash)
    : QObject(application), application_(application), splash_(splash) {
    // Converting to NotNull refuses an empty manager before the filter is installed or a callback
    // is registered.
    const NotNull<std::shared_ptr<ILifetimeManager>> manager = lifetime;
    application_->installEventFilter(this);
    // The controller may be gone with its application before the start.
    manager->addOnStartCallback([self = QPointer<SplashController>(this)] {
        if (self && self->splash_) {
            self->splash_->Hide();
        }
    });
}

SplashController::~SplashController() = default;

std::shared_ptr<ISplash> SplashController::GetSplash() const { return splash_; }

void SplashController::SetSplash(const std::shared_ptr<ISplash>& splash) { splash_ = splash; }

bool SplashController::eventFilter(QObject* watched, QEvent* event) {
    if (splash_ && event->type() == QEvent::ApplicationStateChange) {
        // The context's lifetime manager, which may have replaced the one given at construction.
        const auto* application = qobject_cast<Application*>(application_);
        const auto lifetime = application ? application->Get<ILifetimeManager>() : nullptr;
        if (lifetime && !lifetime->isStarted() &&
            QGuiApplication::applicationState() == Qt::ApplicationActive) {
            splash_->Hide();
        }
    }
    // Hiding the splash does not consume the event; the application object still receives it.
    return QObject::eventFilter(watched, event);
}

}  // namespace Zarvel::App
