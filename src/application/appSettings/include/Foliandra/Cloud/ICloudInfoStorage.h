#pragma once

#include <map>
#include <string>

namespace Zarvel::PDF::Cloud {

// Named groups of string keys and values (UTF-8), one group per cloud document.
class ICloudInfoStorage {
public:
    using Group = std::map<std::string, std::string>;
    using AllSettings = std::map<std::string, Group>;

    virtual ~ICloudInfoStorage() = default;
    virtual bool ContainsGroup(const std::string& group) const = 0;
    virtual void RemoveGroup(const std::string& group) = 0;
    virtual void Set(const std::string& group, const std::string& key, const std::string& value) = 0;
    virtual bool Contains(const std::string& group, const std::string& key) = 0;
    // Empty when there is no such value.
    virtual std::string Get(const std::string& group, const std::string& key) = 0;
    // Every group with keys, except one named "com".
    virtual AllSettings GetAllSettings() = 0;
};

}  // namespace Zarvel::PDF::Cloud
