/*
 * Starts the composed main program and checks its signal connections one by one: a table pairs an
 * action, mostly emitting a sender's signal, with a condition that shows the receiver ran.
 * Conditions read signal spies, recorded tracker events, a replaced update check function, or the
 * list of recent files. The cases share one running program, and their expected counts build on
 * the cases before them. Moving, adding or dropping a case therefore changes what later ones must
 * expect.
 */
#include "ProgramHarness.h"

#include <AppUtils/InstanceHandOver.h>
#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/View/ApplicationWindow.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <future>
#include <string>
#include <vector>

using namespace Zarvel;
using namespace Zarvel::PDF;
using Zarvel::PDF::Testing::ExpectEveryEffect;
using Zarvel::PDF::Testing::ProgramTest;

namespace {

class ConnectionsTest : public ProgramTest {
protected:
    // Compares names only, over all that the tracker has recorded so far. It shows that a case
    // sent its event only if nothing sent that name earlier.
    bool Sent(const std::string& event) const {
        for (const auto& call : tracker->events()) {
            if (call.name == event) {
                return true;
            }
        }
        return false;
    }
    int RecentCount() const { return P().recentFiles->GetModel()->rowCount(); }
    // Dereferences program, so it can be used only once program is set; the test calls it after
    // Start().
    ProgramParts& P() const { return program->Parts(); }
};

// Each connection of the main program, shown once: emit the sender's signal, see the effect.
TEST_F(ConnectionsTest, EverySignalReachesItsReceiver) {
    // Each file has its own part: first is opened, reloaded and renamed, second is opened with a
    // method and later removed, and third enters the list by signal alone before it is handed over
    // through the pipe.
    const QString first = WritePdf("first.pdf"), second = WritePdf("second.pdf"), third = WritePdf("third.pdf");
    ASSERT_TRUE(Start());
    // The reference and the raw pointers below borrow from the parts that program holds, so
    // program must stay in place until the test ends.
    ProgramParts& p = P();
    ApplicationController* controller = p.applicationController.get();
    ModelController* model = p.model.get();
    GuiController* gui = p.gui.get();
    DoxentaApplication* app = p.app.get();

    // Replaces the real check with a recorder of the requested mode, so a case can compare the
    // whole list and notice an extra check as well as a missing one.
    std::vector<App::UpdateManager::SilentMode> checks;
    p.updateChecker->SetCheckFunction([&](const App::UpdateManager::Initializer& init) {
        checks.push_back(init.silentMode);
    });
    QSignalSpy opened(model, &ModelController::documentOpened);
    // The signal is overloaded, so qOverload picks the variant to watch. Opens with a path alone
    // are counted apart from those that also carry a method.
    QSignalSpy openRequests(controller, qOverload<QString, QString>(&ApplicationController::openDocument));
    QSignalSpy plainOpenRequests(controller, qOverload<QString>(&ApplicationController::openDocument));
    QSignalSpy localeChanged(controller, &ApplicationController::currentLocaleIndexChanged);
    QSignalSpy defaultAppAsked(controller, &ApplicationController::showDefaultAppDialog);
    // The entry may arrive after Start() returns. Reading recentAtStart before it is there would
    // put every later sum off by one.
    ASSERT_TRUE(RunUntil([&] { return RecentCount() > 0; })) << "the first start adds Getting Started";
    const int recentAtStart = RecentCount();
    std::future<App::HandOverResult> handOver;

    // With recentAtStart at 1, the list holds 4 files after case 14, 5 after 15, 4 after 16, 3
    // after 18 and none after 17. handOver lives outside the table because a future from
    // std::async waits in its destructor, which inside the action would block this thread.
    ExpectEveryEffect({
        {"1 aboutToQuit -> TrackAppExit",
         [&] { QMetaObject::invokeMethod(app, "aboutToQuit", Qt::DirectConnection); },
         [&] { return Sent("APP_EXIT"); }},
        {"2 checkForUpdateRequested -> RunUpdateCheck",
         [&] { emit controller->checkForUpdateRequested(App::UpdateManager::Silent); },
         [&] { return checks == std::vector<App::UpdateManager::SilentMode>{App::UpdateManager::Silent}; }},
        {"3 openDocument(path) -> OpenDocument", [&] { emit controller->openDocument(first); },
         [&] { return opened.count() == 1; }},
        {"4 openDocument(path, method) -> OpenDocument", [&] { emit controller->openDocument(second, "CONTEXT"); },
         [&] { return opened.count() == 2; }},
        {"5 TrackOpenGettingStarted", [&] { emit model->TrackOpenGettingStarted(); },
         [&] { return Sent("GS_OPENED"); }},
        {"6 TrackDocumentSaved -> TrackDocSaved",
         [&] { emit model->TrackDocumentSaved(Statistics::SaveType(0), true); }, [&] { return Sent("DOC_SAVED"); }},
        {"7 TrackError -> TrackAppError", [&] { emit model->TrackError(Statistics::ErrorType(0)); },
         [&] { return Sent("APP_ERROR"); }},
        {"8 TrackPrint -> TrackPrintDoc",
         [&] { emit model->TrackPrint(PrintDialogParams{}, Statistics::PrintParams::Toolbar); },
         [&] { return Sent("PRINT_DOC"); }},
        {"9 LocaleChanged -> setCurrentLocaleIndex", [&] { emit gui->LocaleChanged(0); },
         [&] { return localeChanged.count() == 1; }},
        {"10 AutoUpdateCheckRequested -> checkForUpdates(true), only with automatic updates on",
         [&] {
             // Drops the check recorded by case 2. Of the two requests below, only the one made
             // while the setting is on may add an entry.
             checks.clear();
             emit app->AutoUpdateCheckRequested();
             p.productSettings->SetBool("autoUpdate", false);
             emit app->AutoUpdateCheckRequested();
         },
         [&] { return checks == std::vector<App::UpdateManager::SilentMode>{App::UpdateManager::Silent}; }},
        {"11 ApplicationStarted -> OnApplicationStarted", [&] { emit app->ApplicationStarted(); },
         [&] { return defaultAppAsked.count() == 1; }},
        {"12 CheckForUpdates -> checkForUpdates(false), whatever the setting",
         [&] {
             // The setting is still off from case 10, so the NotSilent entry shows that this
             // request ignores it.
             checks.clear();
             emit gui->CheckForUpdates();
         },
         [&] { return checks == std::vector<App::UpdateManager::SilentMode>{App::UpdateManager::NotSilent}; }},
        {"13 OpenGettingStarted -> showGettingStarted", [&] { emit gui->OpenGettingStarted(); },
         [&] { return plainOpenRequests.count() == 2; }},
        {"14 model addToRecent -> AddRecentFile", [&] { emit model->addToRecent(third, FileIdentity{}); },
         [&] { return RecentCount() == recentAtStart + 3; }},
        {"15 controller addToRecent -> AddRecentFile", [&] { emit controller->addToRecent(WritePdf("fourth.pdf")); },
         [&] { return RecentCount() == recentAtStart + 4; }},
        {"extra DocumentSaved -> AddRecentFile, with the size written",
         [&] {
             // Appending makes the size on disk differ from the one at case 14. Closing before the
             // signal flushes the bytes, so the receiver can read the final size.
             QFile grown(third);
             ASSERT_TRUE(grown.open(QIODevice::Append));
             grown.write(QByteArray(4096, ' '));
             grown.close();
             emit model->DocumentSaved(ioPath(third.toStdString()));
         },
         [&] {
             // An unchanged count with the new size in row 0 means the entry was updated and leads
             // the list, not added twice.
             return RecentCount() == recentAtStart + 4 &&
                    P().recentDocuments->GetFileSize(0) == QFileInfo(third).size();
         }},
        {"extra documentReloaded -> AddRecentFile, with the size read again",
         [&] {
             QFile grown(first);
             ASSERT_TRUE(grown.open(QIODevice::Append));
             grown.write(QByteArray(2048, ' '));
             grown.close();
             // The first record of opened comes from case 3, so its second argument identifies the
             // document of first.
             model->reloadDocument(opened.at(0).at(1).toInt());
         },
         [&] {
             return RecentCount() == recentAtStart + 4 &&
                    P().recentDocuments->GetDocumentPath(0) == QFileInfo(first).canonicalFilePath() &&
                    P().recentDocuments->GetFileSize(0) == QFileInfo(first).size();
         }},
        {"16 removeRecent -> RemoveFromRecent(QUrl)", [&] { emit model->removeRecent(QUrl::fromLocalFile(third)); },
         [&] { return RecentCount() == recentAtStart + 3; }},
        {"19 RenameRecentFilesRequested -> RenameRecentFiles",
         [&] { emit gui->RenameRecentFilesRequested({first}, "renamed"); },
         [&] { return QFileInfo::exists(QFileInfo(first).absolutePath() + "/renamed.pdf"); }},
        {"18 RemoveRecentFilesRequested -> RemoveFromRecent(QStringList)",
         [&] { emit gui->RemoveRecentFilesRequested({second}); },
         [&] { return RecentCount() == recentAtStart + 2; }},
        {"17 ClearRecentClicked -> ClearRecentFiles", [&] { emit gui->ClearRecentClicked(); },
         [&] { return RecentCount() == 0; }},
        {"31 newConnection -> ServeOtherInstances",
         // A second start is another process: sending from this thread would hold the receiver.
         [&] { handOver = std::async(std::launch::async, [&] { return App::SendToRunningInstance(p.pipeName, third, 5000); }); },
         [&] { return openRequests.count() == 2 && openRequests.last().at(0).toString() == third; }},
        {"extra ActivateMainWindow -> OnActivateMainWindowRequested",
         [&] {
             // Minimized first, since a window already showing would meet the condition without
             // the signal.
             Window()->showMinimized();
             emit app->ActivateMainWindow();
         },
         [&] { return !Window()->isMinimized(); }},
        {"30 AllWindowsClosed -> handleClosingProgram", [&] { emit p.windows->AllWindowsClosed(); },
         [&] { return p.lifetime->isQuitting(); }},
    });
    // Case 4 sent the same method, but last() is the request of case 31, whose path was matched
    // with third above.
    EXPECT_EQ(openRequests.last().at(1).toString(), "CONTEXT") << "the pipe's path opens as from the context menu";
}

}  // namespace
