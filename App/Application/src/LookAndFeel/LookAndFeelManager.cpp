/*
 * Finds the languages and themes under the resources folder, switches between them and builds one
 * style sheet for the current theme. Setting a language installs its translators; setting a theme
 * registers its resource files, collects the paths of sheets and font files inside them and lets
 * ApplyTheme merge these into the united sheet. Observers are told after each switch is complete.
 * The state sits in Impl, and an empty current theme there means that no theme files are
 * registered.
 */
#include <Application/LookAndFeel/LookAndFeelManager.h>

#include <Application/EventHandlerList.h>
#include <Application/LookAndFeel/ILookAndFeelObserver.h>
#include <Application/LookAndFeel/IQssPreprocessor.h>

#include <Foundation/Property.h>
#include <QtUtils/FontDatabase.h>

#include <glog/logging.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QPixmapCache>
#include <QResource>
#include <QStringList>
#include <QTextStream>
#include <QTranslator>
#include <QVariant>

#include <algorithm>
#include <exception>

namespace Zarvel::App {

// Holds two forms of code, such as "de_DE" and "ger". LookAndFeelHandler takes its menu titles
// from here and shows the bare code for one that is missing.
const std::map<std::string, std::string> LanguageDisplayNames = {
    {"en_US", "English"},   {"ru_RU", "Русский"},   {"de_DE", "Deutsch"},
    {"fr_FR", "Français"},  {"es_ES", "Español"},   {"it_IT", "Italiano"},
    {"ja_JP", "日本語"},     {"nl_NL", "Nederlands"}, {"pl_PL", "Polski"},
    {"pt_BR", "Português Brasileiro"},              {"tr_TR", "Türkçe"},
    {"zh_CN", "简体中文"},   {"ko_KR", "한국어"},     {"zh_TW", "繁體中文"},
    {"ara", "Arabic"},      {"bel", "Belarusian"},  {"cat", "Catalan"},
    {"chi", "Chinese"},     {"dan", "Danish"},      {"dut", "Dutch"},
    {"eng", "English"},     {"fin", "Finnish"},     {"fre", "French"},
    {"ger", "German"},      {"heb", "Hebrew"},      {"hin", "Hindi"},
    {"hun", "Hungarian"},   {"ita", "Italian"},     {"jpn", "Japanese"},
    {"nno", "Norwegian Nynorsk"},                   {"nob", "Norwegian Bokmål"},
    {"pol", "Polish"},      {"por", "Portuguese"},  {"rus", "Russian"},
    {"slv", "Slovenian"},   {"spa", "Spanish"},     {"swe", "Swedish"},
    {"tur", "Turkish"},     {"ukr", "Ukrainian"},   {"und", ""},
};

namespace {

const char* const kResources = "resources";
const char* const kLocales = "locales";
const char* const kThemes = "themes";
// A marker for "no language chosen" and not a real language; ValidateLocale turns it into a usable
// code.
const char* const kDefaultLocale = "unknown";
const char* const kFallbackLocale = "en_US";
// Theme files carry one platform key on every platform, so themes are the same everywhere.
const char* const kPlatform = "win";
const char* const kAllPlatforms = "all_platforms";
const char* const kAllLanguages = "all_languages";
// Put in front of each key from the font settings, so the key "fontSize" replaces "@fontSize" in
// the sheets.
const char* const kVariablePrefix = "@";

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

QString ThemeFolder(const ioPath& root, const std::string& theme) {
    return FromUtf8((root / kResources / kThemes / theme).utf8string());
}

// Files of the folder: MODULE<suffix> for each module in order, or every file matching the
// wildcard when there are no modules.
QList<QFileInfo> ModuleFiles(const QDir& folder, const std::list<std::string>& modules,
                             const QString& suffix, const QString& wildcard) {
    QList<QFileInfo> files;
    // With modules, the result follows the module order and files that don't exist are left out.
    // Without them the order is whatever the file system gives.
    if (modules.empty()) {
        files = folder.entryInfoList({wildcard}, QDir::Files, QDir::Unsorted);
    } else {
        for (const std::string& module : modules) {
            const QFileInfo file(folder.filePath(FromUtf8(module) + suffix));
            if (file.exists()) {
                files.append(file);
            }
        }
    }
    return files;
}

QString ReadUtf8(const QString& path) {
    QFile file(path);
    // A sheet that can't be opened counts as empty, which lets a theme leave out optional ones.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

void MergeVariables(const QVariantMap& object, QMap<QString, QString>& variables) {
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // A later merge overwrites an earlier value for the same name, so the order of the calls
        // sets the priority.
        variables[kVariablePrefix + it.key()] = it.value().toString();
    }
}

void MergePlatform(const QVariantMap& platform, const std::string& locale,
                   QMap<QString, QString>& variables) {
    // General values first, so that those of the language override them.
    MergeVariables(platform.value(kAllLanguages).toMap(), variables);
    MergeVariables(platform.value(FromUtf8(locale)).toMap(), variables);
}

bool IsNameCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-');
}

// Replaces the variable only where it stands as a whole name, so "@font" leaves
// "@fontSize" alone.
void ReplaceVariable(QString& sheet, const QString& name, const QString& value) {
    QString result;
    // Marks the end of the last replaced name; the text from there on has not been copied yet.
    // With "@font" set to "Arial", "a:@font;b:@fontSize" becomes "a:Arial;b:@fontSize": the second
    // match is skipped, and its text is copied with the tail.
    int from = 0;
    for (int at = sheet.indexOf(name); at >= 0; at = sheet.indexOf(name, at + name.size())) {
        const int after = at + name.size();
        if (after < sheet.size() && IsNameCharacter(sheet.at(after))) {
            continue;
        }
        result += sheet.midRef(from, at - from);
        result += value;
        from = after;
    }
    // Zero means nothing was replaced, because a name is never empty and a replacement moves the
    // mark past it.
    if (from == 0) {
        return;
    }
    result += sheet.midRef(from);
    sheet = result;
}

}  // namespace

