#include <Foliandra/Settings/CloudAccountSettings.h>

#include <Settings/ISettingsManager.h>

namespace Zarvel::PDF::Settings {

namespace {

const std::string kCloudAutoSyncKey = "cloudAutoSync";
const std::string kNeedShowAutosyncInfoDialogKey = "needShowAutosyncInfoDialog";
const std::string kNeedShowStorageLimitKey = "needShowStorageLimitCapacityInfoDialog";
const std::string kAutoUpdateCloudFileListKey = "autoUpdateCloudFileList";
const std::string kFileListUpdateIntervalKey = "fileListUpdateIntervalInMilliseconds";

constexpr int kDefaultFileListUpdateIntervalMs = 30000;

}  // namespace

CloudAccountSettings::CloudAccountSettings(const std::shared_ptr<App::ISettingsManager>& settings,
                                           QObject* parent)
    : QObject(parent), settings_(settings) {}

CloudAccountSettings::~CloudAccountSettings() = default;

bool CloudAccountSettings::GetCloudAutoSync() const {
    return settings_->GetBool(kCloudAutoSyncKey, false);
}

void CloudAccountSettings::SetCloudAutoSync(bool value) {
    settings_->SetBool(kCloudAutoSyncKey, value);
}

bool CloudAccountSettings::GetNeedShowAutosyncInfoDialog() const {
    return settings_->GetBool(kNeedShowAutosyncInfoDialogKey, true);
}

void CloudAccountSettings::SetNeedShowAutosyncInfoDialog(bool value) {
    settings_->SetBool(kNeedShowAutosyncInfoDialogKey, value);
}

bool CloudAccountSettings::GetNeedShowStorageLimitCapacityInfoDialog() const {
    return settings_->GetBool(kNeedShowStorageLimitKey, true);
}

void CloudAccountSettings::SetNeedShowStorageLimitCapacityInfoDialog(bool value) {
    settings_->SetBool(kNeedShowStorageLimitKey, value);
}

bool CloudAccountSettings::GetAutoUpdateCloudFileList() const {
    return settings_->GetBool(kAutoUpdateCloudFileListKey, true);
}

int CloudAccountSettings::GetFileListUpdateIntervalInMilliseconds() const {
    return settings_->GetInt(kFileListUpdateIntervalKey, kDefaultFileListUpdateIntervalMs);
}

}  // namespace Zarvel::PDF::Settings
