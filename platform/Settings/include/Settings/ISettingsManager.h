#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zarvel::App {

// Told after every change of a setting, on the thread that made it.
class ISettingsManagerObserver {
public:
    virtual ~ISettingsManagerObserver() = default;
    virtual void OnSettingChanged(const std::string& key) = 0;
};

// A store of typed values. "/" (or "\") separates groups in a key; texts are UTF-8.
// A getter gives its default when the key is absent or its value is of another type.
class ISettingsManager {
public:
    using ByteArray = std::vector<unsigned char>;

    // Observers are not owned; one unregisters before it goes.
    virtual void RegisterObserver(ISettingsManagerObserver* observer) = 0;
    virtual void UnregisterObserver(ISettingsManagerObserver* observer) = 0;

    virtual void SetBool(const std::string& key, bool value) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void SetByteArray(const std::string& key, const ByteArray& value) = 0;
    virtual void SetInt64(const std::string& key, std::int64_t value) = 0;
    virtual void SetDouble(const std::string& key, double value) = 0;

    virtual bool GetBool(const std::string& key, bool defaultValue) const = 0;
    virtual int GetInt(const std::string& key, int defaultValue) const = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) const = 0;
    virtual ByteArray GetByteArray(const std::string& key, const ByteArray& defaultValue) const = 0;
    virtual std::int64_t GetInt64(const std::string& key, std::int64_t defaultValue) const = 0;
    virtual double GetDouble(const std::string& key, double defaultValue) const = 0;

    // Whether the key holds a value (a group alone does not count).
    virtual bool Contains(const std::string& key) const = 0;
    // Removes the key, or a group with everything beneath it.
    virtual void Remove(const std::string& key) = 0;
    virtual bool ContainsGroup(const std::string& group) const = 0;
    // The group's direct keys and direct subgroups.
    virtual std::vector<std::string> GetGroupKeys(const std::string& group) const = 0;
    virtual std::vector<std::string> GetSubgroups(const std::string& group) const = 0;

    virtual ~ISettingsManager() = default;
};

// The four stores of the program, one file each.
class IApplicationSettingsManager : public ISettingsManager {};
class IProductSettingsManager : public ISettingsManager {};
class IMailSettingsManager : public ISettingsManager {};
class IInstallerSettingsManager : public ISettingsManager {};
// Carried by the full settings context for the maker's other components; nothing here
// implements it.
class IPatentsSettingsManager : public ISettingsManager {};

}  // namespace Zarvel::App
