#include <Instancia/Instancia.h>

#include <AppUtils/ProductAppID.h>
#include <TestSupport/TempDir.h>
#include <WinCompat/Registry.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <map>

using namespace Zarvel;
using namespace Zarvel::App;
using WinCompat::Registry;

namespace {

const QString kUser = R"(HKEY_CURRENT_USER\SOFTWARE\Zarvel\)";
const QString kMachine = R"(HKEY_LOCAL_MACHINE\SOFTWARE\Zarvel\)";
const QString kUninstall = R"(HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\)";

void Write(const QString& key, const std::map<QString, QString>& values) {
    Registry registry(key);
    for (const auto& [name, value] : values) {
        registry.setValue(name, value);
    }
    ASSERT_TRUE(registry.status());
}

std::map<QString, QString> Current(const QString& ipcId, const QString& exePath = "C:/Apps/Linkora/Linkora.exe") {
    return {{"ProductId", "linkora"},  {"Path", "C:/Apps/Linkora/"}, {"VersionByInstaller", "1.2"},
            {"ExePath", exePath},      {"DateTime", "25/12/2021 18:30:00"}, {"MainAppIpcId", ipcId}};
}

std::vector<std::string> IpcIds(const std::list<InstalledApplication>& records) {
    std::vector<std::string> ids;
    for (const InstalledApplication& record : records) {
        ids.push_back(record.mainAppIpcId);
    }
    return ids;
}

class InstanciaTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(Registry::HiveFile("HKCU"));
        QFile::remove(Registry::HiveFile("HKLM"));
        executable = folder.writeFile("Old App/Alpha.exe", "MZ");
    }

    // An older application: its group, its uninstall entry and its IPC subgroup.
    void WriteOlder(const QString& root, const QString& group, const QString& displayIcon,
                    const QString& publisher = "Zarvel Software") {
        Write(root + group, {{"Path", folder.filePath("Old App")}, {"Version", "3.4-7"},
                             {"DateTime", "01/02/2020 03:04:05"}, {"DateOfFirstStart", "2020-02-01"}});
        Write(root + group + R"(\ipc-alpha)", {{"DateOfFirstStart", "x"}});
        Write(kUninstall + group, {{"Publisher", publisher}, {"DisplayIcon", displayIcon}});
    }

    Zarvel::Test::TempDir folder;
    QString executable;
};

TEST_F(InstanciaTest, ACurrentRecordIsBuiltFromItsSixValues) {
    Write(kUser + "Linkora", Current("linkora"));
    const auto records = CreateInstancia()->GetApplications();
    ASSERT_EQ(records.size(), 1u);
    const InstalledApplication& record = records.front();
    EXPECT_EQ(record.exeName, "Linkora.exe");
    EXPECT_EQ(record.mainAppIpcId, "linkora");
    EXPECT_EQ(record.version.ToString(), "1.2.0");
    EXPECT_EQ(record.productAppId, "zarvel_linkora_1.2.0_linkora");
    EXPECT_EQ(record.path.utf8string(), "C:/Apps/Linkora/");
    const QDateTime local(QDate(2021, 12, 25), QTime(18, 30, 0), Qt::LocalTime);
    EXPECT_EQ(record.dateTime, Time::SystemClock::FromTimeT(local.toSecsSinceEpoch()));
    EXPECT_EQ(ProductAppID("zarvel", "linkora", Core::Version(0, 2, 0), "linkora").GetProductAppID(),
              "zarvel_linkora_0.2.0_linkora");
}

TEST_F(InstanciaTest, AnIncompleteCurrentGroupIsReadAsAnOlderRecord) {
    auto values = Current("linkora");
    values.erase("ExePath");
    values["Path"] = folder.filePath("Old App");
    values["Version"] = "5.6";
    values["DateOfFirstStart"] = "d";
    Write(kUser + "Alpha12", values);
    Write(kUser + R"(Alpha12\Agent)", {{"DateOfFirstStart", "d"}});
    Write(kUninstall + "Alpha", {{"Publisher", "Zarvel"}, {"DisplayIcon", "\"" + executable + "\",0"}});
    const auto records = CreateInstancia()->GetApplications();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().exeName, "Alpha.exe");
    EXPECT_EQ(records.front().mainAppIpcId, "agent");
    EXPECT_EQ(records.front().version.ToString(), "5.6.0");
    EXPECT_EQ(records.front().productAppId, "zarvel_alpha_5.6.0_agent") << "trailing digits leave the product id";
}

