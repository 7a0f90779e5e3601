/*
 * Holds the locale state in public fields that a test can preset and read back, with no files or
 * styling behind it. A locale switch shows in the next read of the current locale, while theme
 * changes and observer registrations are dropped.
 */
#pragma once

#include <Application/LookAndFeel/ILookAndFeelManager.h>

#include <list>
#include <string>
#include <vector>

namespace Zarvel::Test {

// A look-and-feel manager that only keeps its locale: `locales` is what it offers,
// `setLocales` every code it was asked to switch to.
class FakeLookAndFeel : public App::ILookAndFeelManager {
public:
    std::string locale = "en_US";
    std::list<std::string> locales;
    std::vector<std::string> setLocales;

    FakeLookAndFeel() = default;
    FakeLookAndFeel(std::list<std::string> offered, std::string current)
        : locale(std::move(current)), locales(std::move(offered)) {}

    void Initialize(const std::string&, const std::string&) override {}
    const std::string& GetCurrentLocale() const override { return locale; }
    const std::list<std::string>& GetLocales() const override { return locales; }
    const std::list<std::string>& GetThemes() const override { return themes_; }
    // The code is neither looked up in `locales` nor compared with the current one: asking for
    // "de" twice records two entries and leaves "de" current. No observer hears of it.
    void SetLocale(const std::string& code) override {
        setLocales.push_back(code);
        locale = code;
    }
    void SetTheme(const std::string&) override {}
    const std::string& GetCurrentTheme() const override { return theme_; }
    std::string GetLocalizedThemeName(const std::string& theme) const override { return theme; }
    void ApplyTheme(const ThemeDescription&) override {}
    std::string GetUnitedStylesheet() override { return {}; }
    // Stays the same whatever locale the constructor was given or SetLocale chose.
    std::string GetDefaultLocale() const override { return "en_US"; }
    void RegisterObserver(App::ILookAndFeelObserver*) override {}
    void UnregisterObserver(App::ILookAndFeelObserver*) override {}

private:
    std::list<std::string> themes_;
    std::string theme_;
};

}  // namespace Zarvel::Test
