// The default-application layer against a fake xdg-mime first on PATH.
#include <ProductServices/DefaultApp.h>

#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <optional>
#include <vector>

namespace {

using namespace Zarvel::DefaultApp;

// Records each call's arguments in "calls"; prints "answer", exits with "exit", hangs while
// "hang" exists; writes a line into the pipe "done" when there is one, as it ends.
const QByteArray kFakeTool = R"sh(#!/bin/sh
dir="$(dirname "$0")"
printf '%s\n' "$*" >> "$dir/calls"
[ -f "$dir/hang" ] && exec sleep 30
[ -f "$dir/answer" ] && cat "$dir/answer"
[ -p "$dir/done" ] && echo done > "$dir/done"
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

// The default is what xdg-mime answers, which is what xdg-open starts.
TEST_F(DefaultAppTest, DefaultWhenXdgMimeNamesOurEntry) {
    const struct {
        const char* answer;  // none when null
        const char* exit;
        bool isDefault;
    } cases[] = {
        {"folvane-test.desktop\n", "0", true},
        {"folvane-test.desktop", "0", true},
        {"mupdf.desktop\n", "0", false},
        {"folvane-test.desktop.old\n", "0", false},
        {"folvane-test.desktop\n", "3", false},
        {nullptr, "0", false},
    };
    for (const auto& c : cases) {
        QFile::remove(tools.filePath("answer"));
        if (c.answer) {
            tools.writeFile("answer", c.answer);
        }
        tools.writeFile("exit", c.exit);
        EXPECT_EQ(Make()->IsDefault(), c.isDefault) << (c.answer ? c.answer : "-") << " exit " << c.exit;
    }
    EXPECT_EQ(Calls().size(), std::size(cases));
    EXPECT_EQ(Calls().first(), "query default application/pdf");
}

// "No default" (xdg-mime answers none) is told apart from "unknown" (it fails or takes too long).
TEST_F(DefaultAppTest, TheQueriedDefaultIsUnknownWhenXdgMimeFailsOrHangs) {
    const struct {
        const char* answer;  // none when null
        const char* exit;
        bool hang;
        std::optional<QString> expected;
    } cases[] = {
        {"mupdf.desktop\n", "0", false, QStringLiteral("mupdf.desktop")},
        {nullptr, "0", false, QString()},
        {"mupdf.desktop\n", "3", false, std::nullopt},
        {"mupdf.desktop\n", "0", true, std::nullopt},
    };
    for (const auto& c : cases) {
        QFile::remove(tools.filePath("answer"));
        QFile::remove(tools.filePath("hang"));
        if (c.answer) {
            tools.writeFile("answer", c.answer);
        }
        if (c.hang) {
            tools.writeFile("hang", "");
        }
        tools.writeFile("exit", c.exit);
        // Only the hanging tool is waited for briefly: a loaded machine starts the others slowly.
        EXPECT_EQ(QueryDefault("application/pdf", c.hang ? 200 : 3000), c.expected)
            << (c.answer ? c.answer : "-") << " exit " << c.exit << (c.hang ? " hanging" : "");
    }
}

// Set only once xdg-mime answers with our entry: it passes over one whose program it cannot find.
TEST_F(DefaultAppTest, SettingTheDefaultNamesOurDesktopFileAndHoldsOnlyWhenXdgMimeAgrees) {
    tools.writeFile("answer", "folvane-test.desktop\n");
    EXPECT_TRUE(Make()->SetAsDefault());
    EXPECT_EQ(Calls(), QStringList({"default folvane-test.desktop application/pdf", "query default application/pdf"}));
    tools.writeFile("answer", "mupdf.desktop\n");
    EXPECT_FALSE(Make()->SetAsDefault());
    tools.writeFile("exit", "4");
    EXPECT_FALSE(Make()->SetAsDefault());
    EXPECT_EQ(Calls().size(), 5) << "no query after a failed setting";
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
    // One program takes every file a file manager opens at once.
    EXPECT_TRUE(lines.contains("Exec=\"/opt/Folvane Test/doxenta\" %F"));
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
// loop, the same as IsDefault's; a tool that hangs is answered with false once its time is up.
TEST_F(DefaultAppTest, TheQueryAnswersLaterOnTheEventLoop) {
    for (const auto& [answer, isDefault] : {std::pair{"folvane-test.desktop\n", true},
                                            std::pair{"mupdf.desktop\n", false}}) {
        tools.writeFile("answer", answer);
        QObject context;
        std::vector<bool> answers;
        Make()->QueryIsDefault(&context, [&answers](bool value) { answers.push_back(value); });
        EXPECT_TRUE(answers.empty()) << "answered inside the call: " << answer;
        ASSERT_TRUE(QTest::qWaitFor([&answers] { return !answers.empty(); }, 5000)) << answer;
        QTest::qWait(50);
        EXPECT_EQ(answers, std::vector<bool>{isDefault}) << answer;
    }

    tools.writeFile("answer", "folvane-test.desktop\n");
    tools.writeFile("hang", "");
    {
        QObject context;
        std::vector<bool> answers;
        Make(300)->QueryIsDefault(&context, [&answers](bool value) { answers.push_back(value); });
        ASSERT_TRUE(QTest::qWaitFor([&answers] { return !answers.empty(); }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(answers, std::vector<bool>{false}) << "a tool that hangs";
    }
    QFile::remove(tools.filePath("hang"));

    auto context = std::make_unique<QObject>();
    bool answered = false;
    Make()->QueryIsDefault(context.get(), [&answered](bool) { answered = true; });
    context.reset();
    QTest::qWait(200);
    EXPECT_FALSE(answered) << "no answer once the context is gone";
}

// The tool's time is kept apart from the event loop's: an answer that came in time holds, and is
// not logged as late, even when the loop was held past the limit meanwhile (a burst of files
// opening at start-up).
TEST_F(DefaultAppTest, AnAnswerInTimeHoldsWhenTheEventLoopWasHeldPastTheLimit) {
    Zarvel::Test::LogCapture log;
    tools.writeFile("answer", "folvane-test.desktop\n");
    const QByteArray done = QFile::encodeName(tools.filePath("done"));
    ASSERT_EQ(mkfifo(done.constData(), 0600), 0);
    constexpr int kLimitMs = 3000;
    QElapsedTimer held;
    held.start();
    QObject context;
    std::vector<bool> answers;
    Make(kLimitMs)->QueryIsDefault(&context, [&answers](bool value) { answers.push_back(value); });
    // The loop is held until the tool has answered, and then past its limit.
    const int fd = open(done.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    QByteArray line;
    pollfd pipe{fd, POLLIN, 0};
    while (!line.contains('\n') && poll(&pipe, 1, 30000) > 0) {
        char bytes[16];
        const ssize_t got = read(fd, bytes, sizeof bytes);
        if (got <= 0)
            break;
        line.append(bytes, static_cast<int>(got));
    }
    close(fd);
    ASSERT_EQ(line, "done\n");
    ASSERT_LT(held.elapsed(), kLimitMs) << "the tool itself took longer than its limit";
    QThread::msleep(static_cast<unsigned long>(kLimitMs + 200 - held.elapsed()));
    ASSERT_TRUE(QTest::qWaitFor([&answers] { return !answers.empty(); }, 5000));
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_FALSE(log.contains("did not answer in time")) << log.dump();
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
        {"/usr/bin/doxenta", "%F", "/usr/bin/doxenta %F"},
        {"/usr/bin/doxenta", "%U", "/usr/bin/doxenta %U"},
        {"/usr/bin/doxenta", "%F; rm", ""},
        {"/usr/bin/doxenta", "%k", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopExecLine(QString::fromUtf8(c.path), QString::fromUtf8(c.fieldCode)), QString::fromUtf8(c.exec))
            << c.path << " " << c.fieldCode;
    }
}

}  // namespace
