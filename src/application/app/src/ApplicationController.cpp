/*
 * Turns requests from other instances, the desktop and the interface into signals and into calls
 * on the managers it was given. Files to open leave through openDocument; the default-application
 * prompt goes from OnApplicationStarted through a timer, an asynchronous query and a wait for
 * modal boxes to showDefaultAppDialog. The language list is read once at construction, and list
 * positions are what the locale property exchanges. A null manager is tolerated: the step that
 * needs it is skipped or a default is used.
 */
#include <Foliandra/App/ApplicationController.h>

#include <Foliandra/App/IApplication.h>
#include <Foliandra/App/LanguageDisplayNames.h>
#include <Foliandra/GettingStarted/IGSHelper.h>
#include <Foliandra/Settings/GeneralApplicationSettings.h>
#include <Foliandra/Settings/SettingsController.h>

#include <Application/ILifetimeManager.h>
#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <Customization/ICustomizationManager.h>
#include <ProductServices/DefaultApp.h>
#include <QtUtils/DialogPlacement.h>
#include <Settings/ISettingsManager.h>

#include <glog/logging.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QTimer>

namespace Zarvel::PDF {

ApplicationController::ApplicationController(const std::shared_ptr<IGSHelper>& gettingStarted,
                                             const std::shared_ptr<App::ICustomizationManager>& customization,
                                             const std::shared_ptr<App::ILookAndFeelManager>& lookAndFeel,
                                             const std::shared_ptr<App::IProductSettingsManager>& productSettings,
                                             const std::shared_ptr<Settings::SettingsController>& settingsController,
                                             const std::shared_ptr<App::ILifetimeManager>& lifetimeManager,
                                             const std::shared_ptr<IApplication>& application,
                                             std::unique_ptr<DefaultApp::IAppAsDefaultInstaller> installer)
    : application_(application),
      installer_(installer ? std::move(installer) : DefaultApp::CreateDefaultAppInstaller()),
      settingsController_(settingsController),
      lifetimeManager_(lifetimeManager),
      gettingStarted_(gettingStarted),
      customization_(customization),
      lookAndFeel_(lookAndFeel),
      productSettings_(productSettings),
      handOvers_(
          [this](const QString& path) { emit openDocument(path, QStringLiteral("CONTEXT")); },
          this) {
    // Both lists grow together, so one index names the same locale in each; getCurrentLocaleIndex
    // and setCurrentLocaleIndex depend on that. A code without a display name is shown as the code
    // itself.
    if (lookAndFeel_) {
        for (const std::string& code : lookAndFeel_->GetLocales()) {
            localeCodes_.push_back(code);
            const auto name = LanguageDisplayNames.find(code);
            languageNames_.append(QString::fromStdString(name != LanguageDisplayNames.end() ? name->second : code));
        }
    }
}

ApplicationController::~ApplicationController() = default;

void ApplicationController::SetHandOverLimits(int maxBytes, int timeoutMs) {
    handOvers_.SetLimits(maxBytes, timeoutMs);
}

void ApplicationController::ServeOtherInstances(std::unique_ptr<QLocalServer> server) {
    handOvers_.Serve(std::move(server));
}

void ApplicationController::StopServingOtherInstances() { handOvers_.Stop(); }

// Sends the same "CONTEXT" method as a file handed over by another instance, so receivers of the
// two-argument signal treat both alike.
void ApplicationController::OpenFileFromContextMenu(const QString& path) {
    emit openDocument(path, QStringLiteral("CONTEXT"));
    VLOG(30) << "Document open by context menu";
}

QString ApplicationController::GettingStartedCopy(const char* caller) {
    if (!gettingStarted_ || !gettingStarted_->IsGettingStartedAvailable()) {
        return {};
    }
    if (!gettingStarted_->DoesFileExistsInDocuments()) {
        gettingStarted_->CopyGettingStartedToDocuments();
        // The copy call's outcome is judged by looking for the file again; if it is still missing,
        // the caller gets an empty path and emits nothing.
        if (!gettingStarted_->DoesFileExistsInDocuments()) {
            LOG(ERROR) << "Zarvel::PDF::ApplicationController::" << caller
                       << ": Getting started file doesn't exists but must be";
            return {};
        }
    }
    return QString::fromStdString(gettingStarted_->GetPathToFile().utf8string());
}

// Adds the document to the recent list without opening it; showGettingStarted is the one that
// opens it.
void ApplicationController::HandleFirstStart() {
    const QString path = GettingStartedCopy("HandleFirstStart");
    if (!path.isEmpty()) {
        emit addToRecent(path);
    }
}

void ApplicationController::showGettingStarted() {
    const QString path = GettingStartedCopy("showGettingStarted");
    if (!path.isEmpty()) {
        emit openDocument(path);
    }
}

void ApplicationController::OnApplicationStarted() {
    // The delay returns control to the event loop first, so a file-open event handled within these
    // 100 ms can still hold the prompt back. With this object as context, the call is dropped if
    // the controller is destroyed before then.
    QTimer::singleShot(100, this, &ApplicationController::OnCheckDefaultApp);
}

// False when the user has hidden the prompt or when a file-open event reached the callback
// directly. A missing settings controller or application object doesn't block the prompt.
bool ApplicationController::DefaultAppPromptMayShow() const {
    if (settingsController_ && settingsController_->getGeneralApplicationSettings()->getHideSetDefaultAppDialog()) {
        return false;
    }
    return !(application_ && application_->IsOpenWithUsed());
}

void ApplicationController::OnCheckDefaultApp() {
    // The cheap conditions come first, so the desktop is not queried when the prompt could not
    // appear anyway.
    if (!DefaultAppPromptMayShow() || !installer_ || !installer_->IsAvailable()) {
        return;
    }
    // The desktop's tool may take seconds; the window stays live meanwhile, and a file opened
    // by then still keeps the prompt away.
    installer_->QueryIsDefault(this, [this](bool isDefault) {
        if (isDefault) {
            return;
        }
        // A question already up (a sign-in link that started the program) is answered first.
        Zarvel::Util::DialogPlacement::AfterModalBoxes(this, [this] {
            // Asked a second time because the query and the wait for modal boxes both take time,
            // in which the user may have opened a file or hidden the prompt.
            if (DefaultAppPromptMayShow()) {
                emit showDefaultAppDialog();
            }
        });
    });
}

QStringList ApplicationController::getLanguagesList() const { return languageNames_; }

void ApplicationController::checkForUpdates(bool silent) {
    // Without product settings, automatic updates count as on. Only a silent check with
    // "autoUpdate" off is dropped; a check the user asked for (silent false) goes out whatever the
    // setting says.
    const bool autoUpdate = !productSettings_ || productSettings_->GetBool("autoUpdate", true);
    if (!silent || autoUpdate) {
        emit checkForUpdateRequested(silent ? App::UpdateManager::Silent : App::UpdateManager::NotSilent);
    }
}

void ApplicationController::checkForUpdates() { checkForUpdates(false); }

// An unavailable installer gives false without a dialog; a failed preparation or registration
// gives false and also requests the error dialog. Prepare runs only when IsPrepared says no.
bool ApplicationController::setDefaultApp() {
    if (!installer_ || !installer_->IsAvailable()) {
        return false;
    }
    const bool ready = installer_->IsPrepared() || installer_->Prepare();
    if (ready && installer_->SetAsDefault()) {
        return true;
    }
    emit errorDialogRequested(
        QCoreApplication::translate("ApplicationController", "Can't set Doxenta as default app!"));
    return false;
}

void ApplicationController::hideDefaultAppDialog(bool hide) {
    if (settingsController_) {
        settingsController_->getGeneralApplicationSettings()->setHideSetDefaultAppDialog(hide);
    }
}

void ApplicationController::handleClosingProgram() {
    if (lifetimeManager_) {
        lifetimeManager_->tryToQuit();
    }
}

// The index is looked up on each call and not stored, so it follows the look-and-feel manager. It
// is -1 without that manager or when the current locale is not among the codes read at
// construction.
int ApplicationController::getCurrentLocaleIndex() const {
    if (!lookAndFeel_) {
        return -1;
    }
    const std::string& current = lookAndFeel_->GetCurrentLocale();
    for (size_t i = 0; i < localeCodes_.size(); ++i) {
        if (localeCodes_[i] == current) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ApplicationController::setCurrentLocaleIndex(int index) {
    // With three locales, 0 to 2 are accepted, while 3 and the -1 of getCurrentLocaleIndex change
    // nothing and emit nothing.
    if (index < 0 || index >= static_cast<int>(localeCodes_.size())) {
        return;
    }
    const std::string code = localeCodes_[static_cast<size_t>(index)];
    if (lookAndFeel_) {
        lookAndFeel_->SetLocale(code);
    }
    if (customization_) {
        customization_->SetCurrentLocale(code);
    }
    if (productSettings_) {
        productSettings_->SetString("locale", code);
    }
    // Emitted after the managers have the new locale, so a listener that reads the property back
    // finds the change applied. Choosing the current index again also emits.
    emit currentLocaleIndexChanged(index);
}

}  // namespace Zarvel::PDF
