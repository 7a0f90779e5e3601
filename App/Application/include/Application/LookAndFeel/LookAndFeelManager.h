#pragma once

#include <Application/LookAndFeel/ILookAndFeelManager.h>

#include <Foundation/ioPath.h>

#include <list>
#include <map>
#include <memory>
#include <string>

namespace Zarvel::App {

class IQssPreprocessor;

// Locale code or three-letter language code to the language's display name (UTF-8): the
// native names of the interface languages and the English names of document languages.
extern const std::map<std::string, std::string> LanguageDisplayNames;

// Finds the interface languages and themes under <root>/resources, installs translators,
// registers theme resource files and composes the united style sheet.
//
// <root>/resources/locales/CODE/MODULE_CODE.qm    translations, one folder per language
// <root>/resources/themes/THEME/<description file> JSON: locale code -> theme title
// <root>/resources/themes/THEME/MODULE.rcc        ":/MODULE/" with style.qss, fonts_win.qss,
//                                                 fonts.json and fonts.manifest
class LookAndFeelManager : public ILookAndFeelManager {
public:
    // An empty module list takes every file of a language or theme folder. The resource
    // folder list is accepted for compatibility and not used.
    LookAndFeelManager(const ioPath& root, const std::string& themeDescriptionFile,
                       const std::list<std::string>& modules,
                       const std::list<std::string>& resourceFolders);
    ~LookAndFeelManager() override;
    LookAndFeelManager(const LookAndFeelManager&) = delete;
    LookAndFeelManager& operator=(const LookAndFeelManager&) = delete;

    void Initialize(const std::string& locale, const std::string& theme) override;
    const std::string& GetCurrentLocale() const override;
    const std::list<std::string>& GetLocales() const override;
    const std::list<std::string>& GetThemes() const override;
    // "unknown" follows the system language.
    void SetLocale(const std::string& locale) override;
    // An empty name leaves the theme without touching the style sheet.
    void SetTheme(const std::string& theme) override;
    const std::string& GetCurrentTheme() const override;
    std::string GetLocalizedThemeName(const std::string& theme) const override;
    void ApplyTheme(const ThemeDescription& description) override;
    std::string GetUnitedStylesheet() override;
    std::string GetDefaultLocale() const override;
    void RegisterObserver(ILookAndFeelObserver* observer) override;
    void UnregisterObserver(ILookAndFeelObserver* observer) override;

    // Takes effect at the next ApplyTheme.
    void SetQssPreprocessor(const std::shared_ptr<IQssPreprocessor>& preprocessor);

private:
    std::string ValidateLocale(const std::string& locale) const;
    void ClearCurrentTheme();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
