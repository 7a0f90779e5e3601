/*
 * Checks the order in which a document is handed to a mail program: a registered Outlook first,
 * then xdg-email, then a question to the user that leads to a mailto link. Small shell scripts
 * replace the programs and record their arguments, and PATH is narrowed to the temporary folder so
 * that lookups find just these. The result is 0 when a program started or the user cancelled, 1
 * when a registered command could not start, and 2 when the link could not be opened.
 */
#include <Foliandra/Utils/MailWorker/MailClientLauncher.h>

#include <WinCompat/Registry.h>

#include <TestSupport/LogCapture.h>
#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/TempDir.h>
#include <TestSupport/UrlRecorder.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFile>
#include <QTest>
#include <QUrlQuery>

namespace Zarvel::PDF::Util {
namespace {

using Zarvel::Test::TempDir;

// Upper limit for a started script to write its record; the wait ends as soon as the file exists.
constexpr int kRecordTimeoutMs = 10000;

// Sets PATH for a scope.
class ScopedPath {
public:
    explicit ScopedPath(const QString& path) : previous_(qgetenv("PATH")) {
        qputenv("PATH", path.toLocal8Bit());
    }
    // Runs on an early return from a failed assertion too, so later tests get the real PATH back.
    ~ScopedPath() { qputenv("PATH", previous_); }

private:
    QByteArray previous_;
};

// A program that writes its arguments, one a line, to a record file next to it.
class FakeProgram {
public:
    // The script writes to a .tmp file and renames it when done, so a record that exists is
    // complete. It calls mv by its full path because the tests replace PATH. Quoting "$@" and "$a"
    // keeps an argument with spaces on one line.
    FakeProgram(TempDir& dir, const QString& name)
        : path_(dir.filePath(name)), record_(dir.filePath(name + ".record")) {
        dir.writeFile(name, QString("#!/bin/sh\n"
                                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\n"
                                    "/bin/mv '%1.tmp' '%1'\n")
                                .arg(record_)
                                .toUtf8());
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path() const { return path_; }
    bool ran() const { return QFile::exists(record_); }
    QStringList waitForArguments() const {
        // On a timeout a marker is returned, so the comparison fails with a readable value instead
        // of an empty list.
        if (!QTest::qWaitFor([this] { return ran(); }, kRecordTimeoutMs)) {
            return {"<not run>"};
        }
        QFile file(record_);
        file.open(QIODevice::ReadOnly);
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        // The last line ends in a newline, so splitting leaves an empty piece at the end:
        // "/x\n/a\n" gives "/x", "/a" and "".
        lines.removeLast();
        return lines;
    }

private:
    QString path_;
    QString record_;
};

// Writes two entries below the root: the client's name at the Mail key, and its launch command at
// a key named after that client.
void RegisterMailClient(const QString& root, const QString& client, const QString& command) {
    const QString mailKey = root + "\\SOFTWARE\\Clients\\Mail";
    WinCompat::Registry(mailKey).setValue(".", client);
    WinCompat::Registry(mailKey + "\\" + client + "\\shell\\open\\command").setValue(".", command);
}

// Removes the registered mail clients at the end of a scope, so a later case of the same
// process finds none.
class ScopedMailClients {
public:
    ScopedMailClients() = default;
    ScopedMailClients(const ScopedMailClients&) = delete;
    ScopedMailClients& operator=(const ScopedMailClients&) = delete;
    // Clears both roots, whichever of them the test has filled.
    ~ScopedMailClients() {
        WinCompat::Registry("HKEY_CURRENT_USER\\SOFTWARE").remove("Clients");
        WinCompat::Registry("HKEY_LOCAL_MACHINE\\SOFTWARE").remove("Clients");
    }
};

TEST(MailClientLauncherTest, OutlookFromTheRegistryGetsTheAttachmentAsSeparateArguments) {
    const struct {
        const char* name;
        const char* userClient;
        const char* machineClient;
        bool outlookRuns;
    } cases[] = {
        {"the machine's Outlook when the user has another client", "Other Mail", "Microsoft Outlook", true},
        {"the user's Outlook first", "Microsoft Outlook", "Other Mail", true},
        {"another letter case is not Outlook", "microsoft outlook", "MICROSOFT OUTLOOK", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The space in this name makes the test fail if the quoted path in the command is split.
        const FakeProgram outlook(dir, "fake outlook");
        const FakeProgram other(dir, "other");
        const FakeProgram xdgEmail(dir, "xdg-email");
        ScopedPath path(dir.path());
        // Declared inside the loop, so the registrations of one case are gone before the next
        // begins.
        const ScopedMailClients clients;
        const QString outlookCommand = "\"" + outlook.path() + "\" /x";
        RegisterMailClient("HKEY_CURRENT_USER", c.userClient,
                           QString(c.userClient) == "Microsoft Outlook" ? outlookCommand : other.path());
        RegisterMailClient("HKEY_LOCAL_MACHINE", c.machineClient,
                           QString(c.machineClient) == "Microsoft Outlook" ? outlookCommand : other.path());

        const QString document = dir.filePath("Q1 report.pdf");
        EXPECT_EQ(MailClientLauncher::SendDocument(document), 0);
        if (c.outlookRuns) {
            // The command's own /x stays in front and the new arguments follow. Path and subject
            // both contain a space and must still arrive as one argument each.
            EXPECT_EQ(outlook.waitForArguments(),
                      (QStringList{"/x", "/a", document, "/m", "?subject=Q1 report.pdf"}));
        } else {
            // The names are compared with their case, so neither entry counts as Outlook and
            // xdg-email takes over.
            EXPECT_EQ(xdgEmail.waitForArguments(),
                      (QStringList{"--subject", "Q1 report.pdf", "--attach", document}));
            EXPECT_FALSE(outlook.ran());
        }
        // Another client is not started even when it is the registered one.
        EXPECT_FALSE(other.ran());
    }
}

TEST(MailClientLauncherTest, XdgEmailGetsTheFileAsOneArgumentWhateverItsName) {
    TempDir dir;
    const FakeProgram xdgEmail(dir, "xdg-email");
    ScopedPath path(dir.path());
    // Quotes, an ampersand and $(x) would be changed or run if the command passed through a shell.
    const QString document = dir.filePath("a \"b\" & $(x).pdf");
    EXPECT_EQ(MailClientLauncher::SendDocument(document), 0);
    EXPECT_EQ(xdgEmail.waitForArguments(),
              (QStringList{"--subject", "a \"b\" & $(x).pdf", "--attach", document}));
}

TEST(MailClientLauncherTest, ACommandThatCannotStartGivesOneAndIsLogged) {
    TempDir dir;
    ScopedPath path(dir.path());
    const ScopedMailClients clients;
    // A registered command that fails to start ends the attempt with 1; no dialog appears, and
    // none is prepared for here.
    RegisterMailClient("HKEY_CURRENT_USER", "Microsoft Outlook", "/no/such/outlook /x");
    Zarvel::Test::LogCapture log;
    EXPECT_EQ(MailClientLauncher::SendDocument(dir.filePath("a.pdf")), 1);
    // The expected text stops after /a, since the temporary path that follows differs between
    // runs.
    EXPECT_TRUE(log.contains(google::GLOG_ERROR,
                             "MailClientLauncher::SendDocument: Failed to launch mail client "
                             "command: /no/such/outlook /x /a"))
        << log.dump();
}

TEST(MailClientLauncherTest, WithoutAClientTheUserIsAskedForANewMessage) {
    TempDir dir;
    // The folder holds no xdg-email and no client is registered, so the question to the user is
    // the last way left.
    ScopedPath path(dir.path());
    const QString document = dir.filePath("a&b #c?.pdf");
    Zarvel::Test::UrlRecorder recorder("mailto");
    {
        Zarvel::Test::ModalDialogDriver driver;
        // Has to be set up before the call, because the modal dialog blocks SendDocument until
        // someone answers it.
        driver.clickOnNext(QMessageBox::Cancel);
        EXPECT_EQ(MailClientLauncher::SendDocument(document), 0);
        EXPECT_TRUE(driver.handled());
        EXPECT_TRUE(recorder.urls().isEmpty());
    }
    {
        Zarvel::Test::ModalDialogDriver driver;
        driver.onNext([](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            // A failed assertion here leaves just the lambda, not the test.
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), " ");
            // A warning, in the program's own picture.
            EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
            EXPECT_FALSE(box->iconPixmap().isNull());
            EXPECT_TRUE(box->text().startsWith("Can't attach file to email for this client."));
            // Ends the modal dialog, which lets SendDocument continue and open the link.
            box->button(QMessageBox::Open)->click();
        });
        EXPECT_EQ(MailClientLauncher::SendDocument(document), 0);
        EXPECT_TRUE(driver.handled());
    }
    ASSERT_EQ(recorder.urls().size(), 1);
    const QUrl url = recorder.urls().front();
    EXPECT_EQ(url.scheme(), "mailto");
    // No recipient is filled in; the user chooses one in the mail program.
    EXPECT_EQ(url.path(), "");
    const QUrlQuery query(url);
    // Without encoding, the & in the file name would start a second query item and the # would cut
    // off the rest as a fragment.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 1);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "a&b #c?.pdf");
}

TEST(MailClientLauncherTest, ALinkThatCannotOpenGivesTwo) {
    TempDir dir;
    ScopedPath path(dir.path());
    QObject receiver;  // has no slot of that name, so opening fails
    QDesktopServices::setUrlHandler("mailto", &receiver, "noSuchSlot");
    Zarvel::Test::ModalDialogDriver driver;
    driver.clickOnNext(QMessageBox::Open);
    EXPECT_EQ(MailClientLauncher::SendDocument(dir.filePath("a.pdf")), 2);
    // Handlers are registered for the whole process, so this one is removed while its receiver
    // still exists.
    QDesktopServices::unsetUrlHandler("mailto");
}

}  // namespace
}  // namespace Zarvel::PDF::Util
