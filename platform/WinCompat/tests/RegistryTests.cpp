/*
 * Checks the registry against real INI files and the process list against the running test itself.
 * The fixture deletes the user and machine hive files before each test, so every test starts from
 * empty hives. Keys are often written through one Registry object and read through another, which
 * shows that values last beyond the object that wrote them.
 */
#include <WinCompat/Processes.h>
#include <WinCompat/Registry.h>

#include <Foundation/Os.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unistd.h>

using Zarvel::WinCompat::Registry;

namespace {

const QString kMuiCache =
    R"(HKEY_CURRENT_USER\Software\Classes\Local Settings\Software\Microsoft\Windows\Shell\MuiCache)";

class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        QFile::remove(Registry::HiveFile("HKEY_CURRENT_USER"));
        QFile::remove(Registry::HiveFile("HKEY_LOCAL_MACHINE"));
    }
};

}  // namespace

TEST_F(RegistryTest, ValueWrittenUnderCurrentUserReadsBackAfterReopening) {
    {
        Registry key(R"(HKEY_CURRENT_USER\SOFTWARE\Clients\StartMenuInternet\Firefox\shell\open\command)");
        ASSERT_TRUE(key.isValid());
        key.setValue(".", R"("/opt/firefox/firefox.exe")");
    }
    // Reopened by the short hive name, which must lead to the same file.
    Registry key(R"(HKCU\SOFTWARE\Clients\StartMenuInternet\Firefox\shell\open\command)");
    EXPECT_EQ(key.value(".").toString(), R"("/opt/firefox/firefox.exe")");
    EXPECT_EQ(key.value("missing", "fallback").toString(), "fallback");
    EXPECT_TRUE(QFileInfo(Registry::HiveFile("HKEY_CURRENT_USER")).isFile());
    EXPECT_TRUE(Registry::HiveFile("HKEY_CURRENT_USER").endsWith("/Zarvel/registry/HKEY_CURRENT_USER.ini"));
}

TEST_F(RegistryTest, ListsChildGroupsAndAllKeysWithNamesKeptWhole) {
    Registry(R"(HKEY_CURRENT_USER\SOFTWARE\Clients\StartMenuInternet\Chrome\shell\open\command)")
        .setValue(".", "chrome");
    Registry(R"(HKEY_CURRENT_USER\SOFTWARE\Clients\StartMenuInternet\Firefox)").setValue(".", "Firefox");
    Registry cache(kMuiCache);
    cache.setValue("/opt/Mozilla/FIREFOX.EXE.FriendlyAppName", "Firefox");
    // Backslashes and a percent sign test the encoding: "100%\app" is stored as "100%25%5Capp" and
    // must come back whole.
    cache.setValue(R"(C:\Tools\100%\app.exe.ApplicationCompany)", "Tools");

    Registry clients(R"(HKEY_CURRENT_USER\SOFTWARE\Clients\StartMenuInternet)");
    EXPECT_EQ(clients.childGroups(), QStringList({"Chrome", "Firefox"}));
    QStringList keys = clients.allKeys();
    // Sorted because the test does not rely on the order of allKeys().
    keys.sort();
    // Names are relative to the opened key, and the MuiCache values, which lie under another key,
    // do not appear.
    EXPECT_EQ(keys, QStringList({"Chrome/shell/open/command/.", "Firefox/."}));

    QStringList cacheKeys = Registry(kMuiCache).allKeys();
    cacheKeys.sort();
    EXPECT_EQ(cacheKeys, QStringList({"/opt/Mozilla/FIREFOX.EXE.FriendlyAppName",
                                      R"(C:\Tools\100%\app.exe.ApplicationCompany)"}));

    // Chrome has no value of its own, only sub-keys, so it vanishes from the groups only if
    // everything beneath it is removed.
    clients.remove("Chrome");
    EXPECT_EQ(clients.childGroups(), QStringList({"Firefox"}));
}

TEST_F(RegistryTest, MachineHiveIsAFileOfItsOwn) {
    Registry(R"(HKEY_LOCAL_MACHINE\SOFTWARE\Zarvel)").setValue("Version", "1");
    EXPECT_TRUE(QFileInfo(Registry::HiveFile("HKLM")).isFile());
    EXPECT_NE(Registry::HiveFile("HKLM"), Registry::HiveFile("HKCU"));
    // An absent value with no default gives an invalid QVariant, so the machine's value has not
    // leaked into the user hive.
    EXPECT_FALSE(Registry(R"(HKEY_CURRENT_USER\SOFTWARE\Zarvel)").value("Version").isValid());
    EXPECT_EQ(Registry(R"(HKEY_LOCAL_MACHINE\SOFTWARE\Zarvel)").value("Version").toString(), "1");
}

TEST_F(RegistryTest, StatusTellsAWriteThatCouldNotReachTheHiveFile) {
    Registry written(R"(HKEY_LOCAL_MACHINE\SOFTWARE\Zarvel)");
    written.setValue("Version", "1");
    EXPECT_TRUE(written.status());

    QFile::remove(Registry::HiveFile("HKLM"));
    // A folder now stands where the hive's file belongs, so nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(Registry::HiveFile("HKLM")));
    Registry blocked(R"(HKEY_LOCAL_MACHINE\SOFTWARE\Zarvel)");
    blocked.setValue("Version", "2");
    EXPECT_FALSE(blocked.status());
    blocked.remove("Version");
    EXPECT_FALSE(blocked.status()) << "a failed write stays told";
    // SetUp() uses QFile::remove, which cannot delete a folder, so the blocked hive would
    // otherwise stay for later tests.
    QDir(Registry::HiveFile("HKLM")).removeRecursively();
}

TEST_F(RegistryTest, UnknownHiveIsEmptyAndIgnoresWrites) {
    Registry key(R"(HKEY_NOWHERE\SOFTWARE)");
    EXPECT_FALSE(key.isValid());
    // An invalid key reports no failure until something is written to it; the setValue() below
    // turns the status.
    EXPECT_TRUE(key.status());
    key.setValue("a", 1);
    EXPECT_FALSE(key.status());
    EXPECT_FALSE(key.value("a").isValid());
    EXPECT_TRUE(key.allKeys().isEmpty());
    EXPECT_TRUE(Registry::HiveFile("HKEY_NOWHERE").isEmpty());
}

TEST(Processes, ListContainsThisProcessWithItsExecutable) {
    std::vector<Zarvel::WinCompat::ProcessId> ids;
    ASSERT_TRUE(Zarvel::WinCompat::EnumProcesses(ids));
    // This process is certain to be running, which makes it a sure entry to look for.
    const auto self = static_cast<Zarvel::WinCompat::ProcessId>(::getpid());
    EXPECT_NE(std::find(ids.begin(), ids.end(), self), ids.end());
    // Both paths are made canonical, so a symbolic link on the way to the test program does not
    // make them differ.
    EXPECT_EQ(QFileInfo(QString::fromStdString(Zarvel::Core::Os::GetProcessExecutable(self))).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}
