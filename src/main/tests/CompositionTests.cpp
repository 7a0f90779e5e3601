/*
 * Composes the real program on the shared harness and checks it from outside: the names its QML
 * sees, its menus and windows, the services in the application's context, recent files and their
 * previews, the account, and the order of teardown. Most tests call Start(), drive a part through
 * P() and wait with signal spies or RunUntil(), because much of the work finishes in the event
 * loop or on other threads. Tests about lifetime keep weak pointers and then reset the program.
 * Makers and watchers that a test installs for composition have to be in place before Start() and
 * are cleared after it.
 */
#include "ProgramHarness.h"

#include <Docfila/FileInfo.h>
#include <Foliandra/Model/IDocumentInteractions.h>
#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/QML/FilesListModel.h>
#include <Foliandra/UI/ConvertWindow.h>
#include <Foliandra/UI/MergeWindow.h>
#include <Foliandra/View/ApplicationWindow.h>
#include <Foliandra/View/MenuBar.h>
#include <Foliandra/View/TabWidget.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/PdfFixtures.h>

#include <QAction>
#include <QCommandLineParser>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTranslator>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarvel;
using namespace Zarvel::PDF;
using Zarvel::PDF::Testing::ProgramTest;

namespace {

// The QML context of the window's first tab, once its content has loaded.
QQmlContext* FirstTabContext(UI::ApplicationWindow* window) {
    // The tab is looked up anew on each poll, since neither the tab widget nor its QML content
    // need exist yet when the wait begins.
    QQuickWidget* tab = nullptr;
    ProgramTest::RunUntil([&] {
        auto* tabs = window->findChild<UI::TabWidget*>();
        tab = tabs ? qobject_cast<QQuickWidget*>(tabs->widget(0)) : nullptr;
        return tab && tab->rootObject();
    });
    // The wait can also end by running out of time, so the tab is tested again; the caller then
    // gets null and has to check for it.
    return tab && tab->rootObject() ? QQmlEngine::contextForObject(tab->rootObject()) : nullptr;
}

// In QML, typeof gives "undefined" for a name that does not exist, where reading the name itself
// would raise an error. Present and absent names can thus be tested the same way.
QString TypeOf(QQmlContext* context, const QString& name) {
    QQmlExpression expression(context, nullptr, "typeof " + name);
    return expression.evaluate().toString();
}

class CompositionTest : public ProgramTest {};

// Tells, when the registry lets it go, whether the extension manager is still there and how
// many owners the product settings have left.
struct TeardownProbe : public virtual App::ITest {
    // Filled in by the test after construction and before the program is reset, as the destructor
    // reads through it without a check.
    ProgramParts* parts = nullptr;
    std::weak_ptr<App::ProductSettingsManager> product;
    // The findings are written through pointers to the test's locals, because the probe itself is
    // gone by the time they are read.
    bool* extensionsThere;
    long* productOwners;
    TeardownProbe(bool* there, long* owners) : extensionsThere(there), productOwners(owners) {}
    ~TeardownProbe() override {
        *extensionsThere = parts->extensions != nullptr;
        *productOwners = product.use_count();
    }
    void ApplyOptions(QCommandLineParser&) override {}
    void OnStart(QCommandLineParser&) override {}
    QList<QCommandLineOption> Options() const override { return {}; }
};

TEST_F(CompositionTest, TestModeGoesAfterTheSettingsAndBeforeTheExtensionManager) {
    ASSERT_TRUE(Start());
    bool extensionsThere = false;
    long productOwners = -1;
    {
        // The inner scope drops the test's own reference, which leaves the registry as owner. Held
        // any longer, the probe would outlive the program and report too late.
        auto probe = std::make_shared<TeardownProbe>(&extensionsThere, &productOwners);
        probe->parts = &P();
        probe->product = P().productSettings;
        P().testing->addTest(probe);
    }
    // The probe's weak pointer does not add to this count, so a lower number during teardown means
    // that real owners have let go.
    const long ownersBefore = P().productSettings.use_count();
    program.reset();
    EXPECT_TRUE(extensionsThere);
    // The value starts at -1, so a probe that was not destroyed passes this check but fails the
    // next one, which wants more than 0.
    EXPECT_LT(productOwners, ownersBefore) << "the program's pointers to the settings went first";
    EXPECT_GT(productOwners, 0) << "the application object's context still holds them";
}

// The cloud's and the account's names, which exist only with an account.
const char* const kCloudNames[] = {"cloudFilesModel", "cloudFilesController", "accountGuiController"};

TEST_F(CompositionTest, ANewTabSeesEveryRootContextName) {
    ASSERT_TRUE(Start());
    QQmlContext* context = FirstTabContext(Window());
    ASSERT_NE(context, nullptr);
    for (const char* name : {"menuController", "guiController", "fontsModel", "recentFilesModel", "modelController",
                             "statisticsController", "settingsController", "guiLogsController",
                             "applicationController", "fileUtils", "sizeConverterUtils", "shortcutProvider",
                             "customizationManager", "windowsController", "convertationController"}) {
        EXPECT_EQ(TypeOf(context, name), "object") << name;
    }
    for (const char* name : kCloudNames) {
        EXPECT_EQ(TypeOf(context, name), "object") << name;
    }
}

// Convert and merge are on in every window, whatever the tab shows.
void ExpectConvertAndMergeEnabled(UI::ApplicationWindow* window) {
    auto* bar = window->findChild<UI::MenuBar*>("menuBar");
    ASSERT_NE(bar, nullptr);
    // Sends what opening a menu would send, so that items updated at that moment have their
    // current state before they are looked at.
    for (QMenu* menu : bar->findChildren<QMenu*>()) {
        emit menu->aboutToShow();
    }
    for (const char* name : {"mergeFilesMenuItem", "convertFilesMenuItem"}) {
        auto* action = bar->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->isEnabled()) << name;
    }
}

