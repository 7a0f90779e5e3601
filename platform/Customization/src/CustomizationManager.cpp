/*
 * Serves product names, ids, links and other settings from one map of INI text. The constructor
 * fills the map once, first from the built-in resource and then from the customization file if it
 * exists, so keys in the file replace built-in ones. Lookups by key go through Impl::find, which
 * tries the current locale's section before the common one. After construction only the locale
 * changes, so it alone is guarded by a mutex. UpdateControls walks the same map directly, without
 * regard to the locale, and hides or disables Qt objects by object name.
 */
#include <Customization/CustomizationManager.h>

#include <Foundation/AppLocations.h>

#include <QMetaProperty>
#include <QObject>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include <glog/logging.h>

#include <map>
#include <mutex>
#include <set>

namespace Zarvel::App {

namespace {

using Values = std::map<QString, QString>;

// The ":/" prefix makes this a Qt resource path, so the defaults do not depend on a file on disk.
const QString kDefaultsFile = QStringLiteral(":/Customization/DoxentaCustom.ini");

QString valueText(const QVariant& value) {
    // QSettings turns unquoted commas into a list; give the text back.
    if (value.type() == QVariant::StringList) {
        // Spacing around the commas is normalised: both "a,b" and "a , b" arrive as two items and
        // come back as "a, b".
        return value.toStringList().join(QStringLiteral(", "));
    }
    return value.toString();
}

// Reads every key of an INI file into the map, replacing keys already there.
void readInto(Values& values, const QString& file) {
    QSettings settings(file, QSettings::IniFormat);
    // Has to come before the first value is read. Without a codec Qt 5 takes the bytes as Latin-1,
    // and non-ASCII UTF-8 text would come out garbled.
    settings.setIniCodec("UTF-8");
    // allKeys gives full paths, so Name under [Product] is stored as "Product/Name", the form that
    // find expects.
    for (const QString& key : settings.allKeys()) {
        values[key] = valueText(settings.value(key));
    }
}

// An absolute path is kept and an empty one stays empty. A relative one is joined to the program
// folder, not the working folder, so the file that is read does not depend on where the program
// was started.
ioPath resolve(const ioPath& iniFile) {
    if (iniFile.empty() || iniFile.boostPath().is_absolute()) {
        return iniFile;
    }
    return Core::AppLocations::GetLocations().GetProgramFolder() / iniFile;
}

// Sets a boolean property the object has; objects without it are left alone.
void clearProperty(QObject* object, const char* name) {
    // setProperty with an undeclared name would add a dynamic property to the object instead of
    // failing, hence the check first.
    if (object->metaObject()->indexOfProperty(name) >= 0) {
        object->setProperty(name, false);
    }
}

}  // namespace

struct CustomizationManager::Impl {
    ioPath file;
    Values values;  // read-only after construction
    // Mutable because the const lookups lock it too.
    mutable std::mutex localeMutex;
    std::string locale;

    // Returns a copy, so the lock is released before the map is searched and a later
    // SetCurrentLocale cannot change the text in use.
    std::string currentLocale() const {
        std::lock_guard<std::mutex> lock(localeMutex);
        return locale;
    }

    // "Section/Name" in the current language's section "Section.<locale>" first.
    const QString* find(const QString& key) const {
        const std::string code = currentLocale();
        const int slash = key.lastIndexOf('/');
        // A key without a section, or one that starts with the slash, has no section name to
        // extend and gets only the plain lookup below.
        if (!code.empty() && slash > 0) {
            // With locale "de", "Product/Name" has its slash at 7, so "Product" + ".de" + "/Name"
            // gives "Product.de/Name".
            const QString localized =
                key.left(slash) + '.' + QString::fromStdString(code) + key.mid(slash);
            if (auto it = values.find(localized); it != values.end()) {
                // The pointer stays valid because the map is not modified after construction. A
                // localized key that is present but empty still wins over the common one.
                return &it->second;
            }
        }
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    }

