// The default-application layer against a fake xdg-mime first on PATH.
#include <ProductServices/DefaultApp.h>

#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <vector>

namespace {

using namespace Zarvel::DefaultApp;

// Records each call's arguments in "calls"; prints "answer", exits with "exit", hangs while
// "hang" exists.
const QByteArray kFakeTool = R"sh(#!/bin/sh
dir="$(dirname "$0")"
printf '%s\n' "$*" >> "$dir/calls"
[ -f "$dir/hang" ] && exec sleep 30
[ -f "$dir/answer" ] && cat "$dir/answer"
exit "$(cat "$dir/exit" 2>/dev/null || echo 0)"
)sh";

class DefaultAppTest : public ::testing::Test {
protected:
    DefaultAppTest() : oldPath_(qgetenv("PATH")) {
        const QString tool = tools.writeFile("xdg-mime", kFakeTool);
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", tools.path().toLocal8Bit() + ":" + oldPath_);
    }
    ~DefaultAppTest() override { qputenv("PATH", oldPath_); }

    std::unique_ptr<IAppAsDefaultInstaller> Make(int timeoutMs = 3000) {
        InstallerOptions options;
        options.desktopFileName = "folvane-test.desktop";
        options.programPath = "/opt/Folvane Test/doxenta";
        options.displayName = "Doxenta";
        options.timeoutMs = timeoutMs;
        return CreateDefaultAppInstaller(options);
    }
    QStringList Calls() const {
        QFile file(tools.filePath("calls"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }
    QString DesktopFile() const {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               "/applications/folvane-test.desktop";
    }

    Zarvel::Test::TempDir tools;

private:
    QByteArray oldPath_;
};

TEST_F(DefaultAppTest, AvailableWhenTheToolIsOnThePath) {
    EXPECT_TRUE(Make()->IsAvailable());
    Zarvel::Test::TempDir empty;
    qputenv("PATH", empty.path().toLocal8Bit());
    EXPECT_FALSE(Make()->IsAvailable());
}

// The user's choice as the desktop records it, whatever other readers the machine has.
TEST_F(DefaultAppTest, DefaultWhenTheUsersListsNameOurInstalledEntryFirst) {
    tools.writeFile("answer", "mupdf.desktop\n");  // what xdg-mime says with another reader installed
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
    ASSERT_TRUE(QDir().mkpath(config) && QDir().mkpath(applications));
    const struct {
        const char* configList;  // $XDG_CONFIG_HOME/mimeapps.list; none when null
        const char* dataList;    // $XDG_DATA_HOME/applications/mimeapps.list; none when null
        bool isDefault;
    } cases[] = {
        {"[Default Applications]\napplication/pdf=folvane-test.desktop\n", nullptr, true},
        {"[Default Applications]\napplication/pdf=other-reader.desktop;folvane-test.desktop;\n", nullptr, false},
        {"[Default Applications]\napplication/pdf=not-installed.desktop;folvane-test.desktop;\n", nullptr, true},
        {"[Added Associations]\napplication/pdf=folvane-test.desktop;\n", nullptr, false},
        {"[Default Applications]\ntext/plain=folvane-test.desktop\n", nullptr, false},
        {nullptr, "[Default Applications]\napplication/pdf=folvane-test.desktop\n", true},
        {"[Default Applications]\napplication/pdf=other-reader.desktop\n",
         "[Default Applications]\napplication/pdf=folvane-test.desktop\n", false},
        {nullptr, nullptr, false},
    };
    auto installer = Make();
    ASSERT_TRUE(installer->Prepare());
    QFile other(applications + "/other-reader.desktop");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=application/pdf;\n");
    other.close();
    for (const auto& c : cases) {
        const std::pair<QString, const char*> lists[] = {{config + "/mimeapps.list", c.configList},
                                                         {applications + "/mimeapps.list", c.dataList}};
        for (const auto& [path, text] : lists) {
            QFile::remove(path);
            QFile list(path);
            if (text) {
                ASSERT_TRUE(list.open(QIODevice::WriteOnly));
                list.write(text);
            }
        }
        EXPECT_EQ(installer->IsDefault(), c.isDefault)
            << (c.configList ? c.configList : "-") << " / " << (c.dataList ? c.dataList : "-");
    }
    for (const QString& file : {config + "/mimeapps.list", applications + "/mimeapps.list", DesktopFile(),
                                applications + "/other-reader.desktop"}) {
        QFile::remove(file);
    }
}

TEST_F(DefaultAppTest, SettingTheDefaultNamesOurDesktopFile) {
    EXPECT_TRUE(Make()->SetAsDefault());
    tools.writeFile("exit", "4");
    EXPECT_FALSE(Make()->SetAsDefault());
    EXPECT_EQ(Calls(), QStringList({"default folvane-test.desktop application/pdf", "default folvane-test.desktop application/pdf"}));
}

TEST_F(DefaultAppTest, PreparingWritesTheDesktopFileUnderTheDataFolder) {
    auto installer = Make();
    EXPECT_FALSE(installer->IsPrepared());
    ASSERT_TRUE(installer->Prepare());
    EXPECT_TRUE(installer->IsPrepared());
    QFile file(DesktopFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    EXPECT_TRUE(lines.contains("[Desktop Entry]"));
    EXPECT_TRUE(lines.contains("Type=Application"));
    EXPECT_TRUE(lines.contains("Name=Doxenta"));
    EXPECT_TRUE(lines.contains("Exec=\"/opt/Folvane Test/doxenta\" %f"));
    EXPECT_TRUE(lines.contains("MimeType=application/pdf;"));
    EXPECT_TRUE(lines.contains("NoDisplay=true")) << "hidden unless asked";
    EXPECT_TRUE(lines.filter(QRegularExpression("^Icon=")).isEmpty());
}

TEST_F(DefaultAppTest, ATimeOutIsFalse) {
    tools.writeFile("answer", "folvane-test.desktop\n");
    tools.writeFile("hang", "");
    auto installer = Make(200);
    EXPECT_FALSE(installer->SetAsDefault());
}

// The start-up's check: the call returns before it answers, and the answer comes from the event
// loop, the same as IsDefault's.
TEST_F(DefaultAppTest, TheQueryAnswersLaterOnTheEventLoop) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(QDir().mkpath(config));
    auto installer = Make();
    ASSERT_TRUE(installer->Prepare());
    for (const auto& [list, isDefault] : {std::pair{"application/pdf=folvane-test.desktop\n", true},
                                          std::pair{"text/plain=folvane-test.desktop\n", false}}) {
        QFile file(config + "/mimeapps.list");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("[Default Applications]\n") + list);
        file.close();
        QObject context;
        std::vector<bool> answers;
        installer->QueryIsDefault(&context, [&answers](bool answer) { answers.push_back(answer); });
        EXPECT_TRUE(answers.empty()) << "answered inside the call: " << list;
        ASSERT_TRUE(QTest::qWaitFor([&answers] { return !answers.empty(); }, 5000)) << list;
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, std::vector<bool>{isDefault}) << list;
    }

