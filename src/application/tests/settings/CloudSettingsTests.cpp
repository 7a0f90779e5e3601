/*
 * Checks the cloud settings and the grouped cloud store against real files. The account settings
 * work on the application store of a sandbox made anew in both of their tests, and a second object
 * opened on the same path shows what was kept. The CloudStorageInfo tests take no sandbox of their
 * own: both use cloud.ini in the generic config folder, and the first expects to find no groups
 * there but its own.
 */
#include <Foliandra/Cloud/CloudStorageInfo.h>
#include <Foliandra/Settings/CloudAccountSettings.h>
#include <Settings/SettingsManager.h>

#include <TestSupport/SettingsSandbox.h>

#include <gtest/gtest.h>

#include <climits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Zarvel::PDF {
namespace {

using Zarvel::Test::SettingsSandbox;

TEST(CloudAccountSettingsTest, DefaultsAndWritesThatLastAReopen) {
    SettingsSandbox sandbox;
    Settings::CloudAccountSettings settings(sandbox.application());
    EXPECT_FALSE(settings.GetCloudAutoSync());
    EXPECT_TRUE(settings.GetNeedShowAutosyncInfoDialog());
    EXPECT_TRUE(settings.GetNeedShowStorageLimitCapacityInfoDialog());
    EXPECT_TRUE(settings.GetAutoUpdateCloudFileList());
    EXPECT_EQ(settings.GetFileListUpdateIntervalInMilliseconds(), 30000);

    settings.SetNeedShowAutosyncInfoDialog(false);
    settings.SetCloudAutoSync(true);
    settings.SetNeedShowStorageLimitCapacityInfoDialog(false);
    EXPECT_FALSE(settings.GetNeedShowAutosyncInfoDialog());

    // Opened while the first object is still alive, so the values cannot depend on its destructor
    // to be saved.
    const Settings::CloudAccountSettings again(
        std::make_shared<App::ApplicationSettingsManager>(sandbox.application()->GetFilePath()));
    EXPECT_FALSE(again.GetNeedShowAutosyncInfoDialog());
    EXPECT_TRUE(again.GetCloudAutoSync());
    EXPECT_FALSE(again.GetNeedShowStorageLimitCapacityInfoDialog());
    EXPECT_NE(qobject_cast<Settings::ICloudAccountSettings*>(&settings), nullptr);
}

// A hand-edited interval reaches a timer: one it cannot take (negative, none) or one that would
// load the server gives the default.
TEST(CloudAccountSettingsTest, AnIntervalOutsideItsRangeGivesTheDefault) {
    SettingsSandbox sandbox;
    const Settings::CloudAccountSettings settings(sandbox.application());
    // The rows bracket the limits: 999 falls back while 1000 is kept, and 600000 is kept while
    // 86400001 falls back.
    const std::pair<int, int> cases[] = {{-1, 30000}, {0, 30000}, {999, 30000}, {1000, 1000},
                                         {600000, 600000}, {86400001, 30000}, {INT_MIN, 30000}};
    for (const auto& [stored, used] : cases) {
        sandbox.application()->SetInt("fileListUpdateIntervalInMilliseconds", stored);
        EXPECT_EQ(settings.GetFileListUpdateIntervalInMilliseconds(), used) << stored;
    }
}

// Escaped bytes keep the text independent of the encoding the compiler assumes for the source.
const std::string kNonAscii = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xB8\x96\xE7\x95\x8C";

TEST(CloudStorageInfoTest, ValuesRoundTripAndLandInTheirOwnFile) {
    {
        // The inner scope ends this store's life before the file is checked and reopened.
        Cloud::CloudStorageInfo store;
        store.Set("doc1", "name", kNonAscii);
        store.Set("doc1", "md5", "abc");
        EXPECT_EQ(store.Get("doc1", "name"), kNonAscii);
        EXPECT_TRUE(store.Contains("doc1", "md5"));
        EXPECT_FALSE(store.Contains("doc1", "size"));
        EXPECT_EQ(store.Get("doc1", "size"), "");
        EXPECT_FALSE(store.ContainsGroup("doc2"));
    }
    EXPECT_TRUE(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                              "/Zarvel/doxenta/cloud.ini"));
    Cloud::CloudStorageInfo reopened;
    const auto all = reopened.GetAllSettings();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.at("doc1"), (Cloud::ICloudInfoStorage::Group{{"md5", "abc"}, {"name", kNonAscii}}));
}

TEST(CloudStorageInfoTest, GroupsHiddenRemovedAndNamedWithSeparators) {
    // An empty group ("empty" encoded) written by an earlier run.
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         "/Zarvel/doxenta/cloud.ini";
    QDir().mkpath(QFileInfo(file).path());
    // WriteOnly truncates, so groups left by another test cannot disturb the count of 3 below.
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[g656d707479]\n\n");
    ini.close();

    Cloud::CloudStorageInfo store;
    store.Set("com", "key", "hidden");
    store.Set("a/b", "key", "1");
    // Listed although "com" is hidden: hiding goes by the whole name, not by its first part.
    store.Set("com/x", "key", "2");
    store.Set("back\\slash", "key", "3");
    store.Set("gone", "key", "4");
    store.RemoveGroup("gone");
    // Removing an unknown group must leave the others alone.
    store.RemoveGroup("never there");

    EXPECT_TRUE(store.ContainsGroup("com"));
    EXPECT_EQ(store.Get("com", "key"), "hidden");
    EXPECT_FALSE(store.ContainsGroup("gone"));
    // The slash is part of one name, so "a/b" does not bring a group "a" into being.
    EXPECT_FALSE(store.ContainsGroup("a"));
    EXPECT_TRUE(store.ContainsGroup("a/b"));

    const auto all = store.GetAllSettings();
    // Five groups were set; "com" is hidden and "gone" removed, which leaves three, and the empty
    // group from the file is not counted.
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(all.count("com"), 0u);
    EXPECT_EQ(all.count("gone"), 0u);
    EXPECT_EQ(all.count("empty"), 0u);
    EXPECT_EQ(all.at("a/b").at("key"), "1");
    EXPECT_EQ(all.at("com/x").at("key"), "2");
    EXPECT_EQ(all.at("back\\slash").at("key"), "3");
}

}  // namespace
}  // namespace Zarvel::PDF