TEST_F(CompositionTest, ConvertAndMergeMenuItemsAreOnInEveryWindow) {
    ASSERT_TRUE(Start());
    UI::ApplicationWindow* first = Window();
    ExpectConvertAndMergeEnabled(first);
    // The second window must be there as soon as the signal returns; the count below is read
    // without running the event loop.
    emit first->OpenNewWindowRequested();
    ASSERT_EQ(P().windows->windowsCount(), 2);
    UI::ApplicationWindow* second = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<UI::ApplicationWindow*>(widget);
        // Keeps the last match: any application window that is not the first replaces the one
        // found so far, and other widgets leave it alone.
        second = window && window != first ? window : second;
    }
    ASSERT_NE(second, nullptr);
    ExpectConvertAndMergeEnabled(second);
}

// The one shown window of that host class, once it is visible; null when none came.
template <typename Host>
Host* ShownWindow() {
    // Looks through the top-level widgets until one of that class is visible. Should there be
    // several, the last in the list is returned.
    Host* found = nullptr;
    ProgramTest::RunUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* host = qobject_cast<Host*>(widget); host && host->isVisible())
                found = host;
        }
        return found != nullptr;
    });
    return found;
}

// Convert on a changed tab shows the window with a temporary copy, the tabs hear of it, and
// closing it by the system's close removes the copy.
TEST_F(CompositionTest, TheConvertWindowTakesAChangedTabAsACopyAndRemovesItOnClose) {
    const QString path = WritePdf("changed.pdf");
    ASSERT_TRUE(Start());
    QSignalSpy opened(P().model.get(), &ModelController::documentOpened);
    P().model->OpenDocument(path);
    ASSERT_TRUE(opened.count() > 0 || opened.wait(10000));
    const int id = opened.at(0).at(1).toInt();
    P().model->rotatePages(id, {0}, true);
    // The change has to have reached the model before the window is asked for, because it is the
    // unsaved change that calls for a copy instead of the file itself.
    ASSERT_TRUE(RunUntil([&] { return (*P().model->GetModel(id))->HasChanges(); }));
    QSignalSpy shown(P().windows.get(), &UI::WindowsController::convertWindowShown);
    QSignalSpy closing(P().windows.get(), &UI::WindowsController::convertWindowClosing);

    P().windows->showConvertWindowRequested();
    auto* window = ShownWindow<UI::ConvertWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(shown.count(), 1);
    const QList<QUrl> files = P().convertWindow->model()->GetUrls();
    ASSERT_EQ(files.size(), 1);
    const QString copy = files.front().toLocalFile();
    // A different path that exists on disk tells the copy from the original; the same path is
    // checked again after the close.
    EXPECT_NE(copy, path);
    EXPECT_TRUE(QFile::exists(copy));

    window->close();
    // Checked straight after close() returns, so both the signal and the removal of the copy must
    // happen within that call.
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(QFile::exists(copy));
}

