/*
 * Checks where AppLocations places the program folder and the user's folders. GetLocations hands
 * out a shared object, so an override set in one test must be taken back before the test ends.
 */
#include <Foundation/AppLocations.h>

#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

using Zarvel::ioPath;
using Zarvel::Core::AppLocations;

TEST(AppLocationsTest, ProgramFolderIsTheTestBinarysFolderUnlessOverridden) {
    auto& locations = AppLocations::GetLocations();
    // Resolved first, because the expected folder is the one with links followed.
    const ioPath binaryFolder =
        ioPath(QCoreApplication::applicationDirPath().toStdString()).canonical_path();
    EXPECT_EQ(locations.GetProgramFolder(), binaryFolder);

    Zarvel::Test::TempDir dir;
    locations.SetProgramFolder(ioPath(dir.path().toStdString()));
    EXPECT_EQ(locations.GetProgramFolder(), ioPath(dir.path().toStdString()));
    // An empty path removes the override, and the binary's own folder counts again.
    locations.SetProgramFolder(ioPath());
    EXPECT_EQ(locations.GetProgramFolder(), binaryFolder);
}

TEST(AppLocationsTest, UserFoldersFollowXdg) {
    const auto& locations = AppLocations::GetLocations();
    EXPECT_EQ(locations.GetConfigFolder(), ioPath(std::getenv("XDG_CONFIG_HOME")));
    EXPECT_EQ(locations.GetDataFolder(), ioPath(std::getenv("XDG_DATA_HOME")));
    EXPECT_EQ(locations.GetCacheFolder(), ioPath(std::getenv("XDG_CACHE_HOME")));
    EXPECT_EQ(locations.GetRuntimeFolder(), ioPath(std::getenv("XDG_RUNTIME_DIR")));
}
