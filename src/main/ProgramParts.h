#pragma once

#include "StartupExtensions.h"

#include <AppUtils/SingleInstance.h>
#include <Application/CrashTracker.h>
#include <Application/DirectCallGateway.h>
#include <Application/LifetimeManager.h>
#include <Application/Testing/Testing.h>
#include <Customization/CustomizationManager.h>
#include <Customization/LinksManager.h>
#include <Facetta/AbstractFileManager.h>
#include <Facetta/IIPCController.h>
#include <Foliandra/App/ApplicationController.h>
#include <Foliandra/App/DoxentaApplication.h>
#include <Foliandra/GettingStarted/GettingStartedWorker.h>
#include <Foliandra/GuiController/GuiController.h>
#include <Foliandra/Logs/GuiLogsController.h>
#include <Foliandra/Model/CloudFilesController.h>
#include <Foliandra/Model/ConvertController.h>
#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Model/ProxyRecentFiles.h>
#include <Foliandra/Model/RecentFilesController.h>
#include <Foliandra/QML/SlicedIncubation.h>
#include <ZarvelAccount/IAccount.h>
#include <ZarvelCloud/ZarvelCloudFilesManager.h>
#include <ZarvelCloud/ZarvelCloudManager.h>
#include <Foliandra/Cloud/CloudStorageInfo.h>
#include <Foliandra/Settings/ICloudAccountSettings.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/Statistics/ConvertationStatisticsController.h>
#include <Foliandra/Statistics/StatisticProviders.h>
#include <Foliandra/Statistics/StatisticsController.h>
#include <Foliandra/WebServicesController/AccountGuiController.h>
#include <Foliandra/WebServicesController/ZarvelWebServicesController.h>
#include <Foliandra/Model/WindowsController.h>
#include <Foliandra/UI/ConvertWindowController.h>
#include <Foliandra/UI/MergeWindowController.h>
#include <FontsProvider/SystemFonts.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <ProductServices/ILaunchTypeProcessor.h>
#include <Resora/Resora.h>
#include <SecureStorage/SecureStorageWrapper.h>
#include <Settings/SettingsManager.h>
#include <Slidara/PresentationController.h>

#include "SmallServices.h"

#include <QLocalServer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QString>

#include <future>
#include <memory>

namespace Zarvel::PDF {

// Everything the program makes, in the order of creation, so that destruction runs in exactly
// the reverse order.
struct ProgramParts {
    std::shared_ptr<App::CustomizationManager> customization;
    std::shared_ptr<App::LifetimeManager> lifetime;
    std::unique_ptr<DoxentaApplication> app;
    std::unique_ptr<StartupExtensionManager> extensions;
    std::unique_ptr<App::Testing> testing;
    std::shared_ptr<App::ApplicationSettingsManager> applicationSettings;
    std::shared_ptr<App::ProductSettingsManager> productSettings;
    std::shared_ptr<App::MailSettingsManager> mailSettings;
    std::shared_ptr<App::InstallerSettingsManager> installerSettings;
    std::shared_ptr<App::ILookAndFeelManager> lookAndFeel;
    std::shared_ptr<App::LinksManager> links;
    std::shared_ptr<App::CrashTracker> crashTracker;
    std::shared_ptr<ExternalStimulus::DirectCallGateway> gateway;
    std::shared_ptr<App::ILaunchTypeProcessor> launchType;
    std::shared_ptr<Statistics::StatisticsController> statistics;

    QString instanceId;
    QString pipeName;
    std::unique_ptr<App::SingleInstance> singleInstance;
    // Read in the background from the moment this start is likely the instance, as is the
    // account's store below: the text tools' font list and the account take them later.
    std::future<void> systemFonts;
    std::future<void> imagePlugins;  // the window icon waits for it
    std::future<void> fontsAhead;    // nothing waits for it: Qt's font database locks
    std::shared_ptr<IIPCController> ipc;  // empty when it could not be made

    std::shared_ptr<Resora> resources;
    std::shared_ptr<Default::GettingStartedWorker> gsHelper;
    std::shared_ptr<Fonts::LazySystemFontProviderFactory> fontFactory;
    std::shared_ptr<Core::DocumentRegistry> documentRegistry;
    std::shared_ptr<GuiController> gui;
    std::shared_ptr<Settings::SettingsController> settingsController;
    std::shared_ptr<Convertation::ConvertationStatisticsController> convertationStatistics;
    std::shared_ptr<Presentation::PresentationController> presentation;
    std::shared_ptr<Statistics::FileOpenedStatController> fileOpened;
    std::shared_ptr<Statistics::TextOperationTrackable> textOperations;
    std::shared_ptr<Statistics::ImageOperationTrackable> imageOperations;
    std::unique_ptr<UpdateChecker> updateChecker;
    std::unique_ptr<ApplicationController> applicationController;
    std::shared_ptr<ModelController> model;
    std::future<std::unique_ptr<App::ISecureStorage>> accountStore;
    std::shared_ptr<Web::IAccount> account;  // empty when signing in is unavailable
    std::shared_ptr<Settings::ICloudAccountSettings> cloudAccountSettings;
    std::shared_ptr<Cloud::ZarvelCloudManager> cloudManager;
    std::shared_ptr<ZarvelWebServicesController> webServices;  // empty without an account
    std::shared_ptr<Cloud::CloudStorageInfo> cloudStorage;
    std::shared_ptr<Cloud::ZarvelCloudFilesManager> cloudFiles;
    // The three below are empty without an account.
    std::shared_ptr<CloudFilesController> cloudFilesController;
    std::unique_ptr<AccountGuiController> accountGui;

    std::shared_ptr<AbstractFileManager> recentDocuments;
    std::shared_ptr<ProxyRecentFiles> proxyRecentFiles;
    std::shared_ptr<RecentFilesController> recentFiles;
    std::shared_ptr<QML::GuiLogsController> guiLogs;
    std::shared_ptr<Convertation::ConverterController> converter;

    // Builds the engine's asynchronous QML; declared before the engine, so it goes after it.
    std::unique_ptr<QML::SlicedIncubation> incubation;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // The tab pages' QML, compiling while the controllers are made; kept with the engine.
    std::unique_ptr<QQmlComponent> tabPagesAhead;
    std::shared_ptr<UI::MergeWindowController> mergeWindow;
    std::shared_ptr<UI::ConvertWindowController> convertWindow;
    std::unique_ptr<UI::WindowsController> windows;
    // Listening from the start; the hand-over receiver takes it over once it serves.
    std::unique_ptr<QLocalServer> instancesServer;
    QStringList startupFiles;
};

}  // namespace Zarvel::PDF