// The start page's Merge with two files opens one new tab beside the first with every page.
TEST_F(CompositionTest, MergingTwoFilesOpensTheMergedDocumentInATab) {
    // The page counts differ, 2 and 3, so the merged total of 5 cannot come from one file taken
    // twice, which would give 4 or 6.
    const QString first = WritePdf("first.pdf", 2);
    const QString second = WritePdf("second.pdf", 3);
    ASSERT_TRUE(Start());
    QSignalSpy opened(P().model.get(), &ModelController::documentOpened);
    QSignalSpy closing(P().windows.get(), &UI::WindowsController::mergeWindowClosing);
    P().windows->showMergeWindowAndAppendFilesRequested({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    auto* window = ShownWindow<UI::MergeWindow>();
    ASSERT_NE(window, nullptr);

    // Called by name through the meta-object, as the window's own Merge button would be heard,
    // without a click on a QML item.
    QMetaObject::invokeMethod(window, "MergeFilesRequested");
    ASSERT_TRUE(opened.count() > 0 || opened.wait(30000));
    ASSERT_EQ(opened.count(), 1);
    const QString merged = opened.at(0).at(0).toUrl().toLocalFile();
    // The result lies beside the first input and takes its base name: first.pdf becomes
    // first(merged).pdf.
    EXPECT_EQ(merged, QFileInfo(first).absolutePath() + "/first(merged).pdf");
    const std::optional<PagesModel*> model = P().model->GetModel(opened.at(0).at(1).toInt());
    // The result is an optional that holds a pointer, so both are tested before the pointer is
    // used.
    ASSERT_TRUE(model && *model);
    EXPECT_EQ((*model)->rowCount(), 5);
    EXPECT_TRUE(closing.count() > 0 || closing.wait(5000));
    EXPECT_EQ(closing.count(), 1) << "the window closes after the merge";
}

// Answers the convert window's folder question with one folder; nothing else is asked here.
class ChosenFolder : public IDocumentInteractions {
public:
    // The other questions get answers that do nothing: no password, a cancelled save, an empty
    // name. A conversion that took one of those paths would therefore not reach the chosen folder.
    explicit ChosenFolder(QString folder) : folder_(std::move(folder)) {}
    std::optional<std::string> AskPassword(const QString&, bool) override { return std::nullopt; }
    int AskSave(const QString&, int, QWidget*) override { return Cancelled; }
    void ShowProperties(const DocumentProperties&) override {}
    QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    int SendDocument(const QString&) override { return 0; }
    QString GetExistingDirectory(const QString&, const QString&) override { return folder_; }
    void ShowInFileManager(const ioPath&) override {}
    QList<QUrl> GetOpenFileUrls(QWidget*, const QString&, const QUrl&, const QString&, QString*) override {
        return {};
    }

private:
    QString folder_;
};

// A picture converted in the window becomes a PDF, and "Open file" opens it in a tab.
TEST_F(CompositionTest, AConversionInTheWindowOpensItsResultInATab) {
    // This PDF is written just to learn the test's folder; the picture and the output folder are
    // then put beside it.
    const QString folder = QFileInfo(WritePdf("unused.pdf")).absolutePath();
    const QString scan = folder + "/scan.png";
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(scan, "PNG"));
    const QString out = folder + "/out";
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(Start());
    // Set before the conversion starts, since the folder is asked for on the way and a real dialog
    // would block the test.
    P().convertWindow->SetInteractions(std::make_shared<ChosenFolder>(out));

    P().windows->showConvertWindowAndAppendFilesRequested({QUrl::fromLocalFile(scan)});
    auto* window = ShownWindow<UI::ConvertWindow>();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->rootObject(), nullptr);
    EXPECT_EQ(P().convertWindow->GetDestComboboxText(), "PDF");
    // The signal comes when the state turns on and again when it turns off, so two changes mean
    // the conversion has started and finished. Testing the state alone could succeed before the
    // start.
    QSignalSpy running(P().convertWindow.get(), &UI::ConvertWindowController::convertationRunningChanged);
    QMetaObject::invokeMethod(window->rootObject(), "convertFilesRequested", Q_ARG(bool, false));
    ASSERT_TRUE(RunUntil([&] { return running.count() >= 2; }, 30000)) << "started and finished";
    EXPECT_FALSE(P().convertWindow->IsConvertationRunning());

    // What the progress window's "Open file" does: the window closes, then the results open.
    QSignalSpy opened(P().model.get(), &ModelController::documentOpened);
    QMetaObject::invokeMethod(window->rootObject(), "windowClosing");
    QMetaObject::invokeMethod(window->rootObject(), "openConvertedFilesRequested");
    ASSERT_TRUE(opened.count() > 0 || opened.wait(10000));
    EXPECT_EQ(QFileInfo(opened.at(0).at(0).toUrl().toLocalFile()).absolutePath(), out);
    EXPECT_TRUE(opened.at(0).at(0).toUrl().toLocalFile().endsWith(".pdf"));
}