    // A missing key and an empty value both give an empty string; use find where the difference
    // matters.
    std::string text(const char* key) const {
        const QString* value = find(QString::fromLatin1(key));
        return value ? value->toStdString() : std::string();
    }
};

CustomizationManager::CustomizationManager(const ioPath& iniFile) : impl_(std::make_unique<Impl>()) {
    // Kept even when no such file exists, so GetFilePath still tells where one would be looked
    // for.
    impl_->file = resolve(iniFile);
    // The defaults go first because readInto overwrites: a key in the file replaces its default,
    // and keys the file leaves out keep theirs.
    readInto(impl_->values, kDefaultsFile);
    if (impl_->file.exists()) {
        readInto(impl_->values, QString::fromStdString(impl_->file.utf8string()));
    } else {
        // Made before logging starts: at INFO glog would print this, and its own warning, on stderr.
        VLOG(1) << "Zarvel::App::CustomizationManager::CustomizationManager: no customization file "
                << impl_->file << ", using the built-in values";
    }
}

// Defined here because unique_ptr needs the complete Impl to delete it, and Impl is complete only
// in this source file.
CustomizationManager::~CustomizationManager() = default;

// The code is stored as given and must equal the section suffix exactly: "de_DE" does not find
// [Product.de]. Lookups made afterwards use it; nothing is read again.
void CustomizationManager::SetCurrentLocale(const std::string& code) {
    std::lock_guard<std::mutex> lock(impl_->localeMutex);
    impl_->locale = code;
}

std::string CustomizationManager::GetCurrentLocale() const { return impl_->currentLocale(); }

std::string CustomizationManager::GetProductName() const { return impl_->text("Product/Name"); }

std::string CustomizationManager::GetApplicationName() const {
    return impl_->text("Product/ApplicationName");
}

std::string CustomizationManager::GetProductNameAbout() const {
    return impl_->text("Product/NameAbout");
}

std::string CustomizationManager::GetProductNameVersioned() const {
    return impl_->text("Product/NameVersioned");
}

std::string CustomizationManager::GetProductNameWithOrgVersioned() const {
    return impl_->text("Product/NameWithOrgVersioned");
}

std::string CustomizationManager::GetOrganizationName() const {
    return impl_->text("Organization/Name");
}

std::string CustomizationManager::GetOrganizationId() const { return impl_->text("Organization/Id"); }

std::string CustomizationManager::GetProductId() const { return impl_->text("Product/Id"); }

Core::Version CustomizationManager::GetProductVersion() const {
    return Core::VersionFromString(impl_->text("Product/Version"), ".");
}

std::string CustomizationManager::GetProductSettingsId() const {
    return impl_->text("Product/SettingsId");
}

std::string CustomizationManager::GetModuleName() const { return impl_->text("Product/ModuleName"); }

std::string CustomizationManager::GetSingleInstanceId() const {
    return impl_->text("Product/SingleInstanceId");
}

std::string CustomizationManager::GetApplicationIconFilename() const {
    return impl_->text("Product/ApplicationIcon");
}

std::string CustomizationManager::GetTrackerInitializerString() const {
    return impl_->text("Tracking/InitializerString");
}

// Only the exact text "true" counts; "True", "1" and a missing key all give false.
bool CustomizationManager::RegisterEmailOnFirstStart() const {
    return impl_->text("Product/RegisterEmailOnFirstStart") == "true";
}

// The default is used only when neither the localized nor the common key exists. A key with an
// empty value gives the empty text, not the default.
std::string CustomizationManager::GetValue(const std::string& key, const std::string& defaultValue) const {
    const QString* value = impl_->find(QString::fromStdString(key));
    return value ? value->toStdString() : defaultValue;
}

void CustomizationManager::UpdateControls(QObject* object) const {
    if (!object) {
        return;
    }
    std::set<QString> hidden;
    std::set<QString> disabled;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    // All sections are scanned, those with a locale suffix included, whatever the current locale
    // is.
    for (const auto& [key, value] : impl_->values) {
        // The match is case-sensitive and looks at the whole key, section name included.
        if (!key.contains(QLatin1String("_CONTROL"))) {
            continue;
        }
        const QStringList names = value.split(whiteSpace, Qt::SkipEmptyParts);
        // The two tests are independent, so a key that contains both HIDE_ and DISABLE_ puts its
        // names in both sets.
        if (key.contains(QLatin1String("HIDE_"))) {
            hidden.insert(names.begin(), names.end());
        }
        if (key.contains(QLatin1String("DISABLE_"))) {
            disabled.insert(names.begin(), names.end());
        }
    }
    if (hidden.empty() && disabled.empty()) {
        return;
    }
    // findChildren searches the whole tree below the object but leaves out the object itself, so
    // it is added by hand. Objects created after this call are not affected by it.
    QList<QObject*> targets = object->findChildren<QObject*>();
    targets.prepend(object);
    for (QObject* target : targets) {
        const QString name = target->objectName();
        if (name.isEmpty()) {
            continue;
        }
        if (hidden.count(name)) {
            clearProperty(target, "visible");
        }
        if (disabled.count(name)) {
            clearProperty(target, "enabled");
        }
    }
}

ioPath CustomizationManager::GetFilePath() const { return impl_->file; }

}  // namespace Zarvel::App
