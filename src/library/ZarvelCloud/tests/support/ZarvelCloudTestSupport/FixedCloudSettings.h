#pragma once

#include <Foliandra/Settings/ICloudAccountSettings.h>

namespace Zarvel::PDF::Cloud::Testing {

// Cloud-account settings held in memory: auto-sync off, the list refreshed only when asked.
class FixedCloudSettings : public Settings::ICloudAccountSettings {
public:
    bool autoUpdate = false;
    int interval = 30000;
    bool GetCloudAutoSync() const override { return false; }
    void SetCloudAutoSync(bool) override {}
    bool GetNeedShowAutosyncInfoDialog() const override { return true; }
    void SetNeedShowAutosyncInfoDialog(bool) override {}
    bool GetNeedShowStorageLimitCapacityInfoDialog() const override { return true; }
    void SetNeedShowStorageLimitCapacityInfoDialog(bool) override {}
    bool GetAutoUpdateCloudFileList() const override { return autoUpdate; }
    int GetFileListUpdateIntervalInMilliseconds() const override { return interval; }
};

}  // namespace Zarvel::PDF::Cloud::Testing
