/*
 * Provides harmless implementations of service interfaces for tests: getters give fixed or empty
 * answers and most actions do nothing. LaunchType can be switched during a test through its public
 * field, and Splash counts its calls.
 */
#pragma once

// Small stand-ins for the services that the application core's tests need.
#include <Application/ISplash.h>
#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <Customization/ILinksManager.h>
#include <ProductServices/ILaunchTypeProcessor.h>

#include <list>
#include <string>

namespace Zarvel::App::Fakes {

class LookAndFeel : public ILookAndFeelManager {
public:
    void Initialize(const std::string&, const std::string&) override {}
    const std::string& GetCurrentLocale() const override { return locale_; }
    const std::list<std::string>& GetLocales() const override { return list_; }
    const std::list<std::string>& GetThemes() const override { return list_; }
    void SetLocale(const std::string&) override {}
    void SetTheme(const std::string&) override {}
    // The interface wants a reference, so the locale member serves here too; it is valid as long
    // as the fake lives.
    const std::string& GetCurrentTheme() const override { return locale_; }
    std::string GetLocalizedThemeName(const std::string& theme) const override { return theme; }
    void ApplyTheme(const ThemeDescription&) override {}
    std::string GetUnitedStylesheet() override { return {}; }
    std::string GetDefaultLocale() const override { return locale_; }
    void RegisterObserver(ILookAndFeelObserver*) override {}
    void UnregisterObserver(ILookAndFeelObserver*) override {}

private:
    std::string locale_ = "en_US";
    std::list<std::string> list_;
};

class LaunchType : public ILaunchTypeProcessor {
public:
    // Inside this class the plain name LaunchType means the class itself, so the enumeration needs
    // the App qualifier.
    explicit LaunchType(App::LaunchType type = RegularLaunch) : type(type) {}
    App::LaunchType getProductLaunchType() const override { return type; }
    bool isFirstApplicationLaunch() const override { return type == FirstLaunch; }
    // Public so that a test can change it after handing the object over. Both getters read it, so
    // their answers can't disagree.
    App::LaunchType type;
};

class Links : public ILinksManager {
public:
    QString GetUrl(URLKeys) const override { return {}; }
    void OpenUrl(const QString&) const override {}
};

class Splash : public ISplash {
public:
    void Show() override { ++shows; }
    void Hide() override { ++hides; }
    void SetText(std::string) override {}
    void SetTextColor(const QColor&) override {}
    void SetFont(const QFont&) override {}
    // Counts calls and not visibility, so showing twice gives 2.
    int shows = 0;
    int hides = 0;
};

}  // namespace Zarvel::App::Fakes
