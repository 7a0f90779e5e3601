/*
 * Checks how an ini file's control lists and the mocked customization manager reach QML through
 * one proxy object. The fixture gives each test its own temporary folder, mock and engine, and its
 * helper puts the ini in place before it builds the proxy. Tests then ask getAvailable for two
 * kinds of answer, or follow updateControls by the QObject that arrives at the mock. The program
 * folder is state of the whole process, so the fixture sets it on the way in and clears it on the
 * way out.
 */
#include <Foliandra/QML/CustomizationManagerProxyToQML.h>

#include <Customization/ICustomizationManager.h>
#include <Foundation/AppLocations.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QQmlApplicationEngine>

namespace Zarvel::PDF::QML {
namespace {

// Without an EXPECT_CALL a mocked method returns a default value and gmock just prints a warning,
// so each test names only the calls it cares about.
class RecordingCustomization : public App::ICustomizationManager {
public:
    MOCK_METHOD(void, SetCurrentLocale, (const std::string&), (override));
    MOCK_METHOD(std::string, GetCurrentLocale, (), (const, override));
    MOCK_METHOD(std::string, GetProductName, (), (const, override));
    MOCK_METHOD(std::string, GetApplicationName, (), (const, override));
    MOCK_METHOD(std::string, GetProductNameAbout, (), (const, override));
    MOCK_METHOD(std::string, GetProductNameVersioned, (), (const, override));
    MOCK_METHOD(std::string, GetProductNameWithOrgVersioned, (), (const, override));
    MOCK_METHOD(std::string, GetOrganizationName, (), (const, override));
    MOCK_METHOD(std::string, GetOrganizationId, (), (const, override));
    MOCK_METHOD(std::string, GetProductId, (), (const, override));
    MOCK_METHOD(Core::Version, GetProductVersion, (), (const, override));
    MOCK_METHOD(std::string, GetProductSettingsId, (), (const, override));
    MOCK_METHOD(std::string, GetModuleName, (), (const, override));
    MOCK_METHOD(std::string, GetSingleInstanceId, (), (const, override));
    MOCK_METHOD(std::string, GetApplicationIconFilename, (), (const, override));
    MOCK_METHOD(std::string, GetTrackerInitializerString, (), (const, override));
    MOCK_METHOD(bool, RegisterEmailOnFirstStart, (), (const, override));
    MOCK_METHOD(std::string, GetValue, (const std::string&, const std::string&), (const, override));
    MOCK_METHOD(void, UpdateControls, (QObject*), (const, override));
};

// The proxy reads "DoxentaCustom.ini" from the program folder, pointed here at a folder of the test.
class CustomizationProxyTest : public ::testing::Test {
protected:
    // Members are initialized before this body runs, so the folder already has its path here.
    CustomizationProxyTest() { Core::AppLocations::GetLocations().SetProgramFolder(folder.path().toStdString()); }
    // This body runs before the members are destroyed, so the location is cleared while the folder
    // still exists.
    ~CustomizationProxyTest() override { Core::AppLocations::GetLocations().SetProgramFolder({}); }

    // A null array means that no file is written, whereas an empty but non-null one would give an
    // empty file. A file from an earlier call stays in place, so a caller that wants none has to
    // remove it first.
    std::unique_ptr<CustomizationManagerProxyToQML> Proxy(const QByteArray& ini) {
        if (!ini.isNull()) {
            folder.writeFile("DoxentaCustom.ini", ini);
        }
        return std::make_unique<CustomizationManagerProxyToQML>(manager, engine.get(), nullptr);
    }

