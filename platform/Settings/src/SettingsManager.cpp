/*
 * Gives the settings views typed reads and writes over an INI store. Setters turn flags and
 * numbers into text and bytes into a QByteArray, then hand them to the store, which queues the
 * disk write and tells the observers. Getters fetch the stored variant and parse it, falling back
 * to the caller's default when it is absent, of the wrong kind or unparsable. The derived classes
 * at the end choose the file's path.
 */
#include <Settings/SettingsManager.h>

#include "SettingsStore.h"

#include <Foundation/AppLocations.h>
#include <Settings/ByteArrayConverter.h>

#include <QLocale>

#include <stdexcept>

namespace Zarvel::App {

namespace {

// A value of another type than the one asked for gives nothing.
std::optional<QString> textOf(const std::optional<QVariant>& value) {
    // Bytes are excluded by name because QVariant would willingly convert them to a string.
    if (!value || value->type() == QVariant::ByteArray || !value->canConvert<QString>()) {
        return std::nullopt;
    }
    return value->toString();
}

// The number's type is that of the default. Parsing must take the whole text and fit the type:
// "12abc" gives the default, and so does "3000000000" read as an int, while GetInt64 returns it.
template <class Number, class Parse>
Number parsed(const std::optional<QVariant>& value, Number defaultValue, Parse parse) {
    const auto text = textOf(value);
    if (!text) {
        return defaultValue;
    }
    bool ok = false;
    const Number number = parse(*text, &ok);
    return ok ? number : defaultValue;
}

// Throws before the pointer is dereferenced; the reference returned is the caller's own.
const CustomizationPtr& required(const CustomizationPtr& customization) {
    if (!customization) {
        throw std::logic_error("NotNull can not initialized by null");
    }
    return customization;
}

// Runs while a constructor's base is being initialised, so a null customization throws before any
// settings file is opened.
ioPath productFile(const CustomizationPtr& customization, const char* name) {
    const auto& manager = *required(customization);
    return Core::AppLocations::GetLocations().GetConfigFolder() / manager.GetOrganizationName() /
           manager.GetProductSettingsId() / name;
}

}  // namespace

template <class View>
SettingsManager<View>::SettingsManager(const ioPath& iniFile)
    : store_(std::make_unique<SettingsStore>(iniFile)) {}

// Defined here because unique_ptr needs the complete SettingsStore to delete it, and the header
// only declares that class.
template <class View>
SettingsManager<View>::~SettingsManager() = default;

template <class View>
void SettingsManager<View>::RegisterObserver(ISettingsManagerObserver* observer) {
    // Observers belong to this manager's store, not to the shared file: a change made through
    // another manager of the same file is not announced to them. Null and repeated registrations
    // are ignored.
    store_->RegisterObserver(observer);
}

template <class View>
void SettingsManager<View>::UnregisterObserver(ISettingsManagerObserver* observer) {
    store_->UnregisterObserver(observer);
}

template <class View>
void SettingsManager<View>::SetBool(const std::string& key, bool value) {
    // Flags and numbers are kept as text, the form they have once read back from the file, so a
    // getter sees the same thing before and after a restart.
    store_->Set(key, QString::fromLatin1(value ? "true" : "false"));
}

template <class View>
void SettingsManager<View>::SetInt(const std::string& key, int value) {
    store_->Set(key, QString::number(value));
}

template <class View>
void SettingsManager<View>::SetString(const std::string& key, const std::string& value) {
    store_->Set(key, QString::fromStdString(value));
}

template <class View>
void SettingsManager<View>::SetByteArray(const std::string& key, const ISettingsManager::ByteArray& value) {
    // Kept as a QByteArray and not as text; GetByteArray relies on that type to tell bytes from
    // strings.
    store_->Set(key, ByteArrayConverter<QByteArray>::FromVector(value));
}

template <class View>
void SettingsManager<View>::SetInt64(const std::string& key, std::int64_t value) {
    store_->Set(key, QString::number(static_cast<qlonglong>(value)));
}

template <class View>
void SettingsManager<View>::SetDouble(const std::string& key, double value) {
    // Writes the fewest digits that still read back as the same double, so 0.1 is stored as "0.1"
    // and loses nothing.
    store_->Set(key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

template <class View>
bool SettingsManager<View>::GetBool(const std::string& key, bool defaultValue) const {
    const auto text = textOf(store_->Get(key));
    // An empty optional equals neither word, so an absent value falls through to the default, as
    // do "1" and "TRUE".
    if (text == QLatin1String("true")) {
        return true;
    }
    if (text == QLatin1String("false")) {
        return false;
    }
    return defaultValue;
}

template <class View>
int SettingsManager<View>::GetInt(const std::string& key, int defaultValue) const {
    return parsed(store_->Get(key), defaultValue, [](const QString& t, bool* ok) { return t.toInt(ok); });
}

template <class View>
std::string SettingsManager<View>::GetString(const std::string& key, const std::string& defaultValue) const {
    const auto text = textOf(store_->Get(key));
    // A stored empty text is a value and is returned as such; the default is for absent keys and
    // bytes.
    return text ? text->toStdString() : defaultValue;
}

template <class View>
ISettingsManager::ByteArray SettingsManager<View>::GetByteArray(
    const std::string& key, const ISettingsManager::ByteArray& defaultValue) const {
    const auto value = store_->Get(key);
    if (!value || value->type() != QVariant::ByteArray) {
        return defaultValue;
    }
    return ByteArrayConverter<QByteArray>::ToVector(value->toByteArray());
}

template <class View>
std::int64_t SettingsManager<View>::GetInt64(const std::string& key, std::int64_t defaultValue) const {
    return parsed(store_->Get(key), defaultValue,
                  [](const QString& t, bool* ok) { return static_cast<std::int64_t>(t.toLongLong(ok)); });
}

template <class View>
double SettingsManager<View>::GetDouble(const std::string& key, double defaultValue) const {
    return parsed(store_->Get(key), defaultValue, [](const QString& t, bool* ok) { return t.toDouble(ok); });
}

template <class View>
bool SettingsManager<View>::Contains(const std::string& key) const {
    return store_->Contains(key);
}

template <class View>
void SettingsManager<View>::Remove(const std::string& key) {
    // An empty key removes nothing, rather than everything.
    store_->Remove(key);
}

template <class View>
bool SettingsManager<View>::ContainsGroup(const std::string& group) const {
    // The empty name gives false here, although GetGroupKeys and GetSubgroups take it as the top
    // level.
    return store_->ContainsGroup(group);
}

template <class View>
std::vector<std::string> SettingsManager<View>::GetGroupKeys(const std::string& group) const {
    return store_->GetGroupKeys(group);
}

template <class View>
std::vector<std::string> SettingsManager<View>::GetSubgroups(const std::string& group) const {
    return store_->GetSubgroups(group);
}

template <class View>
ioPath SettingsManager<View>::GetFilePath() const {
    return store_->FilePath();
}

template <class View>
void SettingsManager<View>::Flush() const {
    // Waits for the whole file's queue, including changes made through its other managers.
    store_->Flush();
}

// The members are defined in this source file, so each view needs its instantiation here, matching
// the extern declaration in the header; without it, users of that view would not link.
template class SettingsManager<IApplicationSettingsManager>;
template class SettingsManager<IProductSettingsManager>;
template class SettingsManager<IMailSettingsManager>;
template class SettingsManager<IInstallerSettingsManager>;

ApplicationSettingsManager::ApplicationSettingsManager(const CustomizationPtr& customization)
    : SettingsManager(productFile(customization, "Application.ini")) {}

ApplicationSettingsManager::ApplicationSettingsManager(const ioPath& iniFile) : SettingsManager(iniFile) {}

ProductSettingsManager::ProductSettingsManager(const CustomizationPtr& customization,
                                               std::shared_ptr<IApplicationSettingsManager> application)
    : SettingsManager(productFile(customization, "Product.ini")), application_(std::move(application)) {
    // The base is built first, so a null customization is reported before this check, and
    // Product.ini is already loaded when it throws.
    if (!application_) {
        throw std::logic_error("NotNull can not initialized by null");
    }
}

// Leaves application_ null; the check above applies only to the other constructor.
ProductSettingsManager::ProductSettingsManager(const ioPath& iniFile) : SettingsManager(iniFile) {}

// Takes no customization, so the path is the same whatever the organization or product.
MailSettingsManager::MailSettingsManager()
    : SettingsManager(Core::AppLocations::GetLocations().GetConfigFolder() / "Zarvel" / "Mail.ini") {}

MailSettingsManager::MailSettingsManager(const ioPath& iniFile) : SettingsManager(iniFile) {}

InstallerSettingsManager::InstallerSettingsManager(const CustomizationPtr& customization)
    : SettingsManager(productFile(customization, "Installer.ini")) {}

InstallerSettingsManager::InstallerSettingsManager(const ioPath& iniFile) : SettingsManager(iniFile) {}

}  // namespace Zarvel::App
