/*
 * Checks the customization manager against real INI text: built-in values, overrides, path
 * resolution, per-language sections and the hiding of controls. SettingsSandbox supplies a manager
 * whose program folder holds the given text as its customization file, or no such file when no
 * text is given. One table of expected defaults serves both the test without a file and the check
 * that an override leaves the other keys alone.
 */
#include <Customization/CustomizationManager.h>

#include <Foundation/AppLocations.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/SettingsSandbox.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QWidget>

#include <functional>

using Zarvel::ioPath;
using Zarvel::App::CustomizationManager;
using Zarvel::App::ICustomizationManager;
using Zarvel::Test::SettingsSandbox;

namespace {

// The getter is a std::function so that a row can hold either a member function pointer or a
// lambda that turns a version or a bool into text.
struct Expected {
    const char* operation;
    std::function<std::string(const ICustomizationManager&)> get;
    const char* value;
};

// These values mirror the built-in INI resource; a default changed there has to be changed here
// too. The static is built on first use and shared by the tests.
const std::vector<Expected>& defaultsTable() {
    static const std::vector<Expected> table = {
        {"GetProductName", &ICustomizationManager::GetProductName, "Folvane"},
        {"GetApplicationName", &ICustomizationManager::GetApplicationName, "Folvane"},
        {"GetProductNameAbout", &ICustomizationManager::GetProductNameAbout, "Folvane"},
        {"GetProductNameVersioned", &ICustomizationManager::GetProductNameVersioned, "Folvane 2022"},
        {"GetProductNameWithOrgVersioned", &ICustomizationManager::GetProductNameWithOrgVersioned,
         "Zarvel Folvane 2022"},
        {"GetOrganizationName", &ICustomizationManager::GetOrganizationName, "Zarvel"},
        {"GetOrganizationId", &ICustomizationManager::GetOrganizationId, "zarvel"},
        {"GetProductId", &ICustomizationManager::GetProductId, "doxenta"},
        {"GetProductVersion", [](const ICustomizationManager& m) { return m.GetProductVersion().ToString(); },
         "22.1.0"},
        {"GetProductSettingsId", &ICustomizationManager::GetProductSettingsId, "Doxenta"},
        {"GetModuleName", &ICustomizationManager::GetModuleName, "Doxenta"},
        {"GetSingleInstanceId", &ICustomizationManager::GetSingleInstanceId, "Doxenta"},
        {"GetApplicationIconFilename", &ICustomizationManager::GetApplicationIconFilename,
         ":/WindowIcon/window_icon.png"},
        {"GetTrackerInitializerString", &ICustomizationManager::GetTrackerInitializerString, "SINK=jsonl#"},
        {"RegisterEmailOnFirstStart",
         [](const ICustomizationManager& m) { return m.RegisterEmailOnFirstStart() ? "true" : "false"; }, "false"},
    };
    return table;
}

}  // namespace

TEST(CustomizationManagerTest, WithoutAFileGivesTheBuiltInValues) {
    Zarvel::Test::LogCapture log;
    // Said only at verbosity 1: the manager is made before logging starts.
    const int verbosity = FLAGS_v;
    // Raised before the sandbox exists, because the message is written while the manager is being
    // constructed, and put back straight after, since the flag is global to the process.
    FLAGS_v = 1;
    SettingsSandbox sandbox;
    const ICustomizationManager& manager = *sandbox.customization();
    FLAGS_v = verbosity;
    for (const auto& row : defaultsTable()) {
        EXPECT_EQ(row.get(manager), row.value) << row.operation;
    }
    // VLOG messages are recorded at INFO severity, so that is where the file name is looked for,
    // exactly once.
    EXPECT_EQ(log.count(google::GLOG_INFO, "DoxentaCustom.ini"), 1) << log.dump();
}

TEST(CustomizationManagerTest, FileOverridesSomeKeysOthersKeepTheirDefaults) {
    SettingsSandbox sandbox(
        "[Product]\nName=Other Reader\nVersion=23.4\nRegisterEmailOnFirstStart=true\n"
        "[Organization]\nId=other\n"
        "[Links]\nHelp=https://help.example/a?b=1\n");
    // Four getters of the table are overridden here; the loop below expects the other eleven to
    // keep their defaults.
    const ICustomizationManager& manager = *sandbox.customization();
    EXPECT_EQ(manager.GetProductName(), "Other Reader");
    EXPECT_EQ(manager.GetOrganizationId(), "other");
    // A version of two parts stays "23.4"; it is not padded to three parts like the default
    // "22.1.0".
    EXPECT_EQ(manager.GetProductVersion().ToString(), "23.4");
    EXPECT_TRUE(manager.RegisterEmailOnFirstStart());
    for (const auto& row : defaultsTable()) {
        const std::string op = row.operation;
        if (op != "GetProductName" && op != "GetOrganizationId" && op != "GetProductVersion" &&
            op != "RegisterEmailOnFirstStart") {
            EXPECT_EQ(row.get(manager), row.value) << row.operation;
        }
    }
    // Only the first "=" of a line separates key from value, so the one inside the address
    // survives.
    EXPECT_EQ(manager.GetValue("Links/Help"), "https://help.example/a?b=1");
    // The key is in neither the file nor the defaults, so the second argument comes back.
    EXPECT_EQ(manager.GetValue("Links/Missing", "fallback"), "fallback");
    EXPECT_EQ(manager.GetValue("Product/SettingsId"), "Doxenta");
    // The reported path is the resolved one: the relative file name joined to the program folder.
    EXPECT_EQ(sandbox.customization()->GetFilePath(),
              ioPath(sandbox.programFolder().toStdString()) / "DoxentaCustom.ini");
}

