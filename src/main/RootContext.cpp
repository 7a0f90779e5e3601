/*
 * Takes borrowed pointers to a composed program's controllers and makes them reachable from QML
 * through the engine's root context. RootContextServicesOf reads them out of ProgramParts, and
 * SetRootContextProperties attaches or publishes them, adds a few utility objects it makes itself,
 * and ties language changes to the engine. ProgramParts keeps the ownership and declares these
 * controllers before the engine, so on destruction the engine goes before them.
 */
#include "RootContext.h"

#include "ProgramParts.h"

#include <Foliandra/App/ApplicationController.h>
#include <Foliandra/App/DoxentaApplication.h>
#include <Foliandra/GuiController/GuiController.h>
#include <Foliandra/Logs/GuiLogsController.h>
#include <Foliandra/Model/CloudFilesController.h>
#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Model/RecentFilesController.h>
#include <Foliandra/QML/CustomizationManagerProxyToQML.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/Statistics/StatisticsController.h>
#include <Foliandra/Utils/FileUtils.h>
#include <Foliandra/Utils/ShortcutProvider.h>

#include <QQmlApplicationEngine>
#include <QQmlContext>

namespace Zarvel::PDF {

// An empty part gives null through get(), which is how SetRootContextProperties learns that it was
// not made. Customization alone is shared, so the result also keeps it alive.
RootContextServices RootContextServicesOf(const ProgramParts& p) {
    RootContextServices services;
    services.gui = p.gui.get();
    services.cloudFiles = p.cloudFilesController.get();
    services.recentFiles = p.recentFiles.get();
    services.model = p.model.get();
    services.statistics = p.statistics.get();
    services.settings = p.settingsController.get();
    services.guiLogs = p.guiLogs.get();
    services.convertation = p.converter.get();
    services.customization = p.customization;
    services.accountGui = p.accountGui.get();
    services.application = p.applicationController.get();
    services.app = p.app.get();
    return services;
}

// gui, recentFiles and model are called without a check and so must be set; cloudFiles,
// convertation and accountGui may be null.
void SetRootContextProperties(QQmlApplicationEngine& engine, const RootContextServices& services) {
    QQmlContext* root = engine.rootContext();
    services.gui->AttachToQmlContext(root);
    if (services.cloudFiles) {
        services.cloudFiles->AttachToQmlEngine(&engine);
    }
    services.recentFiles->AttachToQmlEngine(&engine);
    services.model->AttachToQmlEngine(&engine);

    // Without the property, QML that reads this name gets a ReferenceError, not null.
    if (services.convertation) {
        root->setContextProperty(QStringLiteral("convertationController"), services.convertation);
    }
    root->setContextProperty(QStringLiteral("statisticsController"), services.statistics);
    root->setContextProperty(QStringLiteral("settingsController"), services.settings);
    root->setContextProperty(QStringLiteral("guiLogsController"), services.guiLogs);
    root->setContextProperty(QStringLiteral("applicationController"), services.application);

    // A context property does not take ownership, so it is the parent that frees these objects. A
    // second call would make another set.
    root->setContextProperty(QStringLiteral("fileUtils"), new Util::FileUtils(services.app));
    root->setContextProperty(QStringLiteral("sizeConverterUtils"), new Util::SizeConverterUtils(services.app));
    root->setContextProperty(QStringLiteral("shortcutProvider"), new Util::ShortcutProvider(services.app));
    root->setContextProperty(QStringLiteral("customizationManager"),
                             new QML::CustomizationManagerProxyToQML(services.customization, &engine, &engine));

    if (services.accountGui) {
        root->setContextProperty(QStringLiteral("accountGuiController"), services.accountGui);
    }
    // The engine is the receiver, so Qt drops the connection when the engine is destroyed.
    QObject::connect(services.app, &DoxentaApplication::LanguageChanged, &engine, &QQmlEngine::retranslate);
}

}  // namespace Zarvel::PDF