    auto context = std::make_unique<QObject>();
    bool answered = false;
    installer->QueryIsDefault(context.get(), [&answered](bool) { answered = true; });
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered) << "no answer once the context is gone";
    QFile::remove(config + "/mimeapps.list");
    QFile::remove(DesktopFile());
}

TEST(DesktopExecLineTest, QuotesAndEscapesThePathWhereItMust) {
    const struct {
        const char* path;
        const char* fieldCode;
        const char* exec;
    } cases[] = {
        {"/usr/bin/doxenta", "%f", "/usr/bin/doxenta %f"},
        {"/opt/My App/doxenta", "%f", R"("/opt/My App/doxenta" %f)"},
        {R"(/opt/a"b$c`d\e)", "%f", R"("/opt/a\\"b\\$c\\`d\\\\e" %f)"},
        {"/opt/100%/doxenta", "%f", "/opt/100%%/doxenta %f"},
        {"/opt/a'b/doxenta", "%f", R"("/opt/a'b/doxenta" %f)"},
        {"/opt/bad\nname", "%f", ""},
        {"", "%f", ""},
        {"/opt/My App/Linkora", "%u", R"("/opt/My App/Linkora" %u)"},
        {"/usr/bin/Linkora", "%u", "/usr/bin/Linkora %u"},
        {"/usr/bin/doxenta", "%F; rm", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopExecLine(QString::fromUtf8(c.path), QString::fromUtf8(c.fieldCode)), QString::fromUtf8(c.exec))
            << c.path << " " << c.fieldCode;
    }
}

}  // namespace