// An absolute path bypasses the program folder, so the manager is built directly here instead of
// through the sandbox.
TEST(CustomizationManagerTest, AbsolutePathIsReadAsGiven) {
    Zarvel::Test::TempDir dir;
    const QString file = dir.writeFile("elsewhere/settings.ini", "[Product]\nModuleName=Linkora\n");
    const CustomizationManager manager(ioPath(file.toStdString()));
    EXPECT_EQ(manager.GetModuleName(), "Linkora");
}

TEST(CustomizationManagerTest, FileInTheWorkingFolderIsIgnored) {
    Zarvel::Test::TempDir working;
    working.writeFile("DoxentaCustom.ini", "[Product]\nName=Planted\n");
    const QString previous = QDir::currentPath();
    // Without this change of folder the test would pass without proving anything, so a failure
    // stops it here.
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    SettingsSandbox sandbox;  // its program folder has no customization file
    // EXPECT rather than ASSERT, so that a failure still reaches the line that restores the
    // folder, which is shared by the whole process.
    EXPECT_EQ(sandbox.customization()->GetProductName(), "Folvane");
    QDir::setCurrent(previous);
}

// The same manager is asked before and after each locale change, which shows that the language is
// chosen at lookup and needs no second reading of the file.
TEST(CustomizationManagerTest, PerLanguageValuesFollowTheLocale) {
    SettingsSandbox sandbox("[Product]\nName=Reader\n[Product.de]\nName=Leser\n[Links.de]\nHelp=de-help\n"
                            "[Links]\nHelp=help\n");
    auto& manager = *sandbox.customization();
    EXPECT_EQ(manager.GetProductName(), "Reader");
    manager.SetCurrentLocale("de");
    EXPECT_EQ(manager.GetCurrentLocale(), "de");
    EXPECT_EQ(manager.GetProductName(), "Leser");
    EXPECT_EQ(manager.GetApplicationName(), "Folvane") << "no German value: the common one";
    EXPECT_EQ(manager.GetValue("Links/Help"), "de-help");
    // There is no [Product.fr] section, so the name returns to the common one instead of staying
    // German.
    manager.SetCurrentLocale("fr");
    EXPECT_EQ(manager.GetProductName(), "Reader");
}

TEST(CustomizationManagerTest, UpdateControlsHidesAndDisablesListedObjects) {
    // The two names in the first list are separated by a space, a tab and a space, which must
    // count as one separator. The last two keys must have no effect: one is in lower case, the
    // other lacks _CONTROL.
    SettingsSandbox sandbox(
        "[Toolbar]\n"
        "HIDE_TOOLBAR_CONTROL=saveButton \t printAction\n"
        "DISABLE_MENU_CONTROL=exportWidget\n"
        "hide_lower_control=lowerButton\n"
        "HIDE_WITHOUT_SUFFIX=plainButton\n");
    QWidget root;
    root.setObjectName("root");
    auto* save = new QPushButton(&root);
    save->setObjectName("saveButton");
    auto* print = new QAction(&root);
    print->setObjectName("printAction");
    auto* exportWidget = new QWidget(&root);
    exportWidget->setObjectName("exportWidget");
    auto* nested = new QPushButton(exportWidget);
    nested->setObjectName("nestedButton");
    auto* lower = new QPushButton(&root);
    lower->setObjectName("lowerButton");
    auto* plain = new QPushButton(&root);
    plain->setObjectName("plainButton");
    // Shares its name with the listed button but is a plain QObject without a visible property, so
    // it must be passed over.
    auto* nonWidget = new QObject(&root);
    nonWidget->setObjectName("saveButton");

    // Runs before show: a child hidden explicitly stays hidden when its parent is shown. The show
    // is still needed, because isVisible is false for every child of a window that is not shown.
    sandbox.customization()->UpdateControls(&root);
    root.show();

    EXPECT_FALSE(save->isVisible());
    EXPECT_FALSE(print->isVisible());
    EXPECT_FALSE(exportWidget->isEnabled());
    EXPECT_FALSE(nested->isEnabled()) << "follows its disabled parent";
    EXPECT_TRUE(exportWidget->isVisible());
    EXPECT_TRUE(lower->isVisible()) << "keys are case-sensitive";
    EXPECT_TRUE(plain->isVisible()) << "a key without _CONTROL lists nothing";
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_TRUE(root.isEnabled());
    // An unguarded setProperty would have left a dynamic "visible" property here.
    EXPECT_TRUE(nonWidget->dynamicPropertyNames().isEmpty()) << "objects without the property stay alone";

    // A null object must be accepted and do nothing; the test passes by not crashing.
    sandbox.customization()->UpdateControls(nullptr);
}
