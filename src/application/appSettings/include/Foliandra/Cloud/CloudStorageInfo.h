#pragma once

#include <Foliandra/Cloud/ICloudInfoStorage.h>

#include <memory>

class QSettings;

namespace Zarvel::PDF::Cloud {

// The cloud document records in a settings file of their own, <config>/Zarvel/doxenta/cloud.ini.
// Group names are stored encoded, so any id (with "/" or "\" too) is a group of its own.
class CloudStorageInfo : public ICloudInfoStorage {
public:
    CloudStorageInfo();
    ~CloudStorageInfo() override;
    CloudStorageInfo(const CloudStorageInfo&) = delete;
    CloudStorageInfo& operator=(const CloudStorageInfo&) = delete;

    bool ContainsGroup(const std::string& group) const override;
    void RemoveGroup(const std::string& group) override;
    void Set(const std::string& group, const std::string& key, const std::string& value) override;
    bool Contains(const std::string& group, const std::string& key) override;
    std::string Get(const std::string& group, const std::string& key) override;
    AllSettings GetAllSettings() override;

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace Zarvel::PDF::Cloud