TEST_F(CompositionTest, TheContextHoldsTheProgramsGatewayAndEveryServiceBeforeAnyWindow) {
    ASSERT_TRUE(Start());
    DoxentaApplication& app = *P().app;
    // Compares pointers, not behaviour: the context must hold the very object that the program's
    // parts hold.
    EXPECT_EQ(app.Get<ExternalStimulus::IGateway>(), P().gateway) << "row 13, not the application's first gateway";
    EXPECT_EQ(app.Get<App::ICustomizationManager>(), P().customization);
    EXPECT_EQ(app.Get<App::ILookAndFeelManager>(), P().lookAndFeel);
    EXPECT_EQ(app.Get<App::ILaunchTypeProcessor>(), P().launchType);
    EXPECT_EQ(app.Get<App::ILinksManager>(), P().links);
    EXPECT_EQ(app.Get<App::ICrashTracker>(), P().crashTracker);
    EXPECT_EQ(P().productSettings->GetString("locale", ""), P().lookAndFeel->GetCurrentLocale());
    // The five extensions have unrelated types. Cast to shared pointers to void they fit into one
    // list, and a missing one still tests as false.
    for (const auto& extension : {std::static_pointer_cast<void>(P().extensions->GetExtension<App::PreferredBrowser>()),
                                  std::static_pointer_cast<void>(P().extensions->GetExtension<App::InstanciaUpdater>()),
                                  std::static_pointer_cast<void>(P().extensions->GetExtension<App::InstallerUpdater>()),
                                  std::static_pointer_cast<void>(P().extensions->GetExtension<App::EmailCollector>()),
                                  std::static_pointer_cast<void>(P().extensions->GetExtension<App::AutoUpdateRequester>())}) {
        EXPECT_TRUE(extension);
    }
    EXPECT_TRUE(P().lifetime->isStarted());
}

TEST_F(CompositionTest, EachFileConsumerHoldsItsOwnHashAndFileSystemUntilItGoes) {
    // Weak pointers to void can follow objects of both kinds in one list without keeping them
    // alive, which the checks after the reset rely on.
    std::vector<std::weak_ptr<void>> made;
    SetFileServicesWatcher([&](const FileServices& files) {
        made.push_back(files.hash);
        made.push_back(files.fileSystem);
    });
    ASSERT_TRUE(Start());
    SetFileServicesWatcher(nullptr);
    // Five consumers with a hash and a file system each make 5 x 2 = 10 entries.
    ASSERT_EQ(made.size(), 10u) << "the cloud manager, the cloud files, the cloud files controller, "
                                   "the recent-documents manager and the recent files controller";
    // Addresses are compared in a set, so two consumers that shared one object would bring its
    // size below 10.
    std::set<const void*> distinct;
    for (const auto& object : made) {
        EXPECT_FALSE(object.expired()) << "held by its consumer";
        distinct.insert(object.lock().get());
    }
    EXPECT_EQ(distinct.size(), 10u);
    const std::weak_ptr<AbstractFileManager> manager = P().recentDocuments;
    const std::weak_ptr<RecentFilesController> controller = P().recentFiles;
    program.reset();
    EXPECT_TRUE(manager.expired() && controller.expired());
    for (const auto& object : made) {
        EXPECT_TRUE(object.expired()) << "gone with its consumer";
    }
}

