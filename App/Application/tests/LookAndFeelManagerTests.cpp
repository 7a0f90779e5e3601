/*
 * Runs LookAndFeelManager on resource folders on disk: a prepared root named by the build, and
 * temporary roots that the tests fill themselves. The tests cover choosing a language and
 * installing its translators, registering a theme and joining its style sheets, and replacing font
 * variables. Results are read from the getters, from observers, and from what the whole process
 * sees, such as ":/" resource paths and application translations. The default QLocale is also
 * shared by the process, so the fixture sets it before each of its tests, and tests about another
 * system language set their own.
 */
#include <Application/LookAndFeel/ILookAndFeelObserver.h>
#include <Application/LookAndFeel/IQssPreprocessor.h>
#include <Application/LookAndFeel/LookAndFeelManager.h>

#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLocale>

#include <set>
#include <string>
#include <vector>

using namespace Zarvel::App;
using testing::ElementsAre;

namespace {

const std::string kRoot = FOLVANE_LOOK_AND_FEEL_ROOT;
// The order counts: translators are installed in this order, and a later one answers before an
// earlier one.
const std::list<std::string> kModules = {"Application", "qt"};
const std::list<std::string> kFolders = {"languages"};

// Keeps repeats, so the lists show how often a change was told as well as what it was.
class RecordingObserver : public ILookAndFeelObserver {
public:
    void OnLocaleChanged(const std::string& locale) override { locales.push_back(locale); }
    void OnThemeChanged(const std::string& theme) override { themes.push_back(theme); }
    std::vector<std::string> locales;
    std::vector<std::string> themes;
};

// Keeps the description of every ApplyTheme.
class RecordingManager : public LookAndFeelManager {
public:
    using LookAndFeelManager::LookAndFeelManager;
    // Records the description before handing it on. The base call must stay, since it builds the
    // united style sheet that the tests read.
    void ApplyTheme(const ThemeDescription& description) override {
        applied.push_back(description);
        LookAndFeelManager::ApplyTheme(description);
    }
    std::vector<ThemeDescription> applied;
};

// Installing and removing a translator each send the application one LanguageChange.
class LanguageChangeCounter : public QObject {
public:
    // Counts from its creation on. The tests declare it after a local manager, so it is gone
    // before that manager's own clean-up.
    LanguageChangeCounter() { QCoreApplication::instance()->installEventFilter(this); }
    // A filter on the application object also sees events sent to other objects, hence the check
    // of the receiver. Returning false lets the event carry on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange) {
            ++count;
        }
        return false;
    }
    int count = 0;
};

// The manager member is built before SetUp runs, so its constructor sees whatever default locale
// was left behind; SetUp fixes it before a test calls SetLocale.
class LookAndFeelManagerTest : public testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        manager.RegisterObserver(&observer);
    }
    void TearDown() override { manager.UnregisterObserver(&observer); }

    RecordingManager manager{kRoot, "ThemeName", kModules, kFolders};
    RecordingObserver observer;
};

// Lets the tests compare without relying on the order in which folders were found.
std::set<std::string> AsSet(const std::list<std::string>& list) {
    return {list.begin(), list.end()};
}

}  // namespace

// Construction only discovers: languages and themes are listed, but none is current and no sheet
// exists until one is set. "Broken" is listed even though its description cannot be read.
TEST_F(LookAndFeelManagerTest, DiscoversLanguagesAndDescribedThemes) {
    EXPECT_EQ(AsSet(manager.GetLocales()),
              (std::set<std::string>{"de_DE", "en_US", "pt_BR", "zh_CN", "zh_TW"}));
    // "Undescribed" has resource files but no description.
    EXPECT_EQ(AsSet(manager.GetThemes()), (std::set<std::string>{"Full", "Plain", "Broken"}));
    EXPECT_TRUE(manager.GetCurrentLocale().empty());
    EXPECT_TRUE(manager.GetCurrentTheme().empty());
    EXPECT_TRUE(manager.GetUnitedStylesheet().empty());
    EXPECT_EQ(manager.GetDefaultLocale(), "unknown");
}