struct LookAndFeelManager::Impl {
    ioPath root;
    std::list<std::string> modules;
    std::list<std::string> locales;
    std::string currentLocale;
    std::list<std::string> themes;
    // Empty while no theme files are registered; UnregisterThemeResources relies on this.
    std::string currentTheme;
    // Holds only themes whose description could be parsed, so a listed theme may have no entry.
    std::map<std::string, Core::Property> descriptions;
    QString unitedStylesheet;
    // Keeps the translators alive while they are installed, since the application holds only plain
    // pointers to them.
    std::list<std::shared_ptr<QTranslator>> translators;
    Core::EventHandlerList<ILookAndFeelObserver, Core::SyncExecutePolicy> observers;
    std::shared_ptr<IQssPreprocessor> preprocessor;

    void Discover(const std::string& descriptionFile);
    void ReadDescription(const std::string& theme, const QString& path);
    void InstallTranslators();
    // The resource files of the current theme; logs when its folder is missing.
    QList<QFileInfo> GetFilteredResourceList() const;
    // Takes back the process-wide registration of the current theme's resource files.
    void UnregisterThemeResources();
};

// Looks at the direct subfolders of the resources folder only. Each folder under locales counts as
// a language, but a folder under themes is listed only if its description file can be opened, so
// stray folders don't show up as themes.
void LookAndFeelManager::Impl::Discover(const std::string& descriptionFile) {
    const QDir resources(FromUtf8((root / kResources).utf8string()));
    const QStringList folders =
        resources.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& folder : folders) {
        const QString base = QFileInfo(folder).baseName();
        const QDir subFolder(resources.filePath(folder));
        const QStringList entries =
            subFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
        if (base == kLocales) {
            for (const QString& entry : entries) {
                locales.push_back(ToUtf8(QFileInfo(entry).baseName()));
            }
        } else if (base == kThemes) {
            for (const QString& entry : entries) {
                QFile description(subFolder.filePath(entry) + "/" + FromUtf8(descriptionFile));
                if (description.open(QIODevice::ReadOnly | QIODevice::Text)) {
                    themes.push_back(ToUtf8(QFileInfo(entry).baseName()));
                }
            }
        }
    }
    for (const std::string& theme : themes) {
        ReadDescription(theme, ThemeFolder(root, theme) + "/" + FromUtf8(descriptionFile));
    }
}

