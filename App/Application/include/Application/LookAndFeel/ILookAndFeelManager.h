#pragma once

#include <Foundation/ILocaleSource.h>

#include <list>
#include <string>

namespace Zarvel::App {

class ILookAndFeelObserver;

// The program's interface language and visual theme.
class ILookAndFeelManager : public Core::ILocaleSource {
public:
    // Qt resource paths that make up a theme.
    struct ThemeDescription {
        std::list<std::string> styleSheets;    // joined in list order
        std::list<std::string> fontSettings;   // JSON files of font variables
        std::list<std::string> fontManifests;  // lists of font files
    };

    virtual ~ILookAndFeelManager() = default;
    virtual void Initialize(const std::string& locale, const std::string& theme) = 0;
    virtual const std::list<std::string>& GetLocales() const = 0;
    virtual const std::list<std::string>& GetThemes() const = 0;
    virtual void SetLocale(const std::string& locale) = 0;
    virtual void SetTheme(const std::string& theme) = 0;
    virtual const std::string& GetCurrentTheme() const = 0;
    virtual std::string GetLocalizedThemeName(const std::string& theme) const = 0;
    virtual void ApplyTheme(const ThemeDescription& description) = 0;
    // UTF-8.
    virtual std::string GetUnitedStylesheet() = 0;
    virtual std::string GetDefaultLocale() const = 0;
    virtual void RegisterObserver(ILookAndFeelObserver* observer) = 0;
    virtual void UnregisterObserver(ILookAndFeelObserver* observer) = 0;
};

}  // namespace Zarvel::App