// A requested language that exists wins over the system's, as zh_TW does on de_DE. Otherwise the
// system language decides: pt_PT has no folder and takes pt_BR, and zh_HK takes zh_TW rather than
// zh_CN. With fr_FR requested on a German system the result is de_DE, and ja_JP, which matches
// nothing, ends at en_US.
TEST_F(LookAndFeelManagerTest, ValidatesLocalesAgainstTheSystemLanguages) {
    struct Case {
        const char* system;
        const char* requested;
        const char* expected;
    };
    const Case cases[] = {
        {"pt_PT", "unknown", "pt_BR"}, {"zh_HK", "unknown", "zh_TW"}, {"zh_CN", "", "zh_CN"},
        {"de_DE", "zh_TW", "zh_TW"},   {"de_DE", "fr_FR", "de_DE"},   {"ja_JP", "unknown", "en_US"},
    };
    for (const Case& c : cases) {
        // Set before the manager is created, so both construction and SetLocale see the system
        // language of this case.
        QLocale::setDefault(QLocale(c.system));
        RecordingManager fresh(kRoot, "ThemeName", kModules, kFolders);
        fresh.SetLocale(c.requested);
        EXPECT_EQ(fresh.GetCurrentLocale(), c.expected) << c.system << " " << c.requested;
    }
}

TEST(LookAndFeelManagerFallback, UnmatchedSystemLanguageGivesEnglishWithoutFolder) {
    Zarvel::Test::TempDir root;
    // German is the one language in this root, so neither the request nor the French system finds
    // a match.
    root.makeDir("resources/locales/de_DE");
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    LookAndFeelManager manager(root.filePathUtf8(""), "ThemeName", {}, {});
    LanguageChangeCounter changes;
    manager.SetLocale("unknown");
    EXPECT_EQ(manager.GetCurrentLocale(), "en_US");
    EXPECT_EQ(changes.count, 0);  // nothing to translate with
}

TEST_F(LookAndFeelManagerTest, SetLocaleLoadsModulesInOrderAndTellsOnce) {
    LanguageChangeCounter changes;
    manager.SetLocale("de_DE");
    // One event for each of the two installed translators, as no earlier ones had to be removed.
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(QCoreApplication::translate("Fixture", "Hello"), "Hallo");
    // The translator installed last answers first: qt comes after Application.
    EXPECT_EQ(QCoreApplication::translate("Fixture", "Shared"), "Gemeinsam (qt)");

    // Setting the current language again is ignored: no translator is reloaded and the observer is
    // not told.
    manager.SetLocale("de_DE");
    EXPECT_EQ(changes.count, 2);
    EXPECT_THAT(observer.locales, ElementsAre("de_DE"));

    manager.SetLocale("en_US");
    EXPECT_EQ(QCoreApplication::translate("Fixture", "Shared"), "Shared");
    EXPECT_EQ(changes.count, 2 + 2 + 1);  // two removed, one installed
    EXPECT_THAT(observer.locales, ElementsAre("de_DE", "en_US"));
}

// An empty module list means no filter. The count of two shows that both German translations are
// installed without being named.
TEST(LookAndFeelManagerModules, EmptyModuleListTakesEveryTranslation) {
    LookAndFeelManager manager(kRoot, "ThemeName", {}, {});
    LanguageChangeCounter changes;
    manager.SetLocale("de_DE");
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(QCoreApplication::translate("Fixture", "Hello"), "Hallo");
}

TEST_F(LookAndFeelManagerTest, ThemeSheetsComeBeforeTheProductSheets) {
    // Sets language and theme in one call, yet the theme is applied once, so the sheet is not
    // built twice.
    manager.Initialize("en_US", "Full");
    ASSERT_EQ(manager.applied.size(), 1u);
    // Later rules win over equal earlier ones in a Qt style sheet, so this order lets the product
    // override the theme. Each _win sheet follows the general one.
    EXPECT_THAT(manager.applied[0].styleSheets,
                ElementsAre(":/Application/style.qss", ":/Application/fonts_win.qss",
                            ":/productStyle.qss", ":/productStyle_win.qss"));
    EXPECT_THAT(manager.applied[0].fontSettings, ElementsAre(":/Application/fonts.json"));
    EXPECT_THAT(manager.applied[0].fontManifests, ElementsAre(":/Application/fonts.manifest"));
    // The missing product sheets still add their line breaks.
    EXPECT_EQ(manager.GetUnitedStylesheet(), "/* Full style */\n\n/* Full fonts */\n\n\n\n");
    EXPECT_EQ(manager.GetCurrentTheme(), "Full");
    EXPECT_THAT(observer.themes, ElementsAre("Full"));
}

