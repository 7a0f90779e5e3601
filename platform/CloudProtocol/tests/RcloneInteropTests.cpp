/*
 * Runs the protocol client against a real WebDAV server, so its requests are judged by an
 * independent implementation. RcloneServer starts the server and learns its URL from its output;
 * the test then takes the client through sign-in, uploads, listing, download, replacement,
 * deletion and quota. Later steps use the ids and files of earlier ones, so their order matters.
 * Uploads and the deletion are checked in the served folder itself, not only through the client's
 * answers.
 */
#include "ProtocolHarness.h"

#include <Docfila/Md5HashCalculator.h>
#include <TestSupport/TempDir.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Zarvel;
using namespace Zarvel::Test;
using Social::RequestResult;
using Harness = ProtocolHarness;

namespace {

// `rclone serve webdav` on a private folder, without authentication, on a free loopback port.
class RcloneServer {
public:
    explicit RcloneServer(const QString& folder) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // Port 0 lets the system pick the port, so the real address is known only from the
        // server's output.
        process_.start(QStringLiteral("rclone"), {QStringLiteral("serve"), QStringLiteral("webdav"), folder,
                                                  QStringLiteral("--addr"), QStringLiteral("127.0.0.1:0")});
        const QRegularExpression started(QStringLiteral("started on (http://127\\.0\\.0\\.1:\\d+/)"));
        const bool ready = QTest::qWaitFor(
            [&] {
                // Output is gathered across polls, because the line with the address may arrive in
                // pieces.
                log_ += process_.readAll();
                const auto match = started.match(QString::fromUtf8(log_));
                if (match.hasMatch()) {
                    url_ = match.captured(1);
                }
                // A server that exits also ends the wait with ready true, so an empty Url() is
                // what tells a failed start.
                return !url_.isEmpty() || process_.state() == QProcess::NotRunning;
            },
            20000);
        EXPECT_TRUE(ready) << "rclone did not start";
    }
    ~RcloneServer() {
        process_.kill();
        process_.waitForFinished(5000);
    }

    QString Url() const { return url_; }
    QByteArray Log() const { return log_; }

private:
    QProcess process_;
    QByteArray log_;
    QString url_;
};

// A file that cannot be opened gives empty bytes, so equality with a non-empty source also shows
// that the file exists.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string Md5Of(const QString& path) { return PDF::Md5HashCalculator().GetHash(ioPath(path.toStdString())); }

TEST(CloudProtocolInterop, AStandardServerUnderstandsTheClient) {
    if (QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty()) {
        GTEST_SKIP() << "rclone is not installed";
    }
    // Locals are destroyed in reverse order: the protocol first, then the server, and only then
    // the folder it serves.
    TempDir served;
    TempDir local;
    RcloneServer rclone(served.path());
    ASSERT_FALSE(rclone.Url().isEmpty()) << rclone.Log().toStdString();

    Social::ZarvelCloudProtocol protocol({}, rclone.Url().toStdString());
    ASSERT_EQ(Harness::Auth(protocol, QStringLiteral("any-token")), RequestResult::Success);
    EXPECT_TRUE(QFileInfo(served.filePath("pdf")).isDir());

    const QString first = local.writeFile("a.pdf", "%PDF-1.4 first\n%%EOF\n");
    Social::ZarvelCloudSharingResult one;
    Social::ZarvelCloudSharingResult two;
    ASSERT_EQ(Harness::Upload(protocol, first, {}, &one), RequestResult::Success);
    // The same file name from another folder, sent without an id: it must not replace the first
    // upload, and is stored as a(1).pdf.
    const QString second = local.writeFile("other/a.pdf", "%PDF-1.4 second, longer\n%%EOF\n");
    ASSERT_EQ(Harness::Upload(protocol, second, {}, &two), RequestResult::Success);
    EXPECT_EQ(one.name, "a.pdf");
    EXPECT_EQ(two.name, "a(1).pdf");
    EXPECT_EQ(Bytes(served.filePath("pdf/a.pdf")), Bytes(first));
    EXPECT_EQ(Bytes(served.filePath("pdf/a(1).pdf")), Bytes(second));

    QList<Harness::FileInfo> files;
    ASSERT_EQ(Harness::List(protocol, &files), RequestResult::Success);
    ASSERT_EQ(files.size(), 2);
    for (const auto& file : files) {
        EXPECT_EQ(file.md5.toStdString(), Md5Of(file.name == "a.pdf" ? first : second)) << file.name.toStdString();
        EXPECT_EQ(file.id, "path:" + file.name);
    }

    const QString target = local.filePath("downloads/new/a.pdf");
    ASSERT_EQ(Harness::Download(protocol, one.id, target), RequestResult::Success);
    EXPECT_EQ(Bytes(target), Bytes(first));

    // Writes the local name a.pdf again, so checks that read the original content through first
    // belong above this line.
    const QString changed = local.writeFile("a.pdf", "%PDF-1.4 first, changed\n%%EOF\n");
    Social::ZarvelCloudSharingResult replaced;
    ASSERT_EQ(Harness::Upload(protocol, changed, one.id, &replaced), RequestResult::Success);
    EXPECT_EQ(replaced.id, one.id);
    EXPECT_EQ(Bytes(served.filePath("pdf/a.pdf")), Bytes(changed));

    ASSERT_EQ(Harness::Delete(protocol, two.id), RequestResult::Success);
    EXPECT_FALSE(QFileInfo::exists(served.filePath("pdf/a(1).pdf")));

    // Starts with one entry, so the empty map below shows that the callback replaced it.
    Harness::Quota quota{{QStringLiteral("x"), {}}};
    ASSERT_EQ(Harness::UserQuota(protocol, &quota), RequestResult::Success);
    EXPECT_TRUE(quota.isEmpty());
}

}  // namespace
