/*
 * Checks that LookAndFeelHandler keeps a language menu and a theme menu in step with a
 * look-and-feel manager. The manager is a mock with working defaults: it holds a locale and a list
 * of observers, and SetLocale calls back into the handler. The fixture records the handler's two
 * signals, and small helpers read titles, checks and items from the menus. Picking a menu item
 * signals, while a change that comes from the manager only moves the check.
 */
#include <Application/LookAndFeel/LookAndFeelHandler.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Zarvel::App;
using testing::_;
using testing::NiceMock;
using testing::Return;
using testing::ReturnRef;

namespace {

// Wrapped in NiceMock by its users, so calls without an expectation are quiet. An EXPECT_CALL that
// names no action still runs the default set here, so SetLocale notifies observers even when a
// test counts its calls.
class FakeManager : public ILookAndFeelManager {
public:
    FakeManager() {
        // The title depends on the current locale, "Light" becoming "Light (de)" under de_DE, so a
        // menu's texts tell whether it was retitled after a change.
        ON_CALL(*this, GetLocalizedThemeName(_)).WillByDefault([this](const std::string& theme) {
            return locale == "de_DE" ? theme + " (de)" : theme;
        });
        // Returns a reference to the member, so a later change of the locale is seen without
        // setting this up again.
        ON_CALL(*this, GetCurrentLocale()).WillByDefault(ReturnRef(locale));
        // The locale is stored before the observers are told, so an observer that asks for theme
        // names inside the callback already gets the new ones.
        ON_CALL(*this, SetLocale(_)).WillByDefault([this](const std::string& code) {
            locale = code;
            // Walks the live list, so an observer must not register or unregister from within
            // OnLocaleChanged.
            for (ILookAndFeelObserver* observer : observers) {
                observer->OnLocaleChanged(code);
            }
        });
        ON_CALL(*this, RegisterObserver(_)).WillByDefault([this](ILookAndFeelObserver* o) {
            observers.push_back(o);
        });
        ON_CALL(*this, UnregisterObserver(_)).WillByDefault([this](ILookAndFeelObserver* o) {
            observers.erase(std::remove(observers.begin(), observers.end(), o), observers.end());
        });
    }
    MOCK_METHOD(void, Initialize, (const std::string&, const std::string&), (override));
    MOCK_METHOD(const std::string&, GetCurrentLocale, (), (const, override));
    MOCK_METHOD(const std::list<std::string>&, GetLocales, (), (const, override));
    MOCK_METHOD(const std::list<std::string>&, GetThemes, (), (const, override));
    MOCK_METHOD(void, SetLocale, (const std::string&), (override));
    // Has no default action, so unlike SetLocale it sends nothing back to the handler.
    MOCK_METHOD(void, SetTheme, (const std::string&), (override));
    MOCK_METHOD(const std::string&, GetCurrentTheme, (), (const, override));
    MOCK_METHOD(std::string, GetLocalizedThemeName, (const std::string&), (const, override));
    MOCK_METHOD(void, ApplyTheme, (const ThemeDescription&), (override));
    MOCK_METHOD(std::string, GetUnitedStylesheet, (), (override));
    MOCK_METHOD(std::string, GetDefaultLocale, (), (const, override));
    MOCK_METHOD(void, RegisterObserver, (ILookAndFeelObserver*), (override));
    MOCK_METHOD(void, UnregisterObserver, (ILookAndFeelObserver*), (override));

    std::string locale = "en_US";
    std::vector<ILookAndFeelObserver*> observers;
};

// A separator is shown as "-", so that its place in the menu can be compared too.
QStringList Titles(const QMenu& menu) {
    QStringList titles;
    for (const QAction* action : menu.actions()) {
        titles << (action->isSeparator() ? "-" : action->text());
    }
    return titles;
}

// Gives the codes stored in the items and not their titles, so the result does not change with the
// language.
QStringList Checked(const QMenu& menu) {
    QStringList checked;
    for (const QAction* action : menu.actions()) {
        if (action->isChecked()) {
            checked << action->data().toString();
        }
    }
    return checked;
}

// Returns the first item with this code, or null. The tests trigger the result directly, so they
// must ask for a listed code.
QAction* ItemOf(const QMenu& menu, const QString& code) {
    for (QAction* action : menu.actions()) {
        if (action->data().toString() == code) {
            return action;
        }
    }
    return nullptr;
}

// Member order matters: the handler is given the manager and both menus, so it is built after them
// and destroyed before them.
class LookAndFeelHandlerTest : public testing::Test {
protected:
    std::shared_ptr<NiceMock<FakeManager>> manager = std::make_shared<NiceMock<FakeManager>>();
    QMenu locales;
    QMenu themes;
    std::unique_ptr<LookAndFeelHandler> handler =
        std::make_unique<LookAndFeelHandler>(manager, &locales, &themes);
    std::vector<std::string> localeSignals;
    std::vector<std::string> themeSignals;

