#pragma once

#include <Foliandra/Settings/ICloudAccountSettings.h>

#include <memory>

namespace Zarvel::App {
class ISettingsManager;
}

namespace Zarvel::PDF::Settings {

// The cloud options in the application store.
class CloudAccountSettings : public QObject, public ICloudAccountSettings {
    Q_OBJECT
    Q_INTERFACES(Zarvel::PDF::Settings::ICloudAccountSettings)
public:
    explicit CloudAccountSettings(const std::shared_ptr<App::ISettingsManager>& settings,
                                  QObject* parent = nullptr);
    ~CloudAccountSettings() override;

    // "cloudAutoSync", default false.
    bool GetCloudAutoSync() const override;
    void SetCloudAutoSync(bool value) override;
    // "needShowAutosyncInfoDialog", default true.
    bool GetNeedShowAutosyncInfoDialog() const override;
    void SetNeedShowAutosyncInfoDialog(bool value) override;
    // "needShowStorageLimitCapacityInfoDialog", default true.
    bool GetNeedShowStorageLimitCapacityInfoDialog() const override;
    void SetNeedShowStorageLimitCapacityInfoDialog(bool value) override;
    // "autoUpdateCloudFileList", default true; read only.
    bool GetAutoUpdateCloudFileList() const override;
    // "fileListUpdateIntervalInMilliseconds", default 30000; read only. A value outside one
    // second to one day (a hand-edited file) gives the default.
    int GetFileListUpdateIntervalInMilliseconds() const override;

private:
    std::shared_ptr<App::ISettingsManager> settings_;
};

}  // namespace Zarvel::PDF::Settings
