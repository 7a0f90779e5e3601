/*
 * Passes the cloud options straight through to the shared settings store and keeps no copy of
 * them, so the next getter call sees whatever the store then holds. Each getter supplies the
 * default for an absent key: syncing is off, while the two info dialogs and the updating of the
 * file list are on. The update interval is the one value checked after reading, since a number in
 * the store can lie outside the usable range.
 */
#include <Foliandra/Settings/CloudAccountSettings.h>

#include <Settings/ISettingsManager.h>

#include <glog/logging.h>

namespace Zarvel::PDF::Settings {

namespace {

const std::string kCloudAutoSyncKey = "cloudAutoSync";
const std::string kNeedShowAutosyncInfoDialogKey = "needShowAutosyncInfoDialog";
const std::string kNeedShowStorageLimitKey = "needShowStorageLimitCapacityInfoDialog";
const std::string kAutoUpdateCloudFileListKey = "autoUpdateCloudFileList";
const std::string kFileListUpdateIntervalKey = "fileListUpdateIntervalInMilliseconds";

constexpr int kDefaultFileListUpdateIntervalMs = 30000;
// A list asked for more often than each second only loads the server; one asked for less often
// than each day is not updated at all.
constexpr int kMinFileListUpdateIntervalMs = 1000;
// 86,400,000 ms still fits a 32-bit int; a limit of 25 days would overflow it.
constexpr int kMaxFileListUpdateIntervalMs = 24 * 60 * 60 * 1000;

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
    const int interval = settings_->GetInt(kFileListUpdateIntervalKey, kDefaultFileListUpdateIntervalMs);
    // Both limits are allowed values: 1000 is returned as it is, while 999, 0 or a negative number
    // gives the default of 30000, not the nearest limit.
    if (interval >= kMinFileListUpdateIntervalMs && interval <= kMaxFileListUpdateIntervalMs)
        return interval;
    // The stored value is left alone, so this warning comes again at each call until the setting
    // changes.
    LOG(WARNING) << "The setting \"" << kFileListUpdateIntervalKey << "\" is " << interval << ", outside "
                 << kMinFileListUpdateIntervalMs << " to " << kMaxFileListUpdateIntervalMs << "; "
                 << kDefaultFileListUpdateIntervalMs << " is used";
    return kDefaultFileListUpdateIntervalMs;
}

}  // namespace Zarvel::PDF::Settings