    Zarvel::Test::TempDir folder;
    std::shared_ptr<RecordingCustomization> manager = std::make_shared<RecordingCustomization>();
    // Held by pointer so that a test can destroy the engine while the proxy made with it is still
    // alive.
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
};

TEST_F(CustomizationProxyTest, ControlListsFromTheIni) {
    // Each row pairs an ini with the expected answers for one control name. HIDE_DISABLE_X_CONTROL
    // carries both words and turns both answers to false, while DISABLE_MENU_CONTROL leaves the
    // control visible. In that quoted list a newline and a tab separate the names, and fitButton
    // must still be found. Key and control name are both case-sensitive.
    const struct {
        const char* what;
        QByteArray ini;
        const char* name;
        bool visible;
        bool enabled;
    } cases[] = {
        {"hidden pair, first", "[Controls]\nHIDE_TOOLBAR_CONTROL=saveButton printButton\n", "saveButton", false, true},
        {"hidden pair, second", "[Controls]\nHIDE_TOOLBAR_CONTROL=saveButton printButton\n", "printButton", false, true},
        {"lower-case key", "[Controls]\nhide_toolbar_control=saveButton\n", "saveButton", true, true},
        {"both lists", "[Controls]\nHIDE_DISABLE_X_CONTROL=saveButton\n", "saveButton", false, false},
        {"disable only", "[Controls]\nDISABLE_MENU_CONTROL=\"  zoomBox\n\tfitButton \"\n", "fitButton", true, false},
        {"case differs", "[Controls]\nHIDE_TOOLBAR_CONTROL=saveButton\n", "SaveButton", true, true},
        {"no _CONTROL", "[Controls]\nHIDE_TOOLBAR=saveButton\n", "saveButton", true, true},
        {"no file", QByteArray(), "saveButton", true, true},
    };
    for (const auto& c : cases) {
        // The rows share one folder, and the last row writes no ini, so the file of the row before
        // it would otherwise be read.
        QFile::remove(folder.filePath("DoxentaCustom.ini"));
        const auto proxy = Proxy(c.ini);
        // Type 0 asks whether the control is visible, type 1 whether it is enabled.
        EXPECT_EQ(proxy->getAvailable(c.name, 0), c.visible) << c.what;
        EXPECT_EQ(proxy->getAvailable(c.name, 1), c.enabled) << c.what;
    }
}

TEST_F(CustomizationProxyTest, UnknownTypeLogsAndAnswersTrue) {
    const auto proxy = Proxy("[Controls]\nHIDE_TOOLBAR_CONTROL=saveButton\n");
    Zarvel::Test::LogCapture log;
    // The ini hides this control, so true is the fallback for the unknown type and not an answer
    // from the list.
    EXPECT_TRUE(proxy->getAvailable("saveButton", 2));
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "Unknown type of objectName control: 2")) << log.dump();
}

TEST_F(CustomizationProxyTest, WithoutTheEngineEverythingIsAvailable) {
    const auto proxy = Proxy("[Controls]\nHIDE_TOOLBAR_CONTROL=saveButton\n");
    // Shows that the ini is in effect, so the change to true below can come only from the loss of
    // the engine.
    EXPECT_FALSE(proxy->getAvailable("saveButton", 0));
    engine.reset();
    EXPECT_TRUE(proxy->getAvailable("saveButton", 0));
    EXPECT_CALL(*manager, UpdateControls).Times(0);
    proxy->updateControls("saveButton");
}

TEST_F(CustomizationProxyTest, UpdateControlsSearchesOnlyUnderTheMainWindow) {
    engine->loadData("import QtQuick 2.12\nItem { objectName: \"OtherWindow\"; Item { objectName: \"saveButton\" } }\n");
    engine->loadData("import QtQuick 2.12\nItem { objectName: \"DoxentaMainWindow\"\n"
                     "  Item { Item { objectName: \"printButton\" } } }\n");
    ASSERT_EQ(engine->rootObjects().size(), 2);
    const auto proxy = Proxy({});
    QObject* print = engine->rootObjects().at(1)->findChild<QObject*>("printButton");
    // One expectation covers both calls below. The saveButton exists only under OtherWindow, so
    // passing it on would be a second call with the wrong argument and would fail the test.
    EXPECT_CALL(*manager, UpdateControls(print)).Times(1);
    proxy->updateControls("printButton");
    proxy->updateControls("saveButton");
    ::testing::Mock::VerifyAndClearExpectations(manager.get());

    // findChild looks only below an object, so asking for the window by its own name is a case
    // apart from the nested button.
    EXPECT_CALL(*manager, UpdateControls(engine->rootObjects().at(1))).Times(1);
    proxy->updateControls("DoxentaMainWindow");
    ::testing::Mock::VerifyAndClearExpectations(manager.get());

    EXPECT_CALL(*manager, GetProductNameWithOrgVersioned()).WillOnce(::testing::Return("Zarvel Doxenta 3"));
    EXPECT_EQ(proxy->getProductNameWithOrgVersioned(), "Zarvel Doxenta 3");
}

}  // namespace
}  // namespace Zarvel::PDF::QML