// An empty name takes the theme's files out of the resource system and clears the current theme,
// but applies nothing: the united sheet stays, no new description is recorded and the observer is
// not told.
TEST_F(LookAndFeelManagerTest, EmptyThemeUnregistersAndKeepsTheSheet) {
    manager.SetTheme("Full");
    ASSERT_TRUE(QFile::exists(":/Application/style.qss"));
    const std::string sheet = manager.GetUnitedStylesheet();

    manager.SetTheme("");
    EXPECT_FALSE(QFile::exists(":/Application/style.qss"));
    EXPECT_TRUE(manager.GetCurrentTheme().empty());
    EXPECT_EQ(manager.GetUnitedStylesheet(), sheet);
    EXPECT_EQ(manager.applied.size(), 1u);
    EXPECT_THAT(observer.themes, ElementsAre("Full"));
}

TEST_F(LookAndFeelManagerTest, SameThemeTwiceTellsTwiceAndRegistersOnce) {
    manager.SetTheme("Full");
    manager.SetTheme("Full");
    EXPECT_THAT(observer.themes, ElementsAre("Full", "Full"));
    // A single clearing must be enough to remove the files, so the repeated SetTheme may not leave
    // a second registration behind.
    manager.SetTheme("");
    EXPECT_FALSE(QFile::exists(":/Application/style.qss"));
}

TEST_F(LookAndFeelManagerTest, SwitchingThemesReplacesTheirResources) {
    manager.SetTheme("Full");
    manager.SetTheme("Plain");
    // Each of the four sheets adds its text and one line break. The theme files end in a line
    // break of their own, which makes two after each; the two missing product sheets add one each,
    // so four stand at the end. Nothing of "Full" remains.
    EXPECT_EQ(manager.GetUnitedStylesheet(), "/* Plain style */\n\n/* Plain fonts */\n\n\n\n");
    EXPECT_THAT(observer.themes, ElementsAre("Full", "Plain"));
}

TEST_F(LookAndFeelManagerTest, ThemeTitlesFollowTheLanguage) {
    manager.SetLocale("de_DE");
    EXPECT_EQ(manager.GetLocalizedThemeName("Full"), "Voll");
    // Opened after the lookup of "Full", whose German title exists, so the warning belongs to
    // "Plain". A missing title falls back to the theme's own name.
    Zarvel::Test::LogCapture log;
    EXPECT_EQ(manager.GetLocalizedThemeName("Plain"), "Plain");
    EXPECT_TRUE(log.contains(google::GLOG_WARNING,
                             "No title found for theme [Plain] on language [de_DE]!"))
        << log.dump();
    manager.SetLocale("en_US");
    EXPECT_EQ(manager.GetLocalizedThemeName("Plain"), "Plain");
    EXPECT_EQ(manager.GetLocalizedThemeName("Full"), "Full");
}

// A missing folder is logged but does not stop the change: the product sheets are applied, the
// name becomes current and the observer is told.
TEST_F(LookAndFeelManagerTest, MissingThemeFolderAppliesOnlyTheProductSheets) {
    Zarvel::Test::LogCapture log;
    manager.SetTheme("Gone");
    EXPECT_TRUE(log.contains(google::GLOG_ERROR,
                             "The directory [" + kRoot + "/resources/themes/Gone] doesn't exist!"))
        << log.dump();
    ASSERT_EQ(manager.applied.size(), 1u);
    EXPECT_THAT(manager.applied[0].styleSheets,
                ElementsAre(":/productStyle.qss", ":/productStyle_win.qss"));
    EXPECT_EQ(manager.GetCurrentTheme(), "Gone");
    EXPECT_THAT(observer.themes, ElementsAre("Gone"));
}

TEST(LookAndFeelManagerBroken, BrokenDescriptionIsLoggedAndTheThemeKeepsItsName) {
    // The capture must exist before the manager, because the descriptions are read in its
    // constructor.
    Zarvel::Test::LogCapture log;
    std::unique_ptr<LookAndFeelManager> manager;
    // The pointer is declared outside the macro so that the manager is still there for the checks
    // below.
    ASSERT_NO_THROW(manager = std::make_unique<LookAndFeelManager>(kRoot, "ThemeName", kModules, kFolders));
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "[Broken]")) << log.dump();
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "/resources/themes/Broken/ThemeName")) << log.dump();
    EXPECT_EQ(manager->GetLocalizedThemeName("Broken"), "Broken");
}

