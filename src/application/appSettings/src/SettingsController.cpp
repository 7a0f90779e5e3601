/*
 * Ties the settings groups to their stores and hands them out to the rest of the program. The
 * groups that persist anything through this class receive the application store, while the
 * auto-update and statistics flags go straight to the product store. Some groups are shared
 * pointers that a caller may keep; the others are QObject children that live and die with the
 * controller. The start page group is given no store at all.
 */
#include <Foliandra/Settings/SettingsController.h>

#include <Foliandra/Settings/CloudAccountSettings.h>
#include <Foliandra/Settings/DocumentStateSettings.h>
#include <Foliandra/Settings/FoldersSettings.h>
#include <Foliandra/Settings/FontColorSettings.h>
#include <Foliandra/Settings/GeneralApplicationSettings.h>
#include <Foliandra/Settings/HighlightColorSettings.h>
#include <Foliandra/Settings/MainWindowSettings.h>
#include <Foliandra/Settings/StartPageSettings.h>
#include <Application/SharedConstants.h>
#include <Settings/ISettingsManager.h>

namespace Zarvel::PDF::Settings {

namespace {

const std::string kAutoUpdateKey = App::SharedSettings::AutoUpdate;
const std::string kSendStatisticsKey = App::SharedSettings::SendStatistics;

}  // namespace

// Members are initialised in the order the class declares them, so applicationSettings_ has to be
// declared ahead of the groups built from it. Both stores are used without a null check.
SettingsController::SettingsController(
    const std::shared_ptr<App::ISettingsManager>& applicationSettings,
    const std::shared_ptr<App::ISettingsManager>& productSettings, QObject* parent)
    : QObject(parent),
      applicationSettings_(applicationSettings),
      productSettings_(productSettings),
      mainWindowSettings_(std::make_shared<MainWindowSettings>(applicationSettings_)),
      foldersSettings_(new FoldersSettings(applicationSettings_, this)),
      generalSettings_(new GeneralApplicationSettings(applicationSettings_, this)),
      highlightColorSettings_(new HighlightColorSettings(applicationSettings_, this)),
      fontColorSettings_(new FontColorSettings(applicationSettings_, this)),
      startPageSettings_(new StartPageSettings(this)),
      documentStateSettings_(std::make_shared<DocumentStateSettings>(applicationSettings_)),
      cloudAccountSettings_(std::make_shared<CloudAccountSettings>(applicationSettings_)) {}

SettingsController::~SettingsController() {
    // Shared groups first, then the stores; the QObject base deletes the children, which write
    // through their own references to the application store.
    cloudAccountSettings_.reset();
    // Dropping the pointer gives up only the controller's share; a caller still holding the group
    // keeps it alive.
    documentStateSettings_.reset();
    mainWindowSettings_.reset();
    productSettings_.reset();
    applicationSettings_.reset();
}

std::shared_ptr<MainWindowSettings> SettingsController::GetMainWindowSettings() {
    return mainWindowSettings_;
}

std::shared_ptr<DocumentStateSettings> SettingsController::GetDocumentStateSettings() const {
    return documentStateSettings_;
}

std::shared_ptr<ICloudAccountSettings> SettingsController::GetCloudAccountSetting() const {
    return cloudAccountSettings_;
}

bool SettingsController::getAutoUpdate() const {
    return productSettings_->GetBool(kAutoUpdateKey, true);
}

void SettingsController::setAutoUpdate(bool set) {
    // Stored before the signal goes out, so a directly connected slot that reads the flag back
    // sees the new value. The signal is emitted even when the value is unchanged.
    productSettings_->SetBool(kAutoUpdateKey, set);
    emit autoUpdateChanged(set);
}

bool SettingsController::getSendStatistics() const {
    // The fallback here is false, whereas auto-update falls back to true.
    return productSettings_->GetBool(kSendStatisticsKey, false);
}

void SettingsController::setSendStatistics(bool set) {
    productSettings_->SetBool(kSendStatisticsKey, set);
    emit sendStatisticsChanged(set);
}

// The controller stays the owner as QObject parent: callers must not delete the group or use it
// after the controller is gone.
FoldersSettings* SettingsController::getFoldersSettings() {
    return foldersSettings_;
}

HighlightColorSettings* SettingsController::getHighlightColorSettings() {
    return highlightColorSettings_;
}

FontColorSettings* SettingsController::getFontColorSettings() {
    return fontColorSettings_;
}

GeneralApplicationSettings* SettingsController::getGeneralApplicationSettings() {
    return generalSettings_;
}

StartPageSettings* SettingsController::getStartPageSettings() {
    return startPageSettings_;
}

}  // namespace Zarvel::PDF::Settings