void LookAndFeelManager::Impl::ReadDescription(const std::string& theme, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return;
    }
    Core::Property description;
    try {
        Core::PropertySerializer::Deserialize(file.readAll().toStdString(), description, true);
    } catch (const std::exception& error) {
        // A broken description must not stop start-up; the theme keeps its identifier as title.
        LOG(ERROR) << "Cannot read the description of theme [" << theme << "] from ["
                   << ToUtf8(path) << "]: " << error.what();
        return;
    }
    // Stored only after a complete parse, so a half-read description never gets in.
    descriptions[theme] = std::move(description);
}

void LookAndFeelManager::Impl::InstallTranslators() {
    for (const auto& translator : translators) {
        // Each translator is taken out of the application before clear() releases it; the other
        // way round the application would be left with dangling pointers.
        QCoreApplication::removeTranslator(translator.get());
    }
    translators.clear();

    const QDir folder(FromUtf8((root / kResources / kLocales / currentLocale).utf8string()));
    // For the module "Editor" and the language "de_DE" the file is "Editor_de_DE.qm".
    const QString suffix = "_" + FromUtf8(currentLocale) + ".qm";
    for (const QFileInfo& file : ModuleFiles(folder, modules, suffix, "*.qm")) {
        if (!file.isFile()) {
            continue;
        }
        auto translator = std::make_shared<QTranslator>();
        if (translator->load(file.absoluteFilePath())) {
            // Qt asks the most recently installed translator first, so a later module wins when
            // two translate the same text.
            QCoreApplication::installTranslator(translator.get());
            translators.push_back(std::move(translator));
        }
    }
}

void LookAndFeelManager::Impl::UnregisterThemeResources() {
    if (currentTheme.empty()) {
        return;
    }
    // The list is derived again from currentTheme, so the name has to be cleared after the loop
    // and not before. The paths match the registered ones because they are built from the same
    // root, theme and module list.
    for (const QFileInfo& file : GetFilteredResourceList()) {
        QResource::unregisterResource(file.absoluteFilePath());
    }
    currentTheme.clear();
}

QList<QFileInfo> LookAndFeelManager::Impl::GetFilteredResourceList() const {
    const QString path = ThemeFolder(root, currentTheme);
    const QDir folder(path);
    if (!folder.exists()) {
        LOG(ERROR) << "The directory [" << ToUtf8(path) << "] doesn't exist!";
        return {};
    }
    return ModuleFiles(folder, modules, ".rcc", "*.rcc");
}

// Scans the disk at once, so the lists of languages and themes are ready after construction. No
// language or theme is active until Initialize or the setters are called.
LookAndFeelManager::LookAndFeelManager(const ioPath& root, const std::string& themeDescriptionFile,
                                       const std::list<std::string>& modules,
                                       const std::list<std::string>& /*resourceFolders*/)
    : impl_(std::make_unique<Impl>()) {
    impl_->root = root;
    impl_->modules = modules;
    impl_->Discover(themeDescriptionFile);
}

// The theme's files stay registered for the process unless the manager that registered them
// takes them back.
LookAndFeelManager::~LookAndFeelManager() { impl_->UnregisterThemeResources(); }

void LookAndFeelManager::Initialize(const std::string& locale, const std::string& theme) {
    // The language goes first because ApplyTheme picks font variables for the current language.
    SetLocale(locale);
    SetTheme(theme);
}

const std::string& LookAndFeelManager::GetCurrentLocale() const {
    return impl_->currentLocale;
}

const std::list<std::string>& LookAndFeelManager::GetLocales() const {
    return impl_->locales;
}

