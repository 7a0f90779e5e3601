/*
 * Each getter reads a public field and each setter writes one, so a test can preset a value or
 * check what the code under test stored.
 */
#pragma once

#include <Foliandra/Settings/ICloudAccountSettings.h>

namespace Zarvel::PDF::Cloud::Testing {

// Cloud-account settings held in memory, with the defaults but the list refreshed only when
// asked.
class FixedCloudSettings : public Settings::ICloudAccountSettings {
public:
    bool autoSync = false;
    bool needShowAutosyncInfo = true;
    bool needShowStorageInfo = true;
    // This flag and the interval have no setter here; a test changes them by assigning the fields.
    bool autoUpdate = false;
    // Milliseconds, so 30 seconds; the getter returns it even while autoUpdate is false.
    int interval = 30000;
    bool GetCloudAutoSync() const override { return autoSync; }
    void SetCloudAutoSync(bool on) override { autoSync = on; }
    bool GetNeedShowAutosyncInfoDialog() const override { return needShowAutosyncInfo; }
    void SetNeedShowAutosyncInfoDialog(bool on) override { needShowAutosyncInfo = on; }
    bool GetNeedShowStorageLimitCapacityInfoDialog() const override { return needShowStorageInfo; }
    void SetNeedShowStorageLimitCapacityInfoDialog(bool on) override { needShowStorageInfo = on; }
    bool GetAutoUpdateCloudFileList() const override { return autoUpdate; }
    int GetFileListUpdateIntervalInMilliseconds() const override { return interval; }
};

}  // namespace Zarvel::PDF::Cloud::Testing
