/*
 * Checks the application controller against recording fakes and sandboxed settings: languages, the
 * default-application prompt and installation, update checks, the getting-started document, files
 * from the desktop and quitting. The fixture builds a fresh controller for each test and keeps
 * pointers to its collaborators. A test sets their answers, calls the controller, then reads the
 * emitted signals, the stored settings and the recorded calls. The prompt tests also run the event
 * loop or answer a held query, since that check does not finish within the call that starts it.
 */
#include "AppFakes.h"

#include <Foliandra/App/ApplicationController.h>
#include <Foliandra/Settings/GeneralApplicationSettings.h>
#include <Foliandra/Settings/SettingsController.h>

#include <TestSupport/FakeLookAndFeel.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/SettingsSandbox.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using Zarvel::PDF::ApplicationController;
namespace Fakes = Zarvel::Test::Fakes;

class ApplicationControllerTest : public ::testing::Test {
protected:
    ApplicationControllerTest() {
        // The controller takes ownership of the installer, so the raw pointer is taken before the
        // move. It is valid as long as the controller lives.
        auto installerFake = std::make_unique<Fakes::Installer>();
        installer = installerFake.get();
        installer->calls = &installerCalls;
        controller = std::make_unique<ApplicationController>(
            gettingStarted, sandbox.customization(), lookAndFeel, sandbox.product(), settings, lifetime, application,
            std::move(installerFake));
    }

    Zarvel::Test::TempDir dir;
    Zarvel::Test::SettingsSandbox sandbox;
    // Three locales with "de_DE" current, so the starting index is 1. "xx_XX" stands for a locale
    // that Qt cannot name.
    std::shared_ptr<Zarvel::Test::FakeLookAndFeel> lookAndFeel =
        std::make_shared<Zarvel::Test::FakeLookAndFeel>(std::list<std::string>{"en_US", "de_DE", "xx_XX"}, "de_DE");
    std::shared_ptr<Zarvel::PDF::Settings::SettingsController> settings =
        std::make_shared<Zarvel::PDF::Settings::SettingsController>(sandbox.application(), sandbox.product());
    std::shared_ptr<Fakes::Lifetime> lifetime = std::make_shared<Fakes::Lifetime>();
    std::shared_ptr<Fakes::Application> application = std::make_shared<Fakes::Application>();
    // This is just a path in the temporary folder; the file does not exist until a test writes it.
    std::shared_ptr<Fakes::GettingStarted> gettingStarted =
        std::make_shared<Fakes::GettingStarted>(dir.filePath("Getting Started.pdf"));
    QStringList installerCalls;
    Fakes::Installer* installer = nullptr;
    // Declared last and so destroyed first, while the call list that its installer writes to still
    // exists.
    std::unique_ptr<ApplicationController> controller;
};

TEST_F(ApplicationControllerTest, LanguagesAreListedByTheirOwnNames) {
    // A locale without a language name of its own is listed by its code, as "xx_XX" is.
    EXPECT_EQ(controller->getLanguagesList(), QStringList({"English", "Deutsch", "xx_XX"}));
    EXPECT_EQ(controller->getCurrentLocaleIndex(), 1);
    EXPECT_EQ(controller->property("currentLocaleIndex").toInt(), 1);

    // The current locale "fr_FR" is not in this list of one, which gives the index -1 instead of a
    // wrong entry.
    auto other = std::make_shared<Zarvel::Test::FakeLookAndFeel>(std::list<std::string>{"en_US"}, "fr_FR");
    ApplicationController unlisted(gettingStarted, sandbox.customization(), other, sandbox.product(), settings,
                                   lifetime, application);
    EXPECT_EQ(unlisted.getCurrentLocaleIndex(), -1);
}

TEST_F(ApplicationControllerTest, SettingTheLocaleIndexIgnoresOutOfRangeAndRewritesTheCurrentOne) {
    QSignalSpy changed(controller.get(), &ApplicationController::currentLocaleIndexChanged);
    // Valid indexes are 0 to 2 here, so -1 and 3 are the nearest values outside on both sides.
    // Neither may emit, switch the language or store anything.
    controller->setCurrentLocaleIndex(-1);
    controller->setCurrentLocaleIndex(3);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(lookAndFeel->setLocales.empty());
    EXPECT_FALSE(sandbox.product()->Contains("locale"));

    // Choosing the current language is not a no-op: no "locale" was stored before, and this call
    // writes it, applies it and emits the signal.
    controller->setCurrentLocaleIndex(1);  // already current
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(sandbox.product()->GetString("locale", ""), "de_DE");
    EXPECT_EQ(lookAndFeel->setLocales, std::vector<std::string>{"de_DE"});
    EXPECT_EQ(sandbox.customization()->GetCurrentLocale(), "de_DE");

    controller->setCurrentLocaleIndex(0);
    EXPECT_EQ(controller->getCurrentLocaleIndex(), 0);
    EXPECT_EQ(sandbox.product()->GetString("locale", ""), "en_US");
}