const std::list<std::string>& LookAndFeelManager::GetThemes() const {
    return impl_->themes;
}

const std::string& LookAndFeelManager::GetCurrentTheme() const {
    return impl_->currentTheme;
}

std::string LookAndFeelManager::GetDefaultLocale() const {
    return kDefaultLocale;
}

// Returns a listed language unchanged. For anything else, an empty string or "unknown" included,
// it tries the user's system languages in order of preference, and then falls back to en_US,
// whether or not that is listed.
std::string LookAndFeelManager::ValidateLocale(const std::string& locale) const {
    const auto& available = impl_->locales;
    if (!locale.empty() && locale != kDefaultLocale &&
        std::find(available.begin(), available.end(), locale) != available.end()) {
        return locale;
    }

    std::list<std::string> candidates;
    for (const QString& language : QLocale().uiLanguages()) {
        const std::string name = ToUtf8(QLocale(language).name());
        // Variants are folded into the ones with translations: pt_PT becomes pt_BR, and zh_HK
        // becomes zh_TW. The test for zh_CN has to come before the one for zh, or Simplified
        // Chinese would turn into zh_TW too.
        if (name.rfind("pt", 0) == 0) {
            candidates.push_back("pt_BR");
        } else if (name.rfind("zh_CN", 0) == 0) {
            candidates.push_back("zh_CN");
        } else if (name.rfind("zh", 0) == 0) {
            candidates.push_back("zh_TW");
        } else {
            candidates.push_back(name);
        }
    }

    std::string fallback = GetDefaultLocale();
    if (fallback.empty() || fallback == kDefaultLocale) {
        fallback = kFallbackLocale;
    }
    // The user's order outranks the order of the folders. A code matches if it begins with the
    // candidate, so de_AT does not select de_DE.
    for (const std::string& candidate : candidates) {
        for (const std::string& code : available) {
            if (code.rfind(candidate, 0) == 0) {
                return code;
            }
        }
    }
    return fallback;
}

void LookAndFeelManager::SetLocale(const std::string& locale) {
    const std::string validated = ValidateLocale(locale);
    // Compared after validation, so a request that resolves to the current language reloads
    // nothing and notifies nobody.
    if (validated == impl_->currentLocale) {
        return;
    }
    // Set before InstallTranslators, which builds its folder and file names from it. Observers
    // come last, so they already see the new translations.
    impl_->currentLocale = validated;
    impl_->InstallTranslators();
    impl_->observers.Notify(&ILookAndFeelObserver::OnLocaleChanged, validated);
}

void LookAndFeelManager::ClearCurrentTheme() {
    impl_->UnregisterThemeResources();
    // Cached pixmaps are looked up by path, and themes can use the same resource paths, so images
    // of the old theme could otherwise show up in the new one.
    QPixmapCache::clear();
}

void LookAndFeelManager::SetTheme(const std::string& theme) {
    // Also when the theme is set again: its files are registered once, never stacked.
    ClearCurrentTheme();
    // An empty name only takes the current theme down; no sheet is built and no observer is told.
    if (theme.empty()) {
        return;
    }
    // Has to be set before GetFilteredResourceList, which finds the folder through it.
    impl_->currentTheme = theme;

    ThemeDescription description;
    for (const QFileInfo& file : impl_->GetFilteredResourceList()) {
        if (!file.isFile()) {
            continue;
        }
        QResource::registerResource(file.absoluteFilePath());
        // Each resource file is expected to keep its content under its own name: "Editor.rcc"
        // gives ":/Editor/style.qss" and ":/Editor/fonts.json".
        const std::string base = ":/" + ToUtf8(file.baseName()) + "/";
        description.styleSheets.push_back(base + "style.qss");
        description.styleSheets.push_back(base + "fonts_" + kPlatform + ".qss");
        description.fontSettings.push_back(base + "fonts.json");
        description.fontManifests.push_back(base + "fonts.manifest");
    }
    // Added last, because in a Qt style sheet the later of two equally specific rules wins; the
    // product can thus override the theme.
    description.styleSheets.push_back(":/productStyle.qss");
    description.styleSheets.push_back(std::string(":/productStyle_") + kPlatform + ".qss");

    ApplyTheme(description);
    // Comes after ApplyTheme, so an observer that calls GetUnitedStylesheet gets the new sheet.
    impl_->observers.Notify(&ILookAndFeelObserver::OnThemeChanged, theme);
}

