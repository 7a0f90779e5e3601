#pragma once

#include <QObject>

namespace Zarvel::PDF::Settings {

// The user's cloud options; every getter reads the store, every setter writes it at once.
class ICloudAccountSettings {
public:
    virtual ~ICloudAccountSettings() = default;
    virtual bool GetCloudAutoSync() const = 0;
    virtual void SetCloudAutoSync(bool value) = 0;
    virtual bool GetNeedShowAutosyncInfoDialog() const = 0;
    virtual void SetNeedShowAutosyncInfoDialog(bool value) = 0;
    virtual bool GetNeedShowStorageLimitCapacityInfoDialog() const = 0;
    virtual void SetNeedShowStorageLimitCapacityInfoDialog(bool value) = 0;
    virtual bool GetAutoUpdateCloudFileList() const = 0;
    virtual int GetFileListUpdateIntervalInMilliseconds() const = 0;
};

}  // namespace Zarvel::PDF::Settings

Q_DECLARE_INTERFACE(Zarvel::PDF::Settings::ICloudAccountSettings, "ICloudAccountSettings")