TEST_F(ApplicationControllerTest, TheDefaultApplicationPromptComesOnlyWhenItCanHelp) {
    struct Case {
        bool hidden, openWith, available, isDefault, prompt;
    };
    // Covers both values of hidden and openWith with three installer states, 2 x 2 x 3 = 12 cases.
    // Not available yet default is left out. The prompt comes in the first case alone: not hidden,
    // not opened with a file, installer available and not yet default.
    const Case cases[] = {
        {false, false, true, false, true},   {false, false, true, true, false},  {false, false, false, false, false},
        {false, true, true, false, false},   {false, true, true, true, false},   {false, true, false, false, false},
        {true, false, true, false, false},   {true, false, true, true, false},   {true, false, false, false, false},
        {true, true, true, false, false},    {true, true, true, true, false},    {true, true, false, false, false},
    };
    for (const Case& c : cases) {
        settings->getGeneralApplicationSettings()->setHideSetDefaultAppDialog(c.hidden);
        application->openWithUsed = c.openWith;
        installer->available = c.available;
        installer->isDefault = c.isDefault;
        // A new spy for each case, so the count starts at 0.
        QSignalSpy prompt(controller.get(), &ApplicationController::showDefaultAppDialog);

        controller->OnApplicationStarted();
        EXPECT_EQ(prompt.count(), 0) << "the check waits 100 ms";
        bool checked = false;
        // A prompt that must not come gives no signal to wait for. This timer marks the end of the
        // wait instead: it has the same delay but was started later, so the controller's check has
        // had its turn.
        QTimer::singleShot(100, [&checked] { checked = true; });  // due right after the controller's timer
        ASSERT_TRUE(QTest::qWaitFor([&checked] { return checked; }));
        EXPECT_EQ(prompt.count(), c.prompt ? 1 : 0)
            << "hidden " << c.hidden << ", opened with " << c.openWith << ", available " << c.available
            << ", default " << c.isDefault;
    }
}

// A question already on screen (the sign-in link that started the program) is answered first:
// the two boxes are not put one over the other.
TEST_F(ApplicationControllerTest, TheDefaultApplicationPromptWaitsForAnOpenQuestion) {
    settings->getGeneralApplicationSettings()->setHideSetDefaultAppDialog(false);
    application->openWithUsed = false;
    // With the query held, the test decides when the answer comes, here while the question is on
    // screen.
    installer->holdQuery = true;
    installer->heldAnswer = nullptr;
    QSignalSpy prompt(controller.get(), &ApplicationController::showDefaultAppDialog);
    QDialog question;
    // Application-modal but opened with show(), so it counts as an open question while the test
    // keeps running.
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&question));

    controller->OnCheckDefaultApp();
    ASSERT_TRUE(installer->heldAnswer);
    // Not the default application: with no question open this answer would bring up the prompt at
    // once, as the first case of the next test shows.
    installer->heldAnswer(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt.count(), 0) << "asked over the open question";
    question.hide();
    // The prompt was postponed, not dropped: it follows once the question is hidden, with no
    // second check or answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return prompt.count() == 1; }));
    installer->holdQuery = false;
}

// The desktop's tool answers after the check returned; what happened meanwhile still counts.
TEST_F(ApplicationControllerTest, TheDefaultApplicationPromptWaitsForTheAnswerWithoutBlocking) {
    struct Case {
        bool openedMeanwhile, hiddenMeanwhile, isDefault, prompt;
    };
    // The first case prompts; each of the others changes one condition, and that alone is enough
    // to stop it.
    const Case cases[] = {
        {false, false, false, true},
        {false, false, true, false},
        {true, false, false, false},
        {false, true, false, false},
    };
    for (const Case& c : cases) {
        settings->getGeneralApplicationSettings()->setHideSetDefaultAppDialog(false);
        application->openWithUsed = false;
        installer->holdQuery = true;
        installer->heldAnswer = nullptr;
        // The call list belongs to the fixture and grows from case to case, so it is emptied
        // before the exact comparison below.
        installerCalls.clear();
        QSignalSpy prompt(controller.get(), &ApplicationController::showDefaultAppDialog);

        controller->OnCheckDefaultApp();
        ASSERT_TRUE(installer->heldAnswer) << "the check asks without waiting";
        EXPECT_EQ(installerCalls, QStringList({"IsAvailable", "QueryIsDefault"})) << "no blocking IsDefault";
        EXPECT_EQ(prompt.count(), 0);
        // Changed after the query was sent and before it is answered. The controller therefore has
        // to read both values when the answer arrives, not remember them from the start of the
        // check.
        application->openWithUsed = c.openedMeanwhile;
        settings->getGeneralApplicationSettings()->setHideSetDefaultAppDialog(c.hiddenMeanwhile);
        // The prompt is emitted inside this call, so the count is checked without running the
        // event loop.
        installer->heldAnswer(c.isDefault);
        EXPECT_EQ(prompt.count(), c.prompt ? 1 : 0)
            << "opened " << c.openedMeanwhile << ", hidden " << c.hiddenMeanwhile << ", default " << c.isDefault;
    }
    installer->holdQuery = false;
}

