#include "Program.h"

#include "Constants.h"
#include "ExceptionGuard.h"
#include "ProgramParts.h"
#include "RootContext.h"
#include "SingleInstanceStep.h"

#include <AppUtils/InstanceHandOver.h>
#include <AppUtils/Logging.h>
#include <AppUtils/TerminationSignals.h>
#include <AppUtils/StartupTrace.h>
#include <Application/DisplaySettings.h>
#include <Foliandra/Model/DocumentFile.h>
#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/QML/QmlTypeRegistrar.h>
#include <Foliandra/Statistics/StatisticsEnums.h>
#include <Foliandra/View/TabsController.h>
#include <Foundation/Clock.h>
#include <Foundation/PrivateFiles.h>
#include <Foundation/WorkFolder.h>
#include <Ipc/IpcConstants.h>
#include <ZarvelCloud/ZarvelCloudProtocolProxy.h>
#include <Crashwell/CrashSender.h>
#include <ProductServices/LaunchTypeProcessor.h>
#include <QtUtils/FontDatabase.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QIcon>
#include <QImageReader>
#include <QStandardPaths>

#include <glog/logging.h>

#include <optional>

namespace Zarvel::PDF {

namespace {

// The program's data and cache folders (recent previews, crash sessions, the QML cache) are the
// user's alone; the settings and the logs see to their own folders.
void MakeProgramFoldersPrivate() {
    for (const auto location : {QStandardPaths::AppLocalDataLocation, QStandardPaths::CacheLocation}) {
        Zarvel::Core::MakePrivateFolder(QStandardPaths::writableLocation(location));
    }
}

// The font list and the account's store, each read on a thread of its own, each once. A start
// reads them while its application object and splash are made, unless another instance holds
// the lock: such a start most likely hands its files over, and reads them only once it turns out
// to be the instance after all.
void StartReadingAhead(ProgramParts& p, bool unlessAnotherInstanceRuns) {
    if (unlessAnotherInstanceRuns &&
        App::SingleInstance::IsHeldByLiveProcess(QString::fromStdString(p.customization->GetSingleInstanceId())))
        return;
    if (!p.systemFonts.valid())
        p.systemFonts = Fonts::ReadSystemFontsInBackground();
    if (!p.accountStore.valid())
        p.accountStore = OpenAccountStore(*p.customization);
}

QString WindowIconFile(const ProgramParts& p) {
    return QString::fromStdString(p.customization->GetApplicationIconFilename());
}

// Qt finds the reader of an image file by asking each image plug-in, and loads them all, each
// with its libraries (TIFF, WebP, MNG, SVG...), at the first read of a file whose type no plug-in
// is named for: the window icon's read on a thread of its own loads them while the controllers
// are made, and the first window's icons find them loaded.
void LoadImagePluginsAhead(ProgramParts& p) {
    p.imagePlugins = std::async(std::launch::async, [icon = WindowIconFile(p)] { QImageReader(icon).canRead(); });
}

// Qt's font list, and the stand-ins of the widgets' font and of the families the windows' QML
// asks for (Verdana, its interface font, which Linux systems seldom have; Open Sans for the
// thumbnails' numbers), read while the core and the controllers are made: on the GUI thread they
// were a seventh of its work before the first page.
void ReadFontsAhead(ProgramParts& p) {
    p.fontsAhead = Zarvel::Util::FontDatabase::ReadAhead({QStringLiteral("Verdana"), QStringLiteral("Open Sans")});
}

// The application object, the extension manager and the settings, look and feel, links,
// crash tracking, gateway and launch type, each published as it is made.
void ComposeCore(ProgramParts& p, int& argc, char** argv) {
    p.lifetime = std::make_shared<App::LifetimeManager>();
    p.app = std::make_unique<DoxentaApplication>(argc, argv, p.lifetime);
    // Qt's font list needs the application object: read from now on if this start reads ahead
    // (no other instance held the lock), else once it is the instance.
    if (p.systemFonts.valid())
        ReadFontsAhead(p);
    // The application object has its own connection now, and its splash may have taken this one.
    App::ReleaseDisplayCheck();
    p.extensions = std::make_unique<StartupExtensionManager>(p.app.get());
    p.testing = std::make_unique<App::Testing>(p.lifetime);

    p.applicationSettings = std::make_shared<App::ApplicationSettingsManager>(p.customization);
    p.productSettings = std::make_shared<App::ProductSettingsManager>(p.customization, p.applicationSettings);
    p.mailSettings = std::make_shared<App::MailSettingsManager>();
    p.installerSettings = std::make_shared<App::InstallerSettingsManager>(p.customization);
    p.lookAndFeel = CreateLookAndFeelManager();
    p.links = std::make_shared<App::LinksManager>(p.customization, p.lookAndFeel, p.mailSettings, p.productSettings,
                                                  p.installerSettings);
    p.crashTracker = std::make_shared<App::CrashTracker>(p.app.get());
    p.gateway = std::make_shared<ExternalStimulus::DirectCallGateway>();

    DoxentaApplication& app = *p.app;
    app.Set<App::ICrashTracker>(p.crashTracker);
    app.Set<App::ILinksManager>(p.links);
    app.SetCustomizationManager(p.customization);
    MakeProgramFoldersPrivate();  // their names follow the application's
    app.Set<App::IApplicationSettingsManager>(p.applicationSettings);
    app.Set<App::IProductSettingsManager>(p.productSettings);
    app.Set<App::IMailSettingsManager>(p.mailSettings);
    app.Set<App::IInstallerSettingsManager>(p.installerSettings);
    app.Set<ExternalStimulus::IGateway>(p.gateway);

    // The stored locale becomes the one the look and feel accepted.
    const std::string locale = p.productSettings->GetString(Constants::kLocaleKey, Constants::kLocaleDefault);
    p.lookAndFeel->Initialize(locale, Constants::kInitialTheme);
    p.customization->SetCurrentLocale(p.lookAndFeel->GetCurrentLocale());
    p.productSettings->SetString(Constants::kLocaleKey, p.lookAndFeel->GetCurrentLocale());

    app.Set<App::ILookAndFeelManager>(p.lookAndFeel);
    app.setStyleSheet(QString::fromStdString(p.lookAndFeel->GetUnitedStylesheet()));

    {
        const Time::ClockFactory clocks;
        p.launchType = std::make_shared<App::LaunchTypeProcessor>(p.productSettings, p.applicationSettings,
                                                                  p.customization, clocks.GetSystemClock());
    }
    app.Set<App::ILaunchTypeProcessor>(p.launchType);
    p.testing->initialize(p.customization, p.lookAndFeel, p.links);

    DoxentaApplication* application = p.app.get();
    p.lifetime->addOnStartCallback([application] { emit application->ApplicationStarted(); });
    if (const auto requester = p.extensions->GetExtension<App::AutoUpdateRequester>()) {
        requester->setAutoUpdateRequestCallback([application] { emit application->AutoUpdateCheckRequested(); });
    }

    const bool firstLaunch = p.launchType->isFirstApplicationLaunch();
    p.statistics = std::make_shared<Statistics::StatisticsController>(
        p.lookAndFeel, p.productSettings, p.customization, std::make_shared<ProxyCrashTracker>(p.crashTracker),
        firstLaunch);
    QObject::connect(application, &QCoreApplication::aboutToQuit, p.statistics.get(),
                     &Statistics::StatisticsController::TrackAppExit);
}

// The account, the cloud storage client and the controllers that show them. Without a token the
// cloud sends nothing: its list timer only asks for a sign-in. Without an account (its maker
// failed) nothing that signs in is made, and QML sees none of their names.
void ComposeCloud(ProgramParts& p) {
    try {
        p.account = MakeAccount(p.links, p.customization, std::move(p.accountStore));
    } catch (const std::exception& error) {
        LOG(ERROR) << "Signing in is unavailable: " << error.what();
    }
    p.cloudAccountSettings = p.settingsController->GetCloudAccountSetting();
    {
        auto protocol = CreateCloudProtocolProxy(p.links, p.model);
        const FileServices files = NewFileServices();
        p.cloudManager = std::make_shared<Cloud::ZarvelCloudManager>(std::move(protocol), files.hash,
                                                                     files.fileSystem, p.cloudAccountSettings);
    }
    if (p.account) {
        p.webServices = std::make_shared<ZarvelWebServicesController>(p.account, p.cloudManager);
    }
    p.cloudStorage = std::make_shared<Cloud::CloudStorageInfo>();
    {
        const FileServices files = NewFileServices();
        p.cloudFiles = std::make_shared<Cloud::ZarvelCloudFilesManager>(p.cloudStorage, files.fileSystem, files.hash);
        // The first list refresh hashes every local copy: read them in the background meanwhile.
        std::vector<ioPath> local;
        for (int row = 0; row < p.cloudFiles->FilesCount(); ++row) {
            const auto record = p.cloudFiles->GetFileInfo(p.cloudFiles->GetDocumentId(row));
            if (record && !record->GetPath().empty()) {
                local.push_back(record->GetPath());
            }
        }
        PrefetchHashes(std::move(local));
    }
    if (p.account) {
        const FileServices files = NewFileServices();
        p.cloudFilesController =
            std::make_shared<CloudFilesController>(p.cloudFiles, p.cloudManager,
                                                   p.settingsController->GetCloudAccountSetting(), files.fileSystem,
                                                   files.hash);
        p.accountGui = std::make_unique<AccountGuiController>(p.webServices, p.cloudAccountSettings, p.links);
    }
}

// The connections of the cloud list and the account, once the recent files exist.
void ConnectCloud(ProgramParts& p) {
    if (!p.webServices) {
        return;
    }
    ZarvelWebServicesController* webServices = p.webServices.get();
    CloudFilesController* cloudFiles = p.cloudFilesController.get();
    AccountGuiController* accountGui = p.accountGui.get();
    ModelController* model = p.model.get();
    QObject::connect(p.gui.get(), &GuiController::RetrieveFilesListFromCloudRequested, webServices,
                     &ZarvelWebServicesController::RetrieveFilesList);
    QObject::connect(webServices, &ZarvelWebServicesController::RetrievingFilesListFinished, cloudFiles,
                     &CloudFilesController::AddFiles);
    // Only the user's sign-out empties the list: a token refresh signs the cloud out too.
    QObject::connect(webServices, &ZarvelWebServicesController::AccountLoggedOut, cloudFiles,
                     [cloudFiles] { cloudFiles->AddFiles({}); });
    QObject::connect(cloudFiles, &CloudFilesController::OpenFile, model,
                     qOverload<const QString&>(&ModelController::OpenDocument));
    QObject::connect(cloudFiles, &CloudFilesController::CloseFile, model, &ModelController::CloseDocument);
    // A cloud control used while signed out asks for the sign-in; the action waits for it, and goes
    // when the dialog closes without one. Queued: the dialog does not open inside the QML call.
    QObject::connect(
        cloudFiles, &CloudFilesController::SignInRequired, accountGui,
        [accountGui, cloudFiles] {
            accountGui->showAccountLoginDialog(AccountGuiController::Login);
            if (!accountGui->IsLoggedIn()) {
                cloudFiles->DropActionAwaitingSignIn();
            }
        },
        Qt::QueuedConnection);
    QObject::connect(cloudFiles, &CloudFilesController::UploadStarted, p.recentFiles.get(),
                     &RecentFilesController::OnUploadStarted);
    // The hint comes before the saved document goes to the cloud.
    QObject::connect(model, &ModelController::DocumentSaved, accountGui,
                     &AccountGuiController::ShowAutosyncInfoDialogIfNeed);
    QObject::connect(model, &ModelController::DocumentSaved, cloudFiles, &CloudFilesController::FileSaved);
    // Sign-in links forwarded by the link forwarding program; without the controller none arrive.
    if (p.ipc) {
        QObject::connect(p.ipc.get(), &IIPCController::HandleMagicLink, webServices,
                         &ZarvelWebServicesController::HandleMagicLink);
    }
}

// The QML types and the engine, and the tab pages' QML compiling on the engine's loading thread
// (its plug-ins imported, its files read from the disk cache) while the controllers are made.
// Every type is registered before anything loads.
void StartLoadingQml(ProgramParts& p) {
    QML::QmlTypeRegistrar& registrar = QML::QmlTypeRegistrar::GetInstance();
    registrar.SetDefaultUri(Constants::kDefaultQmlUri);
    Statistics::DeclareQML();
    registrar.RegisterAll();
    p.engine = std::make_unique<QQmlApplicationEngine>();
    p.incubation = std::make_unique<QML::SlicedIncubation>();
    p.incubation->Install(*p.engine);
    p.tabPagesAhead = UI::TabsController::LoadPagesAhead(p.engine.get());
}

// The engine's loading thread asks the GUI thread to initialise each QML plug-in it imports, and
// waits for the answer: answered only from the event loop, it would wait until the first tab.
void ServeQmlLoader() { QCoreApplication::sendPostedEvents(nullptr, QEvent::User); }

// The document services and the controllers of the user interface, with their connections.
void ComposeControllers(ProgramParts& p) {
    p.resources = std::make_shared<Resora>(p.lookAndFeel);
    p.gsHelper = std::make_shared<Default::GettingStartedWorker>(p.resources);
    p.fontFactory = std::make_shared<Fonts::LazySystemFontProviderFactory>();
    p.documentRegistry = std::make_shared<Core::DocumentRegistry>(p.fontFactory);

    p.gui = std::make_shared<GuiController>(p.links, p.lookAndFeel, p.customization,
                                            p.fontFactory->CreateFontProvider());
    p.settingsController = std::make_shared<Settings::SettingsController>(p.applicationSettings, p.productSettings);
    p.convertationStatistics =
        std::make_shared<Convertation::ConvertationStatisticsController>(p.statistics->GetTracker());
    p.presentation = std::make_shared<Presentation::PresentationController>(p.documentRegistry);
    p.statistics->AttachStatisticProvider(p.presentation->GetStatisticProvider());
    p.fileOpened = std::make_shared<Statistics::FileOpenedStatController>(p.documentRegistry);
    p.textOperations = std::make_shared<Statistics::TextOperationTrackable>();
    p.imageOperations = std::make_shared<Statistics::ImageOperationTrackable>();
    p.statistics->AttachStatisticProvider(p.fileOpened);
    p.statistics->AttachStatisticProvider(p.textOperations);
    p.statistics->AttachStatisticProvider(p.imageOperations);

    p.updateChecker = std::make_unique<UpdateChecker>(p.gateway, p.customization, p.productSettings, p.links,
                                                      p.lookAndFeel);
    p.applicationController = std::make_unique<ApplicationController>(
        p.gsHelper, p.customization, p.lookAndFeel, p.productSettings, p.settingsController, p.lifetime,
        std::make_shared<ApplicationProxy>(p.app.get()));
    ApplicationController* controller = p.applicationController.get();
    QObject::connect(controller, &ApplicationController::checkForUpdateRequested, p.updateChecker.get(),
                     &UpdateChecker::RunUpdateCheck);

    p.model = std::make_shared<ModelController>(p.lookAndFeel, p.documentRegistry, p.settingsController, p.gsHelper,
                                                p.fontFactory, p.presentation, p.fileOpened, p.textOperations,
                                                p.imageOperations);
    ComposeCloud(p);
    ModelController* model = p.model.get();
    ServeQmlLoader();
    Statistics::StatisticsController* statistics = p.statistics.get();
    GuiController* gui = p.gui.get();
    DoxentaApplication* app = p.app.get();
    QObject::connect(controller, qOverload<QString>(&ApplicationController::openDocument), model,
                     qOverload<const QString&>(&ModelController::OpenDocument));
    QObject::connect(controller, qOverload<QString, QString>(&ApplicationController::openDocument), model,
                     qOverload<const QString&, const QString&>(&ModelController::OpenDocument));
    QObject::connect(model, &ModelController::TrackOpenGettingStarted, statistics,
                     &Statistics::StatisticsController::TrackOpenGettingStarted);
    QObject::connect(model, &ModelController::TrackDocumentSaved, statistics,
                     &Statistics::StatisticsController::TrackDocSaved);
    QObject::connect(model, &ModelController::TrackError, statistics, &Statistics::StatisticsController::TrackAppError);
    QObject::connect(model, &ModelController::TrackPrint, statistics, &Statistics::StatisticsController::TrackPrintDoc);
    QObject::connect(gui, &GuiController::LocaleChanged, controller, &ApplicationController::setCurrentLocaleIndex);
    QObject::connect(app, &DoxentaApplication::AutoUpdateCheckRequested, controller,
                     [controller] { controller->checkForUpdates(true); });
    QObject::connect(app, &DoxentaApplication::ApplicationStarted, controller,
                     &ApplicationController::OnApplicationStarted);
    QObject::connect(gui, &GuiController::CheckForUpdates, controller, [controller] { controller->checkForUpdates(false); });
    QObject::connect(gui, &GuiController::OpenGettingStarted, controller, &ApplicationController::showGettingStarted);

    ServeQmlLoader();
    p.recentDocuments = CreateRecentDocumentsManager(p.applicationSettings, p.model);
    p.proxyRecentFiles = std::make_shared<ProxyRecentFiles>(p.recentDocuments, p.cloudFiles, p.applicationSettings);
    {
        const FileServices files = NewFileServices();
        p.recentFiles = std::make_shared<RecentFilesController>(p.proxyRecentFiles, files.hash, files.fileSystem);
    }
    RecentFilesController* recent = p.recentFiles.get();
    QObject::connect(model, &ModelController::addToRecent, recent, &RecentFilesController::AddRecentFile);
    QObject::connect(controller, &ApplicationController::addToRecent, recent,
                     [recent](const QString& path) { recent->AddRecentFile(path); });
    // A saved file is listed anew: its size, date and preview are those of what was written.
    QObject::connect(model, &ModelController::DocumentSaved, recent, [recent](const ioPath& saved) {
        recent->AddRecentFile(QString::fromStdString(saved.utf8string()));
    });
    // So is a file read again (Reload): its size and date are those of what was read.
    QObject::connect(model, &ModelController::documentReloaded, recent, [model, recent](int, int reloadedId) {
        if (const std::optional<PagesModel*> reloaded = model->GetModel(reloadedId))
            recent->AddRecentFile((*reloaded)->GetFilePath(), (*reloaded)->File().Identity());
    });
    QObject::connect(model, &ModelController::removeRecent, recent,
                     qOverload<const QUrl&>(&RecentFilesController::RemoveFromRecent));
    QObject::connect(gui, &GuiController::ClearRecentClicked, recent, &RecentFilesController::ClearRecentFiles);
    QObject::connect(gui, &GuiController::RemoveRecentFilesRequested, recent,
                     qOverload<const QStringList&>(&RecentFilesController::RemoveFromRecent));
    QObject::connect(gui, &GuiController::RenameRecentFilesRequested, recent, &RecentFilesController::RenameRecentFiles);
    ConnectCloud(p);

    ServeQmlLoader();
    p.guiLogs = std::make_shared<QML::GuiLogsController>();
    // Starts no program and makes no LibreOffice profile: a machine without LibreOffice or
    // djvulibre starts as before.
    p.converter = std::make_shared<Convertation::ConverterController>(p.documentRegistry, p.convertationStatistics);
}

// The QML engine with its root context and the windows.
void ComposeWindows(ProgramParts& p) {
    ServeQmlLoader();
    if (p.imagePlugins.valid())
        p.imagePlugins.wait();
    p.app->setWindowIcon(QIcon(WindowIconFile(p)));
    SetRootContextProperties(*p.engine, RootContextServicesOf(p));

    p.mergeWindow = std::make_shared<UI::MergeWindowController>(p.engine.get(), p.model, p.documentRegistry,
                                                                p.settingsController, p.statistics);
    p.convertWindow =
        std::make_shared<UI::ConvertWindowController>(p.engine.get(), p.converter, p.guiLogs, p.convertationStatistics);
    p.convertWindow->SetFoldersSettings(p.settingsController->getFoldersSettings());
    // Asked anew at every close; the cloud manager outlives the windows.
    Cloud::ZarvelCloudManager* cloud = p.cloudManager.get();
    ServeQmlLoader();
    p.windows = std::make_unique<UI::WindowsController>(
        p.engine.get(), p.mergeWindow, p.convertWindow, p.model, p.settingsController,
        p.customization, p.lookAndFeel, p.gui, p.recentFiles->GetModel().data(), p.statistics, p.gsHelper,
        [cloud] { return cloud->IsSyncInProgressWithCloud(); });
    ApplicationController* controller = p.applicationController.get();
    QObject::connect(p.windows.get(), &UI::WindowsController::AllWindowsClosed, controller,
                     &ApplicationController::handleClosingProgram);
    QObject::connect(p.app.get(), &DoxentaApplication::ActivateMainWindow, p.windows.get(),
                     &UI::WindowsController::OnActivateMainWindowRequested);

    p.app->SetOpenFileCallback([controller](const QString& path) { controller->OpenFileFromContextMenu(path); });
}

// Files that other starts hand over open from now on; those that came while this start was
// composed wait in the listener and open first, in the order they came.
void ServeHandOvers(ProgramParts& p) {
    p.applicationController->ServeOtherInstances(std::move(p.instancesServer));
}

// A start by the link forwarding program names its action in place of a file.
void LogIpcStart(const QStringList& arguments) {
    const QLatin1String prefix(UniqueIPC::Constants::kStartedForActionPrefix);
    if (arguments.size() > 1 && arguments.at(1).startsWith(prefix)) {
        LOG(INFO) << "Zarvel::PDF::Program::Compose: started for the IPC action "
                  << arguments.at(1).mid(prefix.size()).toStdString();
    }
}

}  // namespace

Program::Program(int& argc, char** argv, std::shared_ptr<App::CustomizationManager> customization)
    : parts_(std::make_unique<ProgramParts>()) {
    parts_->customization = std::move(customization);
    StartReadingAhead(*parts_, /*unlessAnotherInstanceRuns=*/true);
    ComposeCore(*parts_, argc, argv);
    App::MarkStartupStep("core services");
}

Program::~Program() {
    QElapsedTimer teardown;
    teardown.start();
    parts_.reset();
    // Nothing converts any more: what the run kept for its conversions goes with it.
    Zarvel::Core::RemoveRunWorkFolder();
    if (eventLoopRan_) {
        LOG(INFO) << "Zarvel::PDF::Program: taken down in " << teardown.elapsed() << " ms";
    }
}

bool Program::Compose() {
    ProgramParts& p = *parts_;
    p.instanceId = QString::fromStdString(p.customization->GetSingleInstanceId());
    p.pipeName = App::PerUserSocketName(Constants::kInstancesPipe);
    p.singleInstance = std::make_unique<App::SingleInstance>(p.instanceId);
    QObject::connect(p.singleInstance.get(), &App::SingleInstance::ActivationRequested, p.app.get(),
                     &DoxentaApplication::ActivateMainWindow);
    const InstanceDecision decision =
        BecomeSingleInstance(*p.singleInstance, p.instanceId, p.pipeName, QCoreApplication::arguments());
    if (decision.step != InstanceStep::Run) {
        exitCode_ =
            decision.step == InstanceStep::HandedOver ? Constants::kHandedOverExit : Constants::kSecondInstanceExit;
        return false;
    }
    // Listening from the moment this start holds the lock: a file handed over during the start
    // is not lost.
    // A signal that comes once others can see this start already ends it through the quit.
    App::QuitOnTerminationSignals();
    p.instancesServer = std::make_unique<QLocalServer>();
    App::ListenForInstances(*p.instancesServer, p.pipeName);
    App::MarkStartupStep("single instance");
    StartReadingAhead(p, /*unlessAnotherInstanceRuns=*/false);
    LoadImagePluginsAhead(p);
    if (!p.fontsAhead.valid())
        ReadFontsAhead(p);
    App::StartLogFile(Constants::kLogFilesKept);
    // Working folders of runs that crashed or were killed (decrypted copies among them) go now.
    if (const int removed = Zarvel::Core::RemoveDeadRunsWorkFolders())
        LOG(INFO) << "Removed the working folders of " << removed << " ended runs";
    LogIpcStart(QCoreApplication::arguments());
    StartLoadingQml(p);
    p.ipc = CreateIpcController(p.customization);

    App::MarkStartupStep("IPC controller");
    ComposeControllers(p);
    App::MarkStartupStep("controllers");
    p.startupFiles = FindStartupFiles(decision.files);
    // Before the first window shows: its tab then waits for the first file.
    if (!p.startupFiles.isEmpty())
        p.model->ExpectStartupFiles();
    ComposeWindows(p);
    App::MarkStartupStep("windows");

    // The start-up files' timer is made before the start, so it is due before the
    // default-application check that the start schedules: the check then sees the files.
    PostStartupFileOpen(Constants::kStartupFilePostDelayMs, p.app.get(), p.startupFiles, [&p] {
        p.model->StartupFilesSent();
        ServeHandOvers(p);
    });
    if (!p.lifetime->isStarted()) {
        p.lifetime->start();
    }
    if (p.launchType->isFirstApplicationLaunch()) {
        p.applicationController->HandleFirstStart();
    }
    App::MarkStartupStep("started");
    return true;
}

int Program::Exec() {
    const int exitCode = QApplication::exec();
    eventLoopRan_ = true;
    // The application's end waits for the global pool: large local copies still being hashed
    // would hold the quit.
    StopPrefetchingHashes();
    // A start from now on is the instance at once: it neither hands its file to this ending
    // run nor waits for its teardown.
    parts_->instancesServer.reset();
    parts_->applicationController->StopServingOtherInstances();
    parts_->singleInstance->Release();
    LOG(INFO) << "Zarvel::PDF::Program: the event loop ended; taking everything down";
    return exitCode;
}

int Program::ExitCode() const { return exitCode_; }

ProgramParts& Program::Parts() { return *parts_; }

int RunProgram(int& argc, char** argv, std::shared_ptr<App::CustomizationManager> customization,
               const std::string& crashFolder) {
    return RunGuarded([&] {
        LOG(INFO) << Constants::kStartingUp;
        App::MarkStartupStep("Starting up");
        App::InitializeCrashSender(crashFolder);
        Program program(argc, argv, std::move(customization));
        if (!program.Compose()) {
            return program.ExitCode();
        }
        return program.Exec();
    });
}

}  // namespace Zarvel::PDF
