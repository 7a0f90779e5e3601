/*
 * Holds two yes-or-no choices of the user, read from the store at construction. Getters answer
 * from these copies, so a later change made directly in the store is not noticed. Setters go
 * through Change, which keeps copy and store in step.
 */
#include <Foliandra/Settings/GeneralApplicationSettings.h>

#include "MemorySettingsManager.h"

#include <Foliandra/QML/QmlRegistration.h>
#include <Settings/ISettingsManager.h>

namespace Zarvel::PDF::Settings {

namespace {

// The text differs from the constant's name; changing it would lose the choices already stored.
const std::string kHideSetDefaultAppDialogKey = "hideRestoreAssociationDialog";
const std::string kAlwaysCloseMultipleTabsKey = "alwaysCloseMultipleTabs";

// Writes only a real change.
void Change(App::ISettingsManager& settings, const std::string& key, bool& flag, bool value) {
    // Setting false on a fresh store writes nothing, since the copy already holds the default
    // false, and the key stays absent.
    if (flag != value) {
        flag = value;
        settings.SetBool(key, value);
    }
}

}  // namespace

GeneralApplicationSettings::GeneralApplicationSettings(QObject* parent)
    : GeneralApplicationSettings(CreateMemorySettingsManager(), parent) {}

GeneralApplicationSettings::GeneralApplicationSettings(
    const std::shared_ptr<App::ISettingsManager>& settings, QObject* parent)
    : QObject(parent),
      settings_(settings),
      hideSetDefaultAppDialog_(settings_->GetBool(kHideSetDefaultAppDialogKey, false)),
      alwaysCloseMultipleTabs_(settings_->GetBool(kAlwaysCloseMultipleTabsKey, false)) {}

GeneralApplicationSettings::~GeneralApplicationSettings() = default;

int GeneralApplicationSettings::getHideSetDefaultAppDialog() {
    return hideSetDefaultAppDialog_ ? 1 : 0;
}

void GeneralApplicationSettings::setHideSetDefaultAppDialog(bool set) {
    Change(*settings_, kHideSetDefaultAppDialogKey, hideSetDefaultAppDialog_, set);
}

bool GeneralApplicationSettings::getAlwaysCloseMultipleTabs() {
    return alwaysCloseMultipleTabs_;
}

void GeneralApplicationSettings::setAlwaysCloseMultipleTabs(bool close) {
    Change(*settings_, kAlwaysCloseMultipleTabsKey, alwaysCloseMultipleTabs_, close);
}

}  // namespace Zarvel::PDF::Settings

// QML must use the name "CommonApplicationSettings", which is not the class name.
FOLIANDRA_QML_REGISTER(
    CreatableType<Zarvel::PDF::Settings::GeneralApplicationSettings>("CommonApplicationSettings"),
    "com.zarvel.qmlsettings")