TEST_F(ApplicationControllerTest, SettingTheDefaultApplication) {
    QSignalSpy errors(controller.get(), &ApplicationController::errorDialogRequested);

    // Walks through the steps in order: available, prepared, prepare if needed, then set. Here
    // preparing fails, so the last step is not reached and one error is shown.
    installer->prepared = false;
    installer->prepare = false;
    EXPECT_FALSE(controller->setDefaultApp());
    EXPECT_EQ(installerCalls, QStringList({"IsAvailable", "IsPrepared", "Prepare"})) << "no SetAsDefault";
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), "Can't set Doxenta as default app!");

    installerCalls.clear();
    // The fake still says it is not prepared, so Prepare is asked again and now lets the
    // controller go on to SetAsDefault.
    installer->prepare = true;
    EXPECT_TRUE(controller->setDefaultApp());
    EXPECT_EQ(installerCalls, QStringList({"IsAvailable", "IsPrepared", "Prepare", "SetAsDefault"}));

    // A failure of the last step is reported like a failed preparation, which makes two errors.
    installer->setAsDefault = false;
    EXPECT_FALSE(controller->setDefaultApp());
    EXPECT_EQ(errors.count(), 2);

    installerCalls.clear();
    // Ends after the first question and returns false without an error, so the count stays at 2.
    installer->available = false;
    EXPECT_FALSE(controller->setDefaultApp());
    EXPECT_EQ(installerCalls, QStringList({"IsAvailable"}));
    EXPECT_EQ(errors.count(), 2) << "no message when there is no installer";
}

TEST_F(ApplicationControllerTest, HidingThePromptIsStoredAtOnce) {
    controller->hideDefaultAppDialog(true);
    EXPECT_EQ(settings->getGeneralApplicationSettings()->getHideSetDefaultAppDialog(), 1);
    controller->hideDefaultAppDialog(false);
    EXPECT_EQ(settings->getGeneralApplicationSettings()->getHideSetDefaultAppDialog(), 0);
}

TEST_F(ApplicationControllerTest, SilentUpdateChecksFollowTheAutoUpdateSetting) {
    // QSignalSpy stores arguments as QVariant and needs the type registered before it can record
    // this signal.
    qRegisterMetaType<Zarvel::App::UpdateManager::SilentMode>();
    QSignalSpy requests(controller.get(), &ApplicationController::checkForUpdateRequested);
    // With automatic updates off, a silent check is dropped, while one the user asked for goes out
    // with mode 0. With the setting on, the silent check goes out too, with mode 1.
    sandbox.product()->SetBool("autoUpdate", false);
    controller->checkForUpdates(true);
    EXPECT_EQ(requests.count(), 0);
    controller->checkForUpdates(false);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).value<Zarvel::App::UpdateManager::SilentMode>(), 0);

    sandbox.product()->SetBool("autoUpdate", true);
    controller->checkForUpdates(true);
    ASSERT_EQ(requests.count(), 2);
    EXPECT_EQ(requests.at(1).at(0).value<Zarvel::App::UpdateManager::SilentMode>(), 1);
}

TEST_F(ApplicationControllerTest, TheGettingStartedDocumentGoesToRecentOrIsOpened) {
    QSignalSpy recent(controller.get(), &ApplicationController::addToRecent);
    // openDocument is overloaded; qOverload picks the form with the path alone.
    QSignalSpy opened(controller.get(), qOverload<QString>(&ApplicationController::openDocument));
    {
        Zarvel::Test::LogCapture log;
        // The fake counts the copy but creates no file, so the controller finds nothing
        // afterwards: it logs an error and adds nothing to the recent list.
        controller->HandleFirstStart();
        EXPECT_EQ(gettingStarted->copies, 1);
        EXPECT_EQ(recent.count(), 0) << "the copy did not appear";
        EXPECT_TRUE(log.contains(google::GLOG_ERROR, "Getting started file doesn't exists but must be"));
    }

    // Now the file exists, so the second start skips copying, and the count stays at 1.
    const QString copy = dir.writeFile("Getting Started.pdf", "%PDF-1.4");
    controller->HandleFirstStart();
    EXPECT_EQ(gettingStarted->copies, 1) << "an existing copy is used as it is";
    ASSERT_EQ(recent.count(), 1);
    EXPECT_EQ(recent.at(0).at(0).toString(), copy);

    controller->showGettingStarted();
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), copy);
}

TEST_F(ApplicationControllerTest, FilesFromTheDesktopOpenWithTheContextMethod) {
    // The two-argument form, whose second value tells how the file was opened.
    QSignalSpy opened(controller.get(), qOverload<QString, QString>(&ApplicationController::openDocument));
    controller->OpenFileFromContextMenu("/docs/a.pdf");
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0), QVariantList({"/docs/a.pdf", "CONTEXT"}));
}

TEST_F(ApplicationControllerTest, ClosingTheProgramAsksTheLifetimeManagerOnce) {
    controller->handleClosingProgram();
    EXPECT_EQ(lifetime->quits, 1);
}

}  // namespace
