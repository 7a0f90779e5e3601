/*
 * Checks how the application object holds a splash, hides it and lets it go. A test hands over a
 * fake that counts its hides, then either brings a window to the front or calls start() on the
 * lifetime manager, and reads the counters. After the start, the object holding the splash is
 * deleted through the event loop, so the fixture delivers pending deletions by hand before
 * checking that the splash is gone.
 */
#include "Fakes.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

using namespace Zarvel::App;
using Zarvel::App::Testing::TestApplication;

class SplashTest : public ::testing::Test, public TestApplication {
protected:
    // Only events of this one type are delivered, for every receiver. No event loop is running in
    // the test body, so nothing else would carry out the deletion at that point.
    void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Shows a window and waits until the application is active.
    void Activate(QWidget& window) {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    }
};

TEST_F(SplashTest, StartHidesTheSplashOnceAndLetsItGo) {
    auto splash = std::make_shared<Fakes::Splash>();
    // A weak pointer watches the splash without keeping it alive, so once the local owner is
    // reset, expiry shows that the application has let go too.
    const std::weak_ptr<Fakes::Splash> watch = splash;
    app.SetSplash(splash);
    EXPECT_EQ(app.GetSplash(), splash);
    splash.reset();

    lifetime->start();
    ASSERT_FALSE(watch.expired()) << "the controller goes at the next pass of the event loop";
    EXPECT_EQ(watch.lock()->hides, 1);
    EXPECT_EQ(watch.lock()->shows, 0);
    RunDeferredDeletes();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(app.GetSplash(), nullptr);

    app.SetSplash(std::make_shared<Fakes::Splash>());
    EXPECT_EQ(app.GetSplash(), nullptr) << "ignored after the start";
}

TEST_F(SplashTest, BecomingActiveBeforeTheStartHidesTheSplash) {
    auto splash = std::make_shared<Fakes::Splash>();
    app.SetSplash(splash);

    for (const Qt::ApplicationState state : {Qt::ApplicationInactive, Qt::ApplicationSuspended, Qt::ApplicationHidden}) {
        // The event is sent straight to the application object, so these states can be tried
        // without the platform really entering them.
        QApplicationStateChangeEvent change(state);
        QCoreApplication::sendEvent(&app, &change);
    }
    EXPECT_EQ(splash->hides, 0) << "another state leaves the splash alone";

    QWidget window;
    Activate(window);
    EXPECT_EQ(splash->hides, 1);

    lifetime->start();
    RunDeferredDeletes();
    // One hide came from the activation and the second from the start, which hides again even when
    // the splash was already hidden.
    EXPECT_EQ(splash->hides, 2);
    QWidget later;
    Activate(later);
    EXPECT_EQ(splash->hides, 2) << "the controller is gone";
}

TEST_F(SplashTest, SecondSplashReplacesTheFirst) {
    auto first = std::make_shared<Fakes::Splash>();
    const std::weak_ptr<Fakes::Splash> watchFirst = first;
    app.SetSplash(first);
    first.reset();
    auto second = std::make_shared<Fakes::Splash>();
    app.SetSplash(second);
    EXPECT_TRUE(watchFirst.expired());
    lifetime->start();
    EXPECT_EQ(second->hides, 1);
}

TEST_F(SplashTest, NoSplashNothingHappens) {
    EXPECT_EQ(app.GetSplash(), nullptr);
    QWidget window;
    Activate(window);
    lifetime->start();
    RunDeferredDeletes();
    EXPECT_EQ(app.GetSplash(), nullptr);
}

TEST(SplashLifetimeTest, StartAfterTheApplicationWentIsHarmless) {
    auto splash = std::make_shared<Fakes::Splash>();
    // Declared outside the block so that it outlives the application; the start below then runs
    // with no application left to react.
    std::shared_ptr<LifetimeManager> lifetime;
    {
        TestApplication test;
        lifetime = test.lifetime;
        test.app.SetSplash(splash);
    }
    lifetime->start();
    EXPECT_EQ(splash->hides, 0);
    EXPECT_EQ(splash.use_count(), 1);
}

}  // namespace