TEST_F(CompositionTest, RecentDocumentsTakeTheirPreviewsFromTheModelController) {
    const QString path = WritePdf("preview.pdf", 2);
    ASSERT_TRUE(Start());
    // The record is listed at once; its preview is written once encoded.
    QSignalSpy written(P().recentDocuments.get(), qOverload<int>(&AbstractFileManager::FileUpdated));
    P().recentDocuments->Add(std::make_shared<FileInfo>(ioPath(path.toStdString()), "md5"));
    // Other records (the getting-started document's) are told about too: the check waits for
    // the update of this one, which carries its preview.
    ASSERT_EQ(P().recentDocuments->GetDocumentPath(0), path);
    ASSERT_TRUE(RunUntil([&] {
        for (const QList<QVariant>& update : written) {
            // An update of row 0 alone is not enough, as it can come before the preview is
            // written; the "Small" picture must have an address too.
            if (update.at(0).toInt() == 0 && !P().recentDocuments->GetPreviewsSet(0).value("Small").toUrl().isEmpty()) {
                return true;
            }
        }
        return false;
    }));
    const QString preview = P().recentDocuments->GetPreviewsSet(0).value("Small").toUrl().toLocalFile();
    QImage stored;
    ASSERT_TRUE(stored.load(preview)) << preview.toStdString();
    const QImage expected = P().model->GetDocumentPreview(path);
    ASSERT_FALSE(expected.isNull());
    // Both images are brought to one pixel format first, since QImage compares unequal when the
    // formats differ. The comparison is exact, so the preview has to be stored without loss.
    EXPECT_EQ(stored.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32))
        << preview.toStdString();
}

TEST_F(CompositionTest, AStartupFileKeepsTheDefaultApplicationQuestionAwayEvenOnASlowStart) {
    const QString path = WritePdf("opened by the desktop.pdf");
    ASSERT_TRUE(Start({path}));
    // The spies can be attached after Start() because the timers concerned fire from the event
    // loop, which first runs in the wait below.
    QSignalSpy asked(P().applicationController.get(), &ApplicationController::showDefaultAppDialog);
    QSignalSpy opened(P().model.get(), &ModelController::documentOpened);
    // Both the file's timer and the check's are overdue when the loop first runs.
    QThread::msleep(300);
    ASSERT_TRUE(RunUntil([&] { return opened.count() > 0; }));
    // Gives a late question another 300 ms to appear before its absence is checked.
    QTest::qWait(300);
    EXPECT_TRUE(P().app->IsOpenWithUsed());
    EXPECT_EQ(asked.count(), 0);
}

// Answers every text of the probe's context with a marked copy.
class MarkingTranslator : public QTranslator {
public:
    // Qt sends no language change for a translator that says it is empty, so this one has to say
    // it is not.
    bool isEmpty() const override { return false; }
    // A null string tells Qt to go on to the next translator or the source text, so texts outside
    // the probe stay as they are. "Open" in the probe becomes "[Open]".
    QString translate(const char* context, const char* source, const char*, int) const override {
        return QByteArray(context) == "Probe" ? QStringLiteral("[%1]").arg(source) : QString();
    }
};

TEST_F(CompositionTest, ALanguageChangeRetranslatesTheQmlOfATab) {
    ASSERT_TRUE(Start());
    QQmlContext* context = FirstTabContext(Window());
    ASSERT_NE(context, nullptr);
    QQmlComponent component(P().engine.get());
    // The URL matters: qsTr() takes the file's base name as its context, so Probe.qml yields the
    // "Probe" that the translator answers to.
    component.setData("import QtQuick 2.0\nItem { property string label: qsTr(\"Open\") }", QUrl("qrc:/Probe.qml"));
    std::unique_ptr<QObject> probe(component.create(context));
    ASSERT_TRUE(probe) << component.errorString().toStdString();
    EXPECT_EQ(probe->property("label").toString(), "Open");

    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);  // sends the language change
    EXPECT_TRUE(RunUntil([&] { return probe->property("label").toString() == "[Open]"; }));
    QCoreApplication::removeTranslator(&translator);
}

