#pragma once

#include <Settings/ISettingsManager.h>

#include <Customization/ICustomizationManager.h>
#include <Foundation/ioPath.h>

#include <memory>

namespace Zarvel::App {

class SettingsStore;

// One INI file behind any of the four views. Reads never wait for the disk: a change is in
// memory at once, for every manager of the file in the process, and reaches the file soon
// after on a thread of the file's own (the last manager of a file waits for it as it goes). A
// write that cannot be stored keeps its value for the run and logs one warning naming the file.
template <class View>
class SettingsManager : public View {
public:
    explicit SettingsManager(const ioPath& iniFile);
    ~SettingsManager() override;
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    void RegisterObserver(ISettingsManagerObserver* observer) override;
    void UnregisterObserver(ISettingsManagerObserver* observer) override;

    void SetBool(const std::string& key, bool value) override;
    void SetInt(const std::string& key, int value) override;
    void SetString(const std::string& key, const std::string& value) override;
    void SetByteArray(const std::string& key, const ISettingsManager::ByteArray& value) override;
    void SetInt64(const std::string& key, std::int64_t value) override;
    void SetDouble(const std::string& key, double value) override;

    bool GetBool(const std::string& key, bool defaultValue) const override;
    int GetInt(const std::string& key, int defaultValue) const override;
    std::string GetString(const std::string& key, const std::string& defaultValue) const override;
    ISettingsManager::ByteArray GetByteArray(const std::string& key,
                                             const ISettingsManager::ByteArray& defaultValue) const override;
    std::int64_t GetInt64(const std::string& key, std::int64_t defaultValue) const override;
    double GetDouble(const std::string& key, double defaultValue) const override;

    bool Contains(const std::string& key) const override;
    void Remove(const std::string& key) override;
    bool ContainsGroup(const std::string& group) const override;
    std::vector<std::string> GetGroupKeys(const std::string& group) const override;
    std::vector<std::string> GetSubgroups(const std::string& group) const override;

    ioPath GetFilePath() const;
    // Returns once every change made so far has been written to the file (or failed to be).
    void Flush() const;

private:
    std::unique_ptr<SettingsStore> store_;
};

extern template class SettingsManager<IApplicationSettingsManager>;
extern template class SettingsManager<IProductSettingsManager>;
extern template class SettingsManager<IMailSettingsManager>;
extern template class SettingsManager<IInstallerSettingsManager>;

using CustomizationPtr = std::shared_ptr<const ICustomizationManager>;

// <config>/<organization>/<product settings id>/Application.ini
class ApplicationSettingsManager : public SettingsManager<IApplicationSettingsManager> {
public:
    explicit ApplicationSettingsManager(const CustomizationPtr& customization);
    explicit ApplicationSettingsManager(const ioPath& iniFile);
};

// <config>/<organization>/<product settings id>/Product.ini
class ProductSettingsManager : public SettingsManager<IProductSettingsManager> {
public:
    ProductSettingsManager(const CustomizationPtr& customization,
                           std::shared_ptr<IApplicationSettingsManager> application);
    explicit ProductSettingsManager(const ioPath& iniFile);

private:
    std::shared_ptr<IApplicationSettingsManager> application_;
};

// <config>/Zarvel/Mail.ini, shared by the maker's products.
class MailSettingsManager : public SettingsManager<IMailSettingsManager> {
public:
    MailSettingsManager();
    explicit MailSettingsManager(const ioPath& iniFile);
};

// <config>/<organization>/<product settings id>/Installer.ini
class InstallerSettingsManager : public SettingsManager<IInstallerSettingsManager> {
public:
    explicit InstallerSettingsManager(const CustomizationPtr& customization);
    explicit InstallerSettingsManager(const ioPath& iniFile);
};

}  // namespace Zarvel::App