namespace {

// Changes every letter, so the result shows both that it ran and whether the values were already
// in place.
class Uppercase : public IQssPreprocessor {
public:
    void Process(QString& styleSheet) override { styleSheet = styleSheet.toUpper(); }
};

// A root with the two languages that the font variables tell apart.
class FontVariablesTest : public testing::Test {
protected:
    void SetUp() override {
        root.makeDir("resources/locales/de_DE");
        root.makeDir("resources/locales/ja_JP");
        // Values are grouped by platform and then by language. The Japanese size stands under all
        // platforms, the Japanese font under "win", and the padding under "win" for all languages,
        // so each variable tests another combination.
        fonts = root.writeFile("fonts.json", R"({
            "all_platforms": {"all_languages": {"font": "Arial", "fontSize": "12px"},
                              "ja_JP": {"fontSize": "14px"}},
            "win": {"ja_JP": {"font": "Meiryo"}, "all_languages": {"pad": 3}}
        })");
        // Listed ahead of the good file in Sheet, to show that a file that cannot be parsed does
        // not stop the next one from being read.
        root.writeFile("broken.json", "{ not json");
        // The name "font" is also the start of fontSize, font-face and fontx. Whole names must be
        // matched, or the last two would be damaged.
        style = root.writeFile("style.qss", "QWidget { font: @fontSize @font; padding: @pad; } @font-face @fontx");
    }

    // Builds a new manager for each call, so no value is carried from one language to the next.
    // The language is set before ApplyTheme, because it decides which font values are used. The
    // unreadable and missing files around the good ones must be skipped.
    std::string Sheet(const std::string& locale, const std::shared_ptr<IQssPreprocessor>& preprocessor = {}) {
        LookAndFeelManager manager(root.filePathUtf8(""), "ThemeName", {}, {});
        manager.SetLocale(locale);
        manager.SetQssPreprocessor(preprocessor);
        ILookAndFeelManager::ThemeDescription description;
        description.fontSettings = {root.filePathUtf8("broken.json"), fonts.toStdString(),
                                    root.filePathUtf8("missing.json")};
        description.styleSheets = {style.toStdString(), root.filePathUtf8("missing.qss")};
        manager.ApplyTheme(description);
        return manager.GetUnitedStylesheet();
    }

    Zarvel::Test::TempDir root;
    QString fonts;
    QString style;
};

}  // namespace

TEST_F(FontVariablesTest, PlatformAndLanguageValuesWinOnlyForTheirLanguage) {
    // Japanese takes 14px from its entry under all platforms and Meiryo from its entry under
    // "win". German has neither and falls back to 12px and Arial. The padding of 3 holds for both.
    EXPECT_EQ(Sheet("ja_JP"),
              "QWidget { font: 14px Meiryo; padding: 3; } @font-face @fontx\n\n");
    EXPECT_EQ(Sheet("de_DE"),
              "QWidget { font: 12px Arial; padding: 3; } @font-face @fontx\n\n");
}

// The values 12PX and ARIAL come out in capitals, so they were inserted before the preprocessor
// ran. Run earlier, it would have turned the variable names into capitals instead.
TEST_F(FontVariablesTest, PreprocessorRunsOnTheSubstitutedSheet) {
    EXPECT_EQ(Sheet("de_DE", std::make_shared<Uppercase>()),
              "QWIDGET { FONT: 12PX ARIAL; PADDING: 3; } @FONT-FACE @FONTX\n\n");
}

TEST(LanguageDisplayNames, HoldsNativeAndDocumentLanguageNames) {
    // The exact size is checked, so adding or removing a language means changing this number too.
    EXPECT_EQ(LanguageDisplayNames.size(), 40u);
    EXPECT_EQ(LanguageDisplayNames.at("de_DE"), "Deutsch");
    EXPECT_EQ(LanguageDisplayNames.at("zh_TW"), "繁體中文");
    EXPECT_EQ(LanguageDisplayNames.at("nob"), "Norwegian Bokmål");
    EXPECT_EQ(LanguageDisplayNames.at("und"), "");
}