TEST_F(CompositionTest, ClosingTheLastWindowEndsTheLoopAndTeardownRunsBackwards) {
    ASSERT_TRUE(Start());
    QSignalSpy allClosed(P().windows.get(), &UI::WindowsController::AllWindowsClosed);

    // Who is still alive when each of the front objects goes.
    std::vector<std::string> order;
    // Held weakly so that the test does not itself keep the settings alive; the QPointer below
    // does the same for the application object and turns null when it is destroyed.
    std::weak_ptr<App::ISettingsManager> product = P().productSettings;
    std::weak_ptr<App::ISettingsManager> application = P().applicationSettings;
    QPointer<DoxentaApplication> app = P().app.get();
    bool settingsAliveThroughout = true;
    const auto watch = [&](QObject* object, const char* name) {
        QObject::connect(object, &QObject::destroyed, [&, name] {
            order.push_back(name);
            // Sampled at every reported destruction. One sample that finds any of the three gone
            // turns the flag off for good.
            settingsAliveThroughout = settingsAliveThroughout && !product.expired() && !application.expired() && app;
        });
    };
    watch(P().windows.get(), "windows");
    watch(P().engine.get(), "engine");
    watch(P().converter.get(), "converter");
    watch(P().guiLogs.get(), "guiLogs");
    watch(P().recentFiles.get(), "recentFiles");
    watch(P().model.get(), "model");
    watch(P().applicationController.get(), "applicationController");
    watch(P().settingsController.get(), "settingsController");
    watch(P().gui.get(), "gui");
    watch(P().statistics.get(), "statistics");
    // Made while the application object lives and kept beyond it, to be called again at the end of
    // the test.
    const std::shared_ptr<IApplication> proxy = std::make_shared<ApplicationProxy>(P().app.get());

    // The close waits for the event loop that Exec() starts. Closed before it, the window would
    // have gone with no loop running to be ended.
    QTimer::singleShot(0, Window(), [this] { Window()->close(); });
    EXPECT_EQ(program->Exec(), 0);
    EXPECT_EQ(allClosed.count(), 1);

    // Drops the calls made while the program ran, so that what is read below was recorded during
    // teardown.
    tracker->clear();
    program.reset();
    EXPECT_EQ(order, (std::vector<std::string>{"windows", "engine", "converter", "guiLogs", "recentFiles", "model",
                                               "applicationController", "settingsController", "gui", "statistics"}));
    EXPECT_TRUE(settingsAliveThroughout) << "the settings and the application object go after them";
    EXPECT_TRUE(product.expired());
    EXPECT_FALSE(app);
    ASSERT_FALSE(tracker->calls().empty());
    // Shutdown must come last: any call to the tracker after it would take its place at the end of
    // the list.
    EXPECT_EQ(tracker->calls().back().kind, Zarvel::Test::RecordingTracker::Kind::Shutdown);

    EXPECT_FALSE(proxy->IsOpenWithUsed()) << "the proxy outlived the application object";
    // With the application object gone there is nothing to quit; the call has to return without
    // touching it.
    proxy->Quit();
}

}  // namespace