TEST_F(InstanciaTest, TheUninstallEntryGivesTheExecutableOnlyWhenItsIconAndPublisherFit) {
    struct Case {
        const char* name;
        QString displayIcon;
        QString publisher;
        bool listed;
    };
    const Case cases[] = {
        {"quoted path and icon index", "\"" + executable + "\",0", "Zarvel Software", true},
        {"unquoted path and icon index", executable + ",0", "Zarvel Software", false},
        {"unquoted path alone", executable, "Zarvel Software", true},
        {"maker in another case", "\"" + executable + "\",0", "ZARVEL zarvel", false},
        {"icon naming another folder", "\"/elsewhere/Alpha.exe\",0", "Zarvel", false},
    };
    for (const Case& row : cases) {
        SetUp();
        WriteOlder(kUser, "Alpha12", row.displayIcon, row.publisher);
        const auto records = CreateInstancia()->GetApplications();
        ASSERT_EQ(records.size(), row.listed ? 1u : 0u) << row.name;
        if (row.listed) {
            EXPECT_EQ(records.front().exeName, "Alpha.exe") << row.name;
            EXPECT_EQ(records.front().productAppId, "zarvel_alpha_3.4.7_ipc-alpha") << row.name;
            EXPECT_EQ(records.front().path.utf8string(), folder.filePathUtf8("Old App")) << row.name;
        }
    }
}

TEST_F(InstanciaTest, TheIpcSubgroupIsTheOnlyChildOrTheNamedOneOrTheOneStartedTheSameDay) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> children;  // name, DateOfFirstStart
        std::string ipcId;
    };
    const Case cases[] = {
        {"single child, any date", {{"Single", "other"}}, "single"},
        {"name inside the group's name", {{"First", "x"}, {"Alpha", "y"}}, "alpha"},
        {"same first start", {{"First", "x"}, {"Second", "2020-02-01"}}, "second"},
        {"no fitting child", {{"First", "x"}, {"Second", ""}}, ""},
    };
    for (const Case& row : cases) {
        SetUp();
        Write(kUser + "Alpha12", {{"Path", folder.filePath("Old App")}, {"Version", "3"},
                                  {"DateTime", "01/02/2020 03:04:05"}, {"DateOfFirstStart", "2020-02-01"}});
        for (const auto& [child, date] : row.children) {
            Write(kUser + R"(Alpha12\)" + child, {{"DateOfFirstStart", date}, {"Unused", "1"}});
        }
        Write(kUninstall + "Alpha", {{"Publisher", "Zarvel"}, {"DisplayIcon", "\"" + executable + "\""}});
        const auto records = CreateInstancia()->GetApplications();
        if (row.ipcId.empty()) {
            EXPECT_TRUE(records.empty()) << row.name;
        } else {
            ASSERT_EQ(records.size(), 1u) << row.name;
            EXPECT_EQ(records.front().mainAppIpcId, row.ipcId) << row.name;
        }
    }
}

TEST_F(InstanciaTest, UserAndMachineRecordsAreAllListedTheUsersFirst) {
    Write(kMachine + "Linkora", Current("machine"));
    Write(kUser + "Linkora", Current("user"));
    Write(kUser + "Broken", {{"MainAppIpcId", "broken"}});
    const auto reader = CreateInstancia();
    EXPECT_EQ(IpcIds(reader->GetApplications()), (std::vector<std::string>{"user", "machine", "machine"}));
    EXPECT_EQ(reader->GetApplicationsByIpcId("machine").size(), 2u);
    EXPECT_TRUE(reader->GetApplicationsByIpcId("Machine").empty()) << "compared exactly";
    EXPECT_TRUE(reader->GetApplicationsByIpcId("machine ").empty());
    EXPECT_TRUE(reader->GetApplicationsByIpcId("").empty());
}

TEST_F(InstanciaTest, AnUnreadableTimeGivesTheEpoch) {
    auto values = Current("linkora");
    values["DateTime"] = "Christmas 2021";
    Write(kUser + "Linkora", values);
    const auto records = CreateInstancia()->GetApplications();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().dateTime, Time::SystemClock::FromTimeT(0));
}

TEST_F(InstanciaTest, ReloadReplacesTheListAndListsHandedOutStayAsTheyWere) {
    Write(kUser + "Linkora", Current("first"));
    const auto reader = CreateInstancia();
    const auto before = reader->GetApplications();
    Write(kUser + "Linkora", Current("second"));
    EXPECT_EQ(IpcIds(reader->GetApplications()), std::vector<std::string>{"first"}) << "a snapshot until reloaded";
    reader->Reload();
    EXPECT_EQ(IpcIds(reader->GetApplications()), std::vector<std::string>{"second"});
    EXPECT_EQ(IpcIds(before), std::vector<std::string>{"first"});
}

}  // namespace