// Needs the theme's resource files to be registered already, since the paths point into them.
// Files that can't be opened are skipped. The variables are gathered first and filled in once all
// sheets are joined, so a value from one module's settings applies to the sheets of every module.
void LookAndFeelManager::ApplyTheme(const ThemeDescription& description) {
    impl_->unitedStylesheet.clear();
    QMap<QString, QString> variables;

    for (const std::string& path : description.fontSettings) {
        QFile file(FromUtf8(path));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            continue;
        }
        const QVariantMap settings = QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
        // Priority rises from all_platforms to the platform key, and within each from
        // all_languages to the current language. A platform value for all languages therefore
        // beats a language value given under all_platforms.
        for (const char* platform : {kAllPlatforms, kPlatform}) {
            if (settings.contains(platform)) {
                MergePlatform(settings.value(platform).toMap(), impl_->currentLocale, variables);
            }
        }
    }

    for (const std::string& path : description.fontManifests) {
        QFile file(FromUtf8(path));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            continue;
        }
        QTextStream stream(&file);
        for (;;) {
            QString font;
            // Reads one word at a time, so the manifest is a list of font paths separated by white
            // space, and a path can't contain a space. An empty word means the end of the file.
            stream >> font;
            if (font.isEmpty()) {
                break;
            }
            Util::FontDatabase::addApplicationFont(font);
        }
    }

    for (const std::string& path : description.styleSheets) {
        // The line break keeps the last line of one sheet from running into the first line of the
        // next.
        impl_->unitedStylesheet += ReadUtf8(FromUtf8(path)) + "\n";
    }

    // Names are handled in sorted order, one pass each. A value may refer to another variable only
    // if that one sorts later: "@a" set to "@b" is resolved further, while "@b" set to "@a" leaves
    // "@a" in the sheet.
    for (auto it = variables.constBegin(); it != variables.constEnd(); ++it) {
        ReplaceVariable(impl_->unitedStylesheet, it.key(), it.value());
    }

    // Runs last, so the preprocessor is given a sheet with the variables already filled in.
    if (impl_->preprocessor) {
        impl_->preprocessor->Process(impl_->unitedStylesheet);
    }
}

std::string LookAndFeelManager::GetUnitedStylesheet() {
    return ToUtf8(impl_->unitedStylesheet);
}

// The title depends on the current language, so callers have to ask again after a switch, as
// LookAndFeelHandler::Retranslate does. The identifier stands in when the theme has no description
// or no title in that language.
std::string LookAndFeelManager::GetLocalizedThemeName(const std::string& theme) const {
    const auto found = impl_->descriptions.find(theme);
    if (found != impl_->descriptions.end() && found->second.HasChild(impl_->currentLocale)) {
        return found->second.GetChild(impl_->currentLocale).GetString();
    }
    LOG(WARNING) << "No title found for theme [" << theme << "] on language ["
                 << impl_->currentLocale << "]!";
    return theme;
}

void LookAndFeelManager::RegisterObserver(ILookAndFeelObserver* observer) {
    impl_->observers.RegisterEventHandler(observer);
}

// Has to be called before the observer is destroyed, as it is registered by plain pointer.
void LookAndFeelManager::UnregisterObserver(ILookAndFeelObserver* observer) {
    impl_->observers.UnregisterEventHandler(observer);
}

// Takes effect the next time a theme is applied; a sheet that is already built is not processed
// again. Set it before Initialize to cover the first theme.
void LookAndFeelManager::SetQssPreprocessor(const std::shared_ptr<IQssPreprocessor>& preprocessor) {
    impl_->preprocessor = preprocessor;
}

}  // namespace Zarvel::App