namespace {

using Zarvel::Test::LogCapture;

// A file that opens only with its password keeps the recent preview made while it was open, and
// closing it logs no error for a preview that cannot be drawn.
TEST_F(CompositionTest, APasswordFileGetsItsRecentPreviewAndItsCloseLogsNoError) {
    ASSERT_TRUE(Start());
    const QString path = QFileInfo(WritePdf("numbered.pdf")).absolutePath() + "/locked.pdf";
    // The file has different user and owner passwords, and the one used to open it below is the
    // user's.
    ASSERT_TRUE(Zarvel::Test::Fixtures::WriteEncryptedPdf(path.toStdString(), 2, "secret", "owner",
                                                          Zarvel::Test::Fixtures::kAllPermissions));
    // Captured from here on, so that messages of the start itself do not count as errors of this
    // file.
    LogCapture log;
    QSignalSpy opened(P().model.get(), &ModelController::documentOpened);
    P().model->openDocumentWithPassword({{"url", QUrl::fromLocalFile(path)}, {"password", "secret"}});
    ASSERT_TRUE(opened.count() > 0 || opened.wait(10000));
    // Drawn on the engine's pool, encoded on Qt's.
    const auto previewOfFirstRecord = [this] {
        // Each poll first lets Qt's pool finish its encoding, then looks at the record; RunUntil()
        // in between delivers what the workers posted. If time runs out the result is an empty
        // map, which the callers test for.
        RunUntil([this] {
            QThreadPool::globalInstance()->waitForDone();
            return !P().recentDocuments->GetPreviewsSet(0).isEmpty();
        });
        return P().recentDocuments->GetPreviewsSet(0);
    };
    ASSERT_EQ(P().recentDocuments->GetDocumentPath(0), path);
    EXPECT_FALSE(previewOfFirstRecord().isEmpty()) << "made once it opened";

    P().model->CloseDocument(path);  // its tab closes, as at the end of the program
    // The close completes in the event loop. Looking at the previews before the document is off
    // the list would test the state while it was still open.
    ASSERT_TRUE(RunUntil([this] { return P().model->getOpenedDocumentsPaths().isEmpty(); }));
    ASSERT_EQ(P().recentDocuments->GetDocumentPath(0), path);
    const QMap<QString, QVariant> previews = previewOfFirstRecord();
    ASSERT_FALSE(previews.isEmpty()) << "kept once it closed";
    for (const QVariant& file : previews) {
        // An entry in the record does not prove much by itself, so each file it names must still
        // be on disk.
        EXPECT_TRUE(QFileInfo(file.toUrl().toLocalFile()).isFile()) << file.toString().toStdString();
    }
    EXPECT_EQ(log.count(google::GLOG_ERROR), 0) << log.dump();
    EXPECT_EQ(log.dump().find("secret"), std::string::npos) << "the password is nowhere in the log";
}

TEST_F(CompositionTest, TheAccountIsMadeAndGoesWithTheProgram) {
    // Captured before the start, since the warning is logged while the account is being made.
    LogCapture log;
    ASSERT_TRUE(Start());
    ASSERT_TRUE(P().account);
    EXPECT_FALSE(P().account->IsLoggedIn());
    EXPECT_EQ(P().account->GetToken(), "");
    EXPECT_EQ(log.count(google::GLOG_WARNING, "No secret service is reachable"), 1) << log.dump();
    const std::weak_ptr<Web::IAccount> account = P().account;
    program.reset();
    EXPECT_TRUE(account.expired());
}

TEST_F(CompositionTest, AnAccountThatCannotBeMadeLeavesSigningInOut) {
    // The exception is thrown while the program composes. Start() must still succeed, with the
    // exception's text at the end of one logged error.
    SetAccountMaker([](const auto&, const auto&) -> std::shared_ptr<Web::IAccount> {
        throw std::runtime_error("no account service here");
    });
    LogCapture log;
    const bool started = Start();
    SetAccountMaker(nullptr);
    ASSERT_TRUE(started);
    EXPECT_FALSE(P().account);
    EXPECT_FALSE(P().webServices || P().accountGui) << "nothing that signs in";
    EXPECT_EQ(log.count(google::GLOG_ERROR, "Signing in is unavailable: no account service here"), 1) << log.dump();
    // The total is checked as well as the message, so the parts that do without an account must
    // not log errors of their own.
    EXPECT_EQ(log.count(google::GLOG_ERROR), 1) << log.dump();
    QQmlContext* context = FirstTabContext(Window());
    ASSERT_NE(context, nullptr);
    for (const char* name : kCloudNames) {
        EXPECT_EQ(TypeOf(context, name), "undefined") << name;
    }
    // The start page's cloud list request reaches nobody.
    QSignalSpy required(P().cloudManager.get(), &Cloud::AbstractCloudManager::AuthorizationRequired);
    emit P().gui->RetrieveFilesListFromCloudRequested();
    EXPECT_EQ(required.count(), 0);

    const QString path = WritePdf("still opens.pdf");
    QSignalSpy opened(P().model.get(), &ModelController::documentOpened);
    P().model->OpenDocument(path);
    EXPECT_TRUE(opened.count() > 0 || opened.wait(10000));
    // Passes if the signal returns with the cloud's receivers absent.
    emit P().model->DocumentSaved(ioPath(path.toStdString()));  // reaches nobody either
}

}  // namespace