    // The signals are connected before the lists are set, so a signal sent while filling the menus
    // would be recorded as well.
    void SetUp() override {
        QObject::connect(handler.get(), &LookAndFeelHandler::LocaleChanged,
                         [this](const std::string& code) { localeSignals.push_back(code); });
        QObject::connect(handler.get(), &LookAndFeelHandler::ThemeChanged,
                         [this](const std::string& theme) { themeSignals.push_back(theme); });
        handler->SetLocaleList({"en_US", "de_DE", "xx_YY"});
        handler->SetThemeList({"Light", "Dark"});
    }
};

}  // namespace

// A code without a display name, such as xx_YY, is shown as it is. The language menu ends in a
// separator and the theme menu does not. Nothing is checked until something is selected.
TEST_F(LookAndFeelHandlerTest, ListsFillTheMenusWithoutChecking) {
    EXPECT_EQ(Titles(locales), QStringList({"English", "Deutsch", "xx_YY", "-"}));
    EXPECT_EQ(Titles(themes), QStringList({"Light", "Dark"}));
    EXPECT_TRUE(Checked(locales).isEmpty());
    EXPECT_TRUE(Checked(themes).isEmpty());
    EXPECT_EQ(manager->observers, std::vector<ILookAndFeelObserver*>{handler.get()});
}

TEST_F(LookAndFeelHandlerTest, PickingALanguageSwitchesSignalsOnceAndRetitles) {
    // The default action still runs, so the handler also hears OnLocaleChanged during the pick;
    // the single entry in localeSignals shows that this does not signal a second time.
    EXPECT_CALL(*manager, SetLocale("de_DE")).Times(1);
    ItemOf(locales, "de_DE")->trigger();
    EXPECT_EQ(localeSignals, std::vector<std::string>{"de_DE"});
    EXPECT_EQ(Checked(locales), QStringList({"de_DE"}));
    EXPECT_EQ(Titles(themes), QStringList({"Light (de)", "Dark (de)"}));
    EXPECT_TRUE(themeSignals.empty());
}

TEST_F(LookAndFeelHandlerTest, PickingAThemeSignalsOnceWithoutRetitling) {
    EXPECT_CALL(*manager, SetTheme("Dark")).Times(1);
    // Set directly and not through SetLocale, so no observer is told. Had the pick retitled the
    // menu, the titles would now end in "(de)".
    manager->locale = "de_DE";
    ItemOf(themes, "Dark")->trigger();
    EXPECT_EQ(themeSignals, std::vector<std::string>{"Dark"});
    EXPECT_EQ(Checked(themes), QStringList({"Dark"}));
    EXPECT_EQ(Titles(themes), QStringList({"Light", "Dark"}));
}

TEST_F(LookAndFeelHandlerTest, ChangeMadeElsewhereChecksWithoutSignal) {
    manager->SetLocale("de_DE");
    EXPECT_EQ(Checked(locales), QStringList({"de_DE"}));
    EXPECT_TRUE(localeSignals.empty());
    // The manager's notice moves the check but leaves the theme titles alone, although the fake
    // already answers with German ones.
    EXPECT_EQ(Titles(themes), QStringList({"Light", "Dark"}));

    handler->SelectLocale("fr_FR");  // not listed: the check stays
    EXPECT_EQ(Checked(locales), QStringList({"de_DE"}));
    handler->OnThemeChanged("Light");
    EXPECT_EQ(Checked(themes), QStringList({"Light"}));
}

TEST_F(LookAndFeelHandlerTest, NewLanguageMenuStaysEmptyUntilALanguageIsCurrent) {
    handler->SelectTheme("Dark");
    QMenu replacement;
    handler->SetLocaleMenu(&replacement);
    EXPECT_TRUE(locales.actions().isEmpty());
    // The old menu is emptied, but the new one is not filled, because no language has been
    // selected in the handler yet, whatever the manager reports.
    EXPECT_TRUE(replacement.actions().isEmpty());
    EXPECT_EQ(Checked(themes), QStringList({"Dark"}));  // rebuilt and checked again

    handler->SelectLocale("en_US");
    handler->Refresh();
    EXPECT_EQ(Titles(replacement), QStringList({"English", "Deutsch", "xx_YY", "-"}));
    EXPECT_EQ(Checked(replacement), QStringList({"en_US"}));

    // Takes the local menu away from the handler, which lives until the fixture is destroyed and
    // so outlasts it.
    handler->SetLocaleMenu(nullptr);
    EXPECT_TRUE(replacement.actions().isEmpty());
    handler->SelectLocale("de_DE");  // no menu: nothing to check
}

// Repeated codes are not merged: each gets an item, which with the separator makes three, and the
// check goes to the last match.
TEST_F(LookAndFeelHandlerTest, RepeatedCodeChecksTheLaterItem) {
    handler->SetLocaleList({"de_DE", "de_DE"});
    handler->SelectLocale("de_DE");
    const QList<QAction*> items = locales.actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
}

TEST(LookAndFeelHandlerLifetime, UnregistersOnDestruction) {
    auto manager = std::make_shared<NiceMock<FakeManager>>();
    auto handler = std::make_unique<LookAndFeelHandler>(manager, nullptr, nullptr);
    handler->SetLocaleList({"de_DE"});  // no menus: nothing to fill
    // Set while the handler still exists, because the expected argument is its address.
    EXPECT_CALL(*manager, UnregisterObserver(handler.get())).Times(1);
    handler.reset();
}
