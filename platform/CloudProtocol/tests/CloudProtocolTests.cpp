/*
 * Runs the cloud protocol client end to end against a local WebDAV test server and checks the
 * client's result, the requests the server saw, and what is left on the server and in a local
 * folder. A test builds a World, puts documents on its server, signs in and usually lists to learn
 * a document's id; then it injects a fault or changes the server's copy and makes the call under
 * test. That order matters, because signing in and listing send requests of their own, which an
 * earlier fault would hit. The transfer time-out is shared by the whole process, so the fixture
 * restores it after a test.
 */
#include "ProtocolHarness.h"

#include <Docfila/Md5HashCalculator.h>
#include <Foundation/AppLocations.h>
#include <Foundation/TransportPolicy.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>
#include <TestSupport/WebDavServer.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <limits>
#include <optional>

#include <unistd.h>

using namespace Zarvel;
using namespace Zarvel::Test;
using Social::RequestResult;
using Protocol = Social::ZarvelCloudProtocol;
using Fault = WebDavServer::Fault;
using FaultKind = WebDavServer::FaultKind;

namespace {

// Bytes of the usual server copy. Several tests compare against them afterwards to prove that a
// document was left untouched.
const QByteArray kReport = "%PDF-1.4 report, first version\n%%EOF\n";

// A server with the app collection, a signed-in client and a local folder.
struct World : ProtocolHarness {
    // The server has to run before Make, which takes its base URL. The pdf collection is created
    // here so that signing in finds it; the table row about a missing collection removes it again.
    explicit World(const ServerIdentity& identity = TestCertificates::Leaf()) : server(identity) {
        EXPECT_TRUE(server.Start());
        server.MakeFolder(QStringLiteral("pdf"));
        protocol = Make();
    }

    // An empty base means this World's own server; other values let a test point a client at a
    // refused scheme or a closed port. The preview renderer keeps a pointer to this World and logs
    // into rendered, so the World must stay in place while the client can draw.
    std::unique_ptr<Protocol> Make(const QString& base = {}) {
        const Social::OAuth2::AuthInfo info{QStringLiteral("UNUSED"),
                                            QStringLiteral("UNUSED"),
                                            QStringLiteral("UNUSED"),
                                            QStringLiteral("UNUSED"),
                                            {},
                                            {}};
        auto made = std::make_unique<Protocol>(info, (base.isEmpty() ? server.BaseUrl() : base).toStdString());
        made->SetPreviewRenderer([this](const QString& path, const QSize& box) {
            rendered.append(path);
            // The picture is narrower than its box, so a result shows which box was asked for: a
            // box of 256 by 256 gives 192 by 256, the size the stored preview is expected to have
            // further down.
            QImage image(box.width() * 3 / 4, box.height(), QImage::Format_RGB32);
            image.fill(Qt::darkRed);
            return image;
        });
        return made;
    }

    // Clears the request log even when signing in failed, so later counts start at zero and leave
    // out the PROPFIND of the sign-in.
    bool SignIn() {
        const bool ok = Auth(*protocol, server.Token()) == RequestResult::Success && protocol->loggedIn();
        server.ClearRequests();
        return ok;
    }

    QString Local(const QString& name, const QByteArray& bytes) { return folder.writeFile(name, bytes); }

    // The id of the listed document `name`.
    QString IdOf(const QString& name) {
        // Makes a real listing through the client, so it also refreshes what the client knows
        // about the documents; some tests call it for that alone. The log is cleared afterwards,
        // which hides the listing and its checksum reads from later counts.
        QList<FileInfo> files;
        EXPECT_EQ(List(*protocol, &files), RequestResult::Success);
        server.ClearRequests();
        for (const FileInfo& file : files) {
            if (file.name == name) {
                return file.id;
            }
        }
        // A non-fatal failure: the test is marked as failed but carries on with an empty id.
        ADD_FAILURE() << "not listed: " << name.toStdString();
        return {};
    }

    // "METHOD path [D<depth>] [If-Match] [If-None-Match]" of every request since the last clear;
    // each must carry the bearer token.
    std::vector<std::string> Arrived() const {
        std::vector<std::string> arrived;
        for (const auto& request : server.Requests()) {
            // Compared with sentToken and not with the server's own token, so a row that
            // deliberately sends a wrong token can still check what went out.
            EXPECT_EQ(request.header("Authorization"), "Bearer " + sentToken.toUtf8()) << request.target.data();
            // The path is decoded, so the expected lines can be written with plain characters
            // whatever escaping the client chose.
            std::string line = (request.method + " " + QByteArray::fromPercentEncoding(request.path())).toStdString();
            if (request.hasHeader("Depth")) {
                line += " D" + request.header("Depth").toStdString();
            }
            // Just the presence of If-Match is noted, since its value is an entity tag that the
            // server makes up. If-None-Match is shown with its value, as in "PUT
            // /dav/pdf/report.pdf If-None-Match:*".
            if (request.hasHeader("If-Match")) {
                line += " If-Match";
            }
            if (request.hasHeader("If-None-Match")) {
                line += " If-None-Match:" + request.header("If-None-Match").toStdString();
            }
            arrived.push_back(line);
        }
        return arrived;
    }

    // Files left in the local folder (temporary files would show here).
    QStringList LocalEntries(const QString& sub = {}) const {
        // Hidden entries are included so that a temporary file with a leading dot cannot go
        // unnoticed, and sorting by name keeps comparisons stable. A folder that does not exist
        // gives an empty list, the same as an empty folder.
        return QDir(folder.filePath(sub)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Declared before protocol and therefore destroyed after it, so a client that still sends a
    // clean-up request while it is being destroyed finds the server there.
    WebDavServer server;
    QString sentToken = QString::fromLatin1(WebDavServer::kToken);
    // Filled by a row's prepare step and read by its call step; the two are separate functions
    // that share nothing but the World.
    QString reportId;
    TempDir folder;
    std::unique_ptr<Protocol> protocol;
    // Local paths handed to the preview renderer, in order. An empty list proves that nothing was
    // drawn.
    QStringList rendered;
};

class CloudProtocolTest : public ::testing::Test {
protected:
    // Runs even when a failed ASSERT has left the test body early, so a time-out of 400 ms cannot
    // leak into the tests that follow.
    void TearDown() override {
        Core::TransportPolicy::SetTransferTimeout(Core::TransportPolicy::kDefaultTransferTimeout);
    }

    // Held by the fixture, so it exists before the test body starts and until after TearDown.
    TrustInThisProcess trust_;
};

using Harness = ProtocolHarness;

// Each call against a fresh server: what arrived and how it completed.
TEST_F(CloudProtocolTest, EachCallSendsItsRequestsAndCompletes) {
    // prepare runs before the request log is cleared and call after it, so arrived describes the
    // call alone.
    struct Row {
        const char* name;
        std::function<void(World&)> prepare;
        std::function<RequestResult(World&)> call;
        std::vector<std::string> arrived;
        RequestResult result;
    };
    const QString report = QStringLiteral("pdf/report.pdf");
    // Signs in without listing, so the client has not yet seen the document. Rows use it to show
    // that a listing or a lookup happens inside the call itself.
    auto withReport = [report](World& w) {
        w.server.PutFile(report, kReport);
        EXPECT_TRUE(w.SignIn());
    };
    // Lists as well, so the client already knows the id and the document's MD5; the calls that
    // follow need no lookup and no checksum read.
    auto listed = [report](World& w) {
        w.server.PutFile(report, kReport);
        EXPECT_TRUE(w.SignIn());
        w.reportId = w.IdOf(QStringLiteral("report.pdf"));
    };
    // The request lists are compared whole and in order, so an extra, missing or swapped request
    // fails the row. For a new document that means: look at the name, PUT on condition that it is
    // free, read the result back, store a property, then PUT the preview. As the previews folder
    // is missing there, the client makes it with MKCOL and sends the preview again.
    const std::vector<Row> rows = {
        {"auth with the app collection",
         [](World&) {},
         [](World& w) { return Harness::Auth(*w.protocol, w.server.Token()); },
         {"PROPFIND /dav/pdf/ D0"},
         RequestResult::Success},
        {"auth makes a missing app collection",
         [](World& w) { w.server.Remove(QStringLiteral("pdf")); },
         [](World& w) { return Harness::Auth(*w.protocol, w.server.Token()); },
         {"PROPFIND /dav/pdf/ D0", "MKCOL /dav/pdf/"},
         RequestResult::Success},
        {"auth with a token the server refuses",
         [](World& w) { w.sentToken = QStringLiteral("wrong"); },
         [](World& w) {
             // Sends the wrong token that prepare stored in sentToken. A refusal must leave the
             // client signed out as well as return Error.
             const RequestResult result = Harness::Auth(*w.protocol, w.sentToken);
             EXPECT_FALSE(w.protocol->loggedIn());
             return result;
         },
         {"PROPFIND /dav/pdf/ D0"},
         RequestResult::Error},
        {"list hashes a member without an MD5",
         withReport,
         [](World& w) { return Harness::List(*w.protocol); },
         {"PROPFIND /dav/pdf/ D1", "GET /dav/pdf/report.pdf", "PROPPATCH /dav/pdf/report.pdf"},
         RequestResult::Success},
        {"download of a listed document",
         listed,
         [](World& w) { return Harness::Download(*w.protocol, w.reportId, w.folder.filePath("r.pdf")); },
         {"GET /dav/pdf/report.pdf"},
         RequestResult::Success},
        {"download of an id from an earlier run looks it up",
         withReport,
         [](World& w) {
             // Without resource ids the server's documents get ids of the form "path:" plus the
             // name. This client has not listed yet, so it has to find such an id with one listing
             // before the GET.
             w.server.Options().resourceId = false;
             return Harness::Download(*w.protocol, QStringLiteral("path:report.pdf"), w.folder.filePath("r.pdf"));
         },
         {"PROPFIND /dav/pdf/ D1", "GET /dav/pdf/report.pdf"},
         RequestResult::Success},
        {"download of an id found nowhere",
         withReport,
         [](World& w) {
             // The lookup comes back without this name, so the call ends after that one PROPFIND
             // and no GET is sent.
             return Harness::Download(*w.protocol, QStringLiteral("path:gone.pdf"), w.folder.filePath("r.pdf"));
         },
         {"PROPFIND /dav/pdf/ D1"},
         RequestResult::Error},
        {"upload of a new document",
         [](World& w) { EXPECT_TRUE(w.SignIn()); },
         [](World& w) { return Harness::Upload(*w.protocol, w.Local("report.pdf", kReport)); },
         {"PROPFIND /dav/pdf/report.pdf D0", "PUT /dav/pdf/report.pdf If-None-Match:*",
          "PROPFIND /dav/pdf/report.pdf D0", "PROPPATCH /dav/pdf/report.pdf", "PUT /dav/pdf/.previews/report.pdf.png",
          "MKCOL /dav/pdf/.previews/", "PUT /dav/pdf/.previews/report.pdf.png"},
         RequestResult::Success},
        {"upload replacing a listed document",
         listed,
         [](World& w) {
             // With the previews folder already there, the first PUT of the preview succeeds, so
             // this row expects neither the MKCOL nor the second PUT of the row above.
             w.server.MakeFolder(QStringLiteral("pdf/.previews"));
             return Harness::Upload(*w.protocol, w.Local("report.pdf", "%PDF-1.4 second\n"), w.reportId);
         },
         {"PROPFIND /dav/pdf/report.pdf D0", "PUT /dav/pdf/report.pdf If-Match", "PROPFIND /dav/pdf/report.pdf D0",
          "PROPPATCH /dav/pdf/report.pdf", "PUT /dav/pdf/.previews/report.pdf.png"},
         RequestResult::Success},
        {"delete",
         listed,
         [](World& w) { return Harness::Delete(*w.protocol, w.reportId); },
         {"DELETE /dav/pdf/report.pdf", "DELETE /dav/pdf/.previews/report.pdf.png"},
         RequestResult::Success},
        {"delete of a document already gone",
         listed,
         [](World& w) {
             // A 404 means the document is gone, which is what the caller wanted: the call counts
             // as a success and still goes on to delete the preview.
             w.server.Inject("DELETE", "/dav/pdf/report.pdf", Fault::Status(404));
             return Harness::Delete(*w.protocol, w.reportId);
         },
         {"DELETE /dav/pdf/report.pdf", "DELETE /dav/pdf/.previews/report.pdf.png"},
         RequestResult::Success},
        {"delete refused",
         listed,
         [](World& w) {
             // A refused delete stops there. The document still exists, so its preview must stay,
             // and no second DELETE is expected.
             w.server.Inject("DELETE", "/dav/pdf/report.pdf", Fault::Status(403));
             return Harness::Delete(*w.protocol, w.reportId);
         },
         {"DELETE /dav/pdf/report.pdf"},
         RequestResult::Error},
        {"quota",
         [](World& w) { EXPECT_TRUE(w.SignIn()); },
         [](World& w) {
             ProtocolHarness::Quota quota;
             return Harness::UserQuota(*w.protocol, &quota);
         },
         {"PROPFIND /dav/pdf/ D0"},
         RequestResult::Success},
        {"preview stored on the server",
         listed,
         [](World& w) {
             // A ready preview on the server is fetched with a single GET. Nothing is listed, and
             // the document itself is not read.
             QImage image(100, 140, QImage::Format_RGB32);
             image.fill(Qt::blue);
             QByteArray png;
             QBuffer buffer(&png);
             buffer.open(QIODevice::WriteOnly);
             image.save(&buffer, "PNG");
             w.server.PutFile(QStringLiteral("pdf/.previews/report.pdf.png"), png);
             return Harness::Preview(*w.protocol, w.reportId, 50, 50);
         },
         {"GET /dav/pdf/.previews/report.pdf.png"},
         RequestResult::Success},
        {"user name has no counterpart",
         [](World& w) { EXPECT_TRUE(w.SignIn()); },
         [](World& w) {
             return Harness::Run([&](const Harness::TrackerPtr& t) {
                 return w.protocol->userName([t](qint64, RequestResult r, QString) { t->Done(r); });
             });
         },
         {},
         RequestResult::Error},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh server, client and folder per row, so requests, faults and what a client
        // remembers do not carry over.
        World w;
        row.prepare(w);
        // Drops what prepare sent, in particular the requests it made outside SignIn and IdOf.
        w.server.ClearRequests();
        EXPECT_EQ(row.call(w), row.result);
        EXPECT_EQ(w.Arrived(), row.arrived);
    }
}

// Encodes a one-colour picture of the given size, to be put on the server as a finished preview.
// The tests look at the size of the result and not at its colours.
QByteArray Png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Accepts a sequence that stays within 0 to 100 and does not fall; equal neighbours are fine. So
// 0, 40, 40, 100 passes, 0, 40, 30 does not, and an empty sequence fails because a transfer must
// report something.
bool Rising(const std::vector<int>& progress) {
    for (size_t i = 0; i < progress.size(); ++i) {
        if (progress[i] < 0 || progress[i] > 100 || (i > 0 && progress[i] < progress[i - 1])) {
            return false;
        }
    }
    return !progress.empty();
}

// Requests that cannot start return -1, call nothing back and send nothing.
TEST_F(CloudProtocolTest, RefusedRequestsNeverCallBack) {
    // call hands back the raw number the client returned, since the point here is the -1 and not a
    // completion.
    struct Row {
        const char* name;
        QString base;  // empty: the test server
        std::function<qint64(World&, const Harness::TrackerPtr&)> call;
    };
    // Builds the call for a row from a token and an app id. Both are captured by value, because
    // the row runs long after this function has returned.
    auto auth = [](const QString& token, const QString& app) {
        return [token, app](World& w, const Harness::TrackerPtr& t) {
            auto fields = Harness::AuthFields(token);
            fields[Protocol::APP_ID_ON_CLOUD] = app;
            return w.protocol->auth(fields, [t](qint64, RequestResult r) { t->Done(r); });
        };
    };
    const std::vector<Row> rows = {
        {"empty token", {}, auth({}, QStringLiteral("pdf"))},
        {"empty app id", {}, auth(QString::fromLatin1(WebDavServer::kToken), {})},
        {"plain http to another host", QStringLiteral("http://cloud.example/dav/"),
         auth(QString::fromLatin1(WebDavServer::kToken), QStringLiteral("pdf"))},
        {"another scheme", QStringLiteral("ftp://127.0.0.1/dav/"),
         auth(QString::fromLatin1(WebDavServer::kToken), QStringLiteral("pdf"))},
        {"list while signed out",
         {},
         [](World& w, const Harness::TrackerPtr& t) {
             return w.protocol->retriveFileList({},
                                                [t](qint64, RequestResult r, QList<Harness::FileInfo>) { t->Done(r); });
         }},
        {"download to a symbolic link",
         {},
         [](World& w, const Harness::TrackerPtr& t) {
             EXPECT_TRUE(w.SignIn());
             // The link leads to this file. Its content is checked after the call, so a download
             // that followed the link and wrote through it would be noticed.
             const QString victim = w.Local("victim.pdf", "mine");
             // The POSIX call takes bytes in the file system's encoding, hence encodeName, and
             // returns 0 when the link was made.
             EXPECT_EQ(::symlink(QFile::encodeName(victim).constData(),
                                 QFile::encodeName(w.folder.filePath("link.pdf")).constData()),
                       0);
             return Harness::StartDownload(*w.protocol, QStringLiteral("path:report.pdf"),
                                           w.folder.filePath("link.pdf"), t);
         }},
        {"download onto a folder",
         {},
         [](World& w, const Harness::TrackerPtr& t) {
             // The target path is itself an existing folder, so there is no file that the download
             // could replace.
             EXPECT_TRUE(w.SignIn());
             return Harness::StartDownload(*w.protocol, QStringLiteral("path:report.pdf"), w.folder.makeDir("d"), t);
         }},
        {"upload of a missing file",
         {},
         [](World& w, const Harness::TrackerPtr& t) {
             EXPECT_TRUE(w.SignIn());
             return w.protocol->uploadFile(
                 w.folder.filePath("none.pdf"), Harness::UploadFields(),
                 [t](qint64, RequestResult r, const Social::ZarvelCloudSharingResult&) { t->Done(r); },
                 [](qint64, int) {});
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World w;
        LogCapture log;
        if (!row.base.isEmpty()) {
            // Replaces the client that the World made for its own server. The server keeps
            // running, which lets the check below show that no request reached it.
            w.protocol = w.Make(row.base);
        }
        auto tracker = std::make_shared<Harness::Tracker>();
        EXPECT_EQ(row.call(w, tracker), -1);
        // A callback might be queued rather than called at once. Two passes also catch one that
        // was queued during the first.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(tracker->completions, 0);
        // Rows that sign in first do not disturb this, because SignIn clears the log.
        EXPECT_TRUE(w.server.Requests().empty());
        if (!row.base.isEmpty()) {
            // A refused address is logged as exactly one error that mentions the scheme, and the
            // log must not give away the host.
            EXPECT_EQ(log.count(google::GLOG_ERROR, "scheme"), 1) << log.dump();
            EXPECT_FALSE(log.contains("cloud.example")) << log.dump();
        }
        // Checked for the rows that pass the token to auth as well as for those that sign in: it
        // must not show up in the log.
        EXPECT_FALSE(log.contains(WebDavServer::kToken));
        QFile victim(w.folder.filePath("victim.pdf"));
        // The file exists in the symbolic link row alone; in the others the open fails and the
        // check is skipped.
        if (victim.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(victim.readAll(), "mine");
        }
    }
}

TEST_F(CloudProtocolTest, ARequestMadeInsideACallbackCompletes) {
    World w;
    ASSERT_TRUE(w.SignIn());
    // Tracks the quota request separately, as it is started inside the listing's callback and may
    // finish after the listing is done.
    auto inner = std::make_shared<Harness::Tracker>();
    const RequestResult outer = Harness::Run([&](const Harness::TrackerPtr& t) {
        return w.protocol->retriveFileList({}, [&w, t, inner](qint64, RequestResult r, QList<Harness::FileInfo>) {
            const qint64 id =
                w.protocol->userQuota([inner](qint64, RequestResult r, const Harness::Quota&) { inner->Done(r); });
            // The inner request does not go through Harness::Run, so the test itself has to note
            // that the call has returned. Together with beforeReturn this shows that the
            // completion did not come while userQuota was still running.
            inner->returned = id >= 0;
            // This is the listing's own result; the r of the inner callback is a different
            // variable.
            t->Done(r);
        });
    });
    EXPECT_EQ(outer, RequestResult::Success);
    // Harness::Run waits for the outer request, so the inner one gets its own wait of up to 20
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inner->completions > 0; }, 20000));
    EXPECT_EQ(inner->result, RequestResult::Success);
    EXPECT_FALSE(inner->beforeReturn);
}

TEST_F(CloudProtocolTest, AnUnauthorizedAnswerSignsOut) {
    World w;
    ASSERT_TRUE(w.SignIn());
    // Changed after signing in, so the client goes on with a token that the server no longer
    // accepts. The next request must both fail and sign the client out.
    w.server.SetToken(QStringLiteral("revoked"));
    EXPECT_EQ(Harness::List(*w.protocol), RequestResult::Error);
    EXPECT_FALSE(w.protocol->loggedIn());
}

TEST_F(CloudProtocolTest, ADownloadHasItsTargetBeforeTheCallReturnsAndEndsWithTheServersBytes) {
    World w;
    QByteArray bytes(300000, 'p');
    w.server.PutFile(QStringLiteral("pdf/report.pdf"), bytes);
    ASSERT_TRUE(w.SignIn());
    const QString id = w.IdOf(QStringLiteral("report.pdf"));
    // Neither folder exists yet, so the download has to create them before it can put a file
    // there.
    const QString target = w.folder.filePath("new/sub/report.pdf");
    auto tracker = std::make_shared<Harness::Tracker>();
    const RequestResult result = Harness::Run(
        [&](const Harness::TrackerPtr& t) {
            const qint64 started = Harness::StartDownload(*w.protocol, id, target, t);
            // These checks run after the call has returned but before its result is awaited, so
            // they see the placeholder: an empty file that neither the group nor others may read.
            EXPECT_TRUE(QFileInfo(target).isFile());
            EXPECT_EQ(QFileInfo(target).size(), 0);
            EXPECT_EQ(QFileInfo(target).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
            return started;
        },
        tracker);
    EXPECT_EQ(result, RequestResult::Success);
    // The finished file is the sole entry, so a temporary file used on the way must have been
    // renamed or removed by now.
    EXPECT_EQ(w.LocalEntries("new/sub"), QStringList{"report.pdf"});
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_TRUE(Rising(tracker->progress));
    EXPECT_EQ(tracker->progress.back(), 100);
}

// A download that is not whole (broken off, cut short by a server that sends no length, also
// of a copy changed since it was listed, other bytes than listed), one that neither the disk
// nor the account could hold, and one that is cancelled leave an earlier file as it was and take back their placeholder; nothing else stays.
TEST_F(CloudProtocolTest, ADownloadThatIsNotWholeLeavesTheFolderAsItWas) {
    constexpr qint64 kSize = 200016;
    // Rows without a fault are refused before the GET, because the claimed size cannot fit. The
    // account row claims 10 GiB against 1 KiB used plus 1 MiB available. The disk row claims about
    // 4.6 million terabytes and turns quota reporting off, so the account's limit cannot be the
    // reason for the refusal.
    const struct {
        const char* name;
        std::optional<FaultKind> fault;
        qint64 listedSize;  // 0: as the listing gave it
        std::function<void(World&)> prepare;
        bool cancel;
        bool requested;        // the GET was sent
        bool changed = false;  // the copy on the server changes after the listing
    } modes[] = {
        {"closed", FaultKind::CloseMidBody, 0, nullptr, false, true},
        {"closed early by a server that sends no length", FaultKind::CloseMidBodyUnframed, 0, nullptr, false, true},
        {"changed since the listing, then closed early by a server that sends no length",
         FaultKind::CloseMidBodyUnframed, 0, nullptr, false, true, true},
        {"other bytes than the listed MD5", FaultKind::Corrupted, 0, nullptr, false, true},
        {"listed larger than the account holds", std::nullopt, 10LL * 1024 * 1024 * 1024,
         [](World& w) { w.server.SetQuota(1024, 1024 * 1024); }, false, false},
        {"listed larger than the free disk", std::nullopt, std::numeric_limits<qint64>::max() / 2,
         [](World& w) { w.server.Options().quota = false; }, false, false},
        {"cancelled", FaultKind::HoldHalfBody, 0, nullptr, true, true},
    };
    for (const bool existing : {false, true}) {
        for (const auto& mode : modes) {
            SCOPED_TRACE(std::string(existing ? "over a file, " : "new file, ") + mode.name);
            World w;
            w.server.PutFile(QStringLiteral("pdf/report.pdf"), QByteArray(kSize, 'n'));
            if (mode.prepare) {
                // Runs before signing in, so the quota settings are in force for whatever the
                // client asks from then on.
                mode.prepare(w);
            }
            ASSERT_TRUE(w.SignIn());
            const QString id = w.IdOf(QStringLiteral("report.pdf"));
            if (mode.changed) {
                // The listing said 200016 bytes and the server now holds 200026. The client's size
                // and MD5 are out of date, so they cannot tell it whether a body without a length
                // is whole.
                w.server.PutFile(QStringLiteral("pdf/report.pdf"), QByteArray(kSize + 10, 'c'));
            }
            if (existing) {
                w.Local("report.pdf", "the user's own bytes");
            }
            if (mode.fault) {
                // Injected after the listing, which itself GETs the document to compute its MD5;
                // an earlier fault would hit that read instead.
                w.server.Inject("GET", "/dav/pdf/report.pdf", Fault::Of(*mode.fault));
            }
            const QString target = w.folder.filePath("report.pdf");
            auto tracker = std::make_shared<Harness::Tracker>();
            if (mode.cancel) {
                // Started directly and not through Harness::Run, because a cancelled download does
                // not complete and there would be nothing to wait for.
                const qint64 started = Harness::StartDownload(*w.protocol, id, target, tracker);
                ASSERT_GE(started, 0);
                // Waits for the first progress report, so the cancel lands in the middle of the
                // body and not before the transfer has begun.
                ASSERT_TRUE(QTest::qWaitFor([&] { return !tracker->progress.empty(); }, 20000));
                w.protocol->cancelOperation(started);
                w.server.ReleaseHeld();
                w.server.ClearFaults();
                // A later request's completion shows that the released body has been and gone.
                EXPECT_EQ(Harness::List(*w.protocol), RequestResult::Success);
                EXPECT_EQ(tracker->completions, 0);
            } else {
                EXPECT_EQ(Harness::Run(
                              [&](const Harness::TrackerPtr& t) {
                                  return Harness::StartDownload(*w.protocol, id, target, t, mode.listedSize);
                              },
                              tracker),
                          RequestResult::Error);
            }
            // Counted since IdOf cleared the log, so the checksum read is left out. A count of 1
            // also shows that a broken download is not tried again.
            EXPECT_EQ(w.server.Count("GET", "/dav/pdf/report.pdf"), mode.requested ? 1 : 0);
            // Over an existing file the old bytes must survive in full; without one, the
            // placeholder must be gone and the folder empty.
            if (existing) {
                EXPECT_EQ(w.LocalEntries(), QStringList{"report.pdf"});
                QFile file(target);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), "the user's own bytes");
            } else {
                EXPECT_EQ(w.LocalEntries(), QStringList());
            }
        }
    }
}

// A copy changed since the listing comes whole when the server announces its length.
TEST_F(CloudProtocolTest, ACopyChangedSinceTheListingIsDownloadedByItsAnnouncedLength) {
    World w;
    w.server.PutFile(QStringLiteral("pdf/report.pdf"), kReport);
    ASSERT_TRUE(w.SignIn());
    const QString id = w.IdOf(QStringLiteral("report.pdf"));
    const QByteArray changed(2000, 'c');
    // Replaces the listed document with one of another length and content. Success is expected, so
    // the client must not hold this whole, newer body to the size and MD5 of the earlier copy.
    w.server.PutFile(QStringLiteral("pdf/report.pdf"), changed);
    const QString target = w.folder.filePath("report.pdf");
    ASSERT_EQ(Harness::Download(*w.protocol, id, target), RequestResult::Success);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), changed);
}

// After its first while (here 800 ms) a transfer keeps the pace of a slow real link (16 KiB a
// second) or ends: a slow link finishes however long it takes; a server that moves a few
// kibibytes a second, which would keep a large download alive for weeks, ends in Error soon,
// taking its placeholder back.
TEST_F(CloudProtocolTest, ADownloadEndsUnlessItKeepsTheSlowestPaceOfARealLink) {
    // A chunk every 40 ms makes 25 chunks a second: 2048 bytes give 51200 bytes a second, or 50
    // KiB, and 128 bytes give 3200, about 3 KiB. The limit of 16 KiB lies between the two.
    const struct {
        const char* name;
        int bytes;  // every 40 ms
        RequestResult result;
    } links[] = {
        {"50 KiB a second", 2048, RequestResult::Success},
        {"3 KiB a second", 128, RequestResult::Error},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        World w;
        // At 50 KiB a second these 64 KiB take 32 chunks or about 1.3 seconds, longer than the
        // first 800 ms, so the pace rule really applies to the link that must succeed.
        const QByteArray bytes(64 * 1024, 's');
        w.server.PutFile(QStringLiteral("pdf/report.pdf"), bytes);
        ASSERT_TRUE(w.SignIn());
        const QString id = w.IdOf(QStringLiteral("report.pdf"));
        w.server.Inject("GET", "/dav/pdf/report.pdf", Fault::Trickle(40, link.bytes));
        // Chunks arrive every 40 ms, far inside these 400 ms, so inactivity cannot be what ends
        // the slow link. Set after the listing, which keeps the set-up on the normal time-out.
        Core::TransportPolicy::SetTransferTimeout(std::chrono::milliseconds(400));
        const QString target = w.folder.filePath("d/report.pdf");
        auto tracker = std::make_shared<Harness::Tracker>();
        ASSERT_EQ(Harness::Download(*w.protocol, id, target, tracker), link.result);
        EXPECT_EQ(w.server.Count("GET", "/dav/pdf/report.pdf"), 1);
        EXPECT_FALSE(tracker->progress.empty()) << "the user sees the transfer move";
        if (link.result == RequestResult::Success) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), bytes);
        } else {
            EXPECT_EQ(w.LocalEntries("d"), QStringList());
        }
    }
}

TEST_F(CloudProtocolTest, ANewDocumentBesideOneOfTheSameNameTakesTheNextFreeName) {
    for (const bool honoured : {true, false}) {
        SCOPED_TRACE(honoured ? "If-None-Match honoured" : "If-None-Match ignored");
        World w;
        // A server that ignores If-None-Match would let a PUT overwrite the existing document. The
        // client must then notice the taken name from its own look at the server beforehand.
        w.server.Options().ifNoneMatch = honoured;
        w.server.PutFile(QStringLiteral("pdf/report.pdf"), kReport);
        ASSERT_TRUE(w.SignIn());
        const QByteArray mine = "%PDF-1.4 a new report\n%%EOF\n";
        const QString path = w.Local("report.pdf", mine);
        Social::ZarvelCloudSharingResult shared;
        auto tracker = std::make_shared<Harness::Tracker>();
        // The empty id asks for a new document, although the server already lists one with the
        // same file name.
        ASSERT_EQ(Harness::Upload(*w.protocol, path, {}, &shared, tracker), RequestResult::Success);
        EXPECT_EQ(shared.name, "report(1).pdf");
        EXPECT_TRUE(shared.id.startsWith("urn:uuid:"));
        EXPECT_TRUE(shared.isPrivate);
        // The largest value of a signed 32-bit integer.
        EXPECT_EQ(shared.lifetime, 2147483647);
        EXPECT_EQ(shared.downloadUrl.toString(), w.server.BaseUrl() + "pdf/report(1).pdf");
        EXPECT_TRUE(shared.created.isValid());
        EXPECT_TRUE(shared.modified.isValid());
        // Both copies are checked: the existing one keeps its bytes, and the new one has those of
        // the local file.
        EXPECT_EQ(w.server.FileBytes("pdf/report.pdf"), kReport);
        EXPECT_EQ(w.server.FileBytes("pdf/report(1).pdf"), mine);
        EXPECT_TRUE(Rising(tracker->progress));
        EXPECT_TRUE(w.server.Exists("pdf/.previews/report(1).pdf.png"));
        EXPECT_EQ(w.rendered, QStringList{path});

        QList<Harness::FileInfo> files;
        ASSERT_EQ(Harness::List(*w.protocol, &files), RequestResult::Success);
        ASSERT_EQ(files.size(), 2);
        // Looked up by the id the upload returned, which proves that it is the same id a later
        // listing gives.
        const auto uploaded =
            std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.id == shared.id; });
        ASSERT_NE(uploaded, files.end());
        // The listed MD5 must equal the program's own hash of the local file, so an uploaded
        // document can be matched with the copy on disk.
        EXPECT_EQ(uploaded->md5.toStdString(), PDF::Md5HashCalculator().GetHash(ioPath(path.toStdString())));
        EXPECT_EQ(uploaded->size, mine.size());
    }
}

TEST_F(CloudProtocolTest, AReplacementReturnsTheIdItWasSent) {
    for (const bool resourceIds : {true, false}) {
        SCOPED_TRACE(resourceIds ? "with resource-id" : "without resource-id");
        World w;
        w.server.Options().resourceId = resourceIds;
        w.server.PutFile(QStringLiteral("pdf/report.pdf"), kReport);
        ASSERT_TRUE(w.SignIn());
        const QString id = w.IdOf(QStringLiteral("report.pdf"));
        // The form of the id depends on the server: a resource id when it offers one, otherwise
        // "path:" and the document's name.
        EXPECT_EQ(id.startsWith(resourceIds ? "urn:uuid:" : "path:report.pdf"), true) << id.toStdString();
        Social::ZarvelCloudSharingResult shared;
        ASSERT_EQ(Harness::Upload(*w.protocol, w.Local("report.pdf", "%PDF-1.4 v2\n"), id, &shared),
                  RequestResult::Success);
        EXPECT_EQ(shared.id, id);
        EXPECT_EQ(shared.name, "report.pdf");
        EXPECT_EQ(w.server.FileBytes("pdf/report.pdf"), "%PDF-1.4 v2\n");
        EXPECT_TRUE(w.server.Exists("pdf/.previews/report.pdf.png"));
        // A fresh listing must still give the same id, so references a caller stored before the
        // replacement stay good.
        EXPECT_EQ(w.IdOf(QStringLiteral("report.pdf")), id);
    }
}

TEST_F(CloudProtocolTest, AReplacementOfACopyChangedBehindTheClientWritesNothing) {
    for (const bool honoured : {true, false}) {
        SCOPED_TRACE(honoured ? "If-Match honoured" : "If-Match ignored");
        World w;
        w.server.Options().ifMatch = honoured;
        w.server.PutFile(QStringLiteral("pdf/report.pdf"), kReport);
        ASSERT_TRUE(w.SignIn());
        const QString id = w.IdOf(QStringLiteral("report.pdf"));
        // Changed after the listing, so what the client remembers of the document no longer
        // matches the server.
        w.server.PutFile(QStringLiteral("pdf/report.pdf"), "changed by someone else");
        Social::ZarvelCloudSharingResult shared;
        EXPECT_EQ(Harness::Upload(*w.protocol, w.Local("report.pdf", "mine"), id, &shared), RequestResult::Error);
        // On a failed replacement the caller still gets the id it sent, since that document
        // continues to exist. A failed new upload returns an empty id instead.
        EXPECT_EQ(shared.id, id);
        EXPECT_EQ(w.server.FileBytes("pdf/report.pdf"), "changed by someone else");
        // Holds with the header honoured as well as ignored: the client sees the change when it
        // looks before writing, and does not leave the decision to the server.
        EXPECT_EQ(w.server.Count("PUT"), 0);
    }
}

// A cancelled new document goes again from the server; a cancelled replacement stays.
TEST_F(CloudProtocolTest, ACancelledUploadTakesBackOnlyWhatItCreated) {
    for (const bool replacement : {false, true}) {
        SCOPED_TRACE(replacement ? "replacement" : "new document");
        World w;
        w.server.PutFile(QStringLiteral("pdf/report.pdf"), kReport);
        ASSERT_TRUE(w.SignIn());
        const QString id = replacement ? w.IdOf(QStringLiteral("report.pdf")) : QString();
        // report.pdf is already on the server, so a new document with that name goes to
        // report(1).pdf, and the fault must wait there.
        const QByteArray path = replacement ? "/dav/pdf/report.pdf" : "/dav/pdf/report(1).pdf";
        w.server.Inject("PUT", path, Fault::Of(FaultKind::HoldHalfBody));
        auto tracker = std::make_shared<Harness::Tracker>();
        const qint64 started = w.protocol->uploadFile(
            w.Local("report.pdf", "%PDF-1.4 mine\n"), Harness::UploadFields(id),
            [tracker](qint64, RequestResult r, const Social::ZarvelCloudSharingResult&) { tracker->Done(r); },
            [](qint64, int) {});
        ASSERT_GE(started, 0);
        // Waits until the PUT has reached the server, so there is a half-sent document to cancel.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.server.Count("PUT", path) == 1; }, 20000));
        w.protocol->cancelOperation(started);
        w.server.ReleaseHeld();
        // A replacement cannot be undone, as the earlier bytes are gone once the server takes the
        // PUT. Deleting it would lose the user's document, so no DELETE may be sent and the new
        // bytes stay.
        if (replacement) {
            EXPECT_EQ(Harness::List(*w.protocol), RequestResult::Success);
            EXPECT_EQ(w.server.Count("DELETE"), 0);
            EXPECT_EQ(w.server.FileBytes("pdf/report.pdf"), "%PDF-1.4 mine\n");
        } else {
            // The clean-up runs in the background without a callback, so the test polls the server
            // for its effect.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w.server.Exists("pdf/report(1).pdf"); }, 20000));
            EXPECT_EQ(w.server.FileBytes("pdf/report.pdf"), kReport);
        }
        EXPECT_EQ(tracker->completions, 0);
    }
}

// A new document whose read-back fails after its PUT is taken back by the URL the PUT made,
// whether or not the server names its resources; the caller is left nothing to remove.
TEST_F(CloudProtocolTest, ANewUploadThatFailsAfterItsPutLeavesNoCopy) {
    for (const bool resourceIds : {true, false}) {
        SCOPED_TRACE(resourceIds ? "with resource-id" : "without resource-id");
        World w;
        w.server.Options().resourceId = resourceIds;
        ASSERT_TRUE(w.SignIn());
        Social::ZarvelCloudSharingResult shared;
        // A marker value: finding the id empty later shows that the callback really delivered an
        // empty one.
        shared.id = QStringLiteral("unset");
        const QString local = w.Local("report.pdf", "%PDF-1.4 mine\n");
        auto tracker = std::make_shared<Harness::Tracker>();
        // The client looks at this same path before its PUT, and that first PROPFIND has to
        // succeed. The fault is therefore added from the progress callback, when the upload has
        // got past it.
        const qint64 started = w.protocol->uploadFile(
            local, Harness::UploadFields(),
            [tracker, &shared](qint64, RequestResult r, const Social::ZarvelCloudSharingResult& result) {
                shared = result;
                tracker->Done(r);
            },
            [&w](qint64, int) {
                // Once the body is on its way, the read-back that follows fails.
                w.server.Inject("PROPFIND", "/dav/pdf/report.pdf", Fault::Status(500));
            });
        ASSERT_GE(started, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tracker->completions == 1; }, 20000));
        EXPECT_EQ(tracker->result, RequestResult::Error);
        EXPECT_EQ(w.server.Count("PUT", "/dav/pdf/report.pdf"), 1);
        EXPECT_TRUE(shared.id.isEmpty()) << shared.id.toStdString();
        // The document may be taken back after the caller has heard of the failure, hence a wait
        // and not a plain check.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.server.Exists("pdf/report.pdf"); }, 20000))
            << "a second copy stays in the cloud";
    }
}

// At the end of the client, a clean-up DELETE still gets to the server.
TEST_F(CloudProtocolTest, TheCleanUpOfAnUnfinishedNewUploadArrivesWhenTheClientEnds) {
    World w;
    ASSERT_TRUE(w.SignIn());
    auto tracker = std::make_shared<Harness::Tracker>();
    // The read-back is delayed by 10 seconds, which keeps the upload unfinished while the client
    // is destroyed.
    const qint64 started = w.protocol->uploadFile(
        w.Local("report.pdf", "%PDF-1.4 mine\n"), Harness::UploadFields(),
        [tracker](qint64, RequestResult r, const Social::ZarvelCloudSharingResult&) { tracker->Done(r); },
        [&w](qint64, int) { w.server.Inject("PROPFIND", "/dav/pdf/report.pdf", Fault::Delay(10000)); });
    ASSERT_GE(started, 0);
    // The PUT has made the document; its read-back is held up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.server.Exists("pdf/report.pdf") && w.server.Count("PROPFIND") >= 2; },
                                20000));
    // Nothing waits between this line and the checks below, so the client's destructor must itself
    // see the DELETE through before it returns.
    w.protocol.reset();
    EXPECT_EQ(w.server.Count("DELETE", "/dav/pdf/report.pdf"), 1);
    EXPECT_FALSE(w.server.Exists("pdf/report.pdf"));
    // Destroying the client drops the unfinished upload without calling back.
    EXPECT_EQ(tracker->completions, 0);
}

TEST_F(CloudProtocolTest, AListHoldsTheDocumentsOfTheAppCollectionOnly) {
    for (const bool resourceIds : {true, false}) {
        SCOPED_TRACE(resourceIds ? "with resource-id" : "without resource-id");
        World w;
        w.server.Options().resourceId = resourceIds;
        // Tied to the opposite of resourceId, so the two rounds also cover a server with creation
        // dates and one without. A valid created date is expected both times.
        w.server.Options().creationDate = !resourceIds;
        // The content of a file is its own path, so size and MD5 can be computed from the name:
        // pdf/a.pdf holds 9 bytes. Of these names just a.pdf and B.PDF belong in the list; the
        // others have another extension, are hidden, or lie in another folder.
        for (const char* name : {"pdf/a.pdf", "pdf/B.PDF", "pdf/notes.txt", "pdf/.hidden.pdf", "pdf/sub/c.pdf",
                                 "pdf/.previews/a.pdf.png", "outside.pdf"}) {
            w.server.PutFile(QString::fromLatin1(name), QByteArray(name));
        }
        // A folder whose name ends like a document, to show that the name alone does not make a
        // list entry.
        w.server.MakeFolder(QStringLiteral("pdf/folder.pdf"));
        ASSERT_TRUE(w.SignIn());
        QList<Harness::FileInfo> files;
        ASSERT_EQ(Harness::List(*w.protocol, &files), RequestResult::Success);
        QStringList names;
        for (const auto& file : files) {
            names << file.name;
            EXPECT_EQ(file.id.startsWith(resourceIds ? "urn:uuid:" : "path:" + file.name), true)
                << file.id.toStdString();
            EXPECT_EQ(file.md5.toLatin1(),
                      QCryptographicHash::hash("pdf/" + file.name.toLatin1(), QCryptographicHash::Md5).toHex());
            EXPECT_EQ(file.size, ("pdf/" + file.name).size());
            EXPECT_TRUE(QDateTime::fromString(file.created, Qt::ISODate).isValid());
            // The trailing Z marks the time as UTC.
            EXPECT_TRUE(file.modified.endsWith('Z'));
        }
        names.sort();
        // Sorting goes by character code, where capital B comes before small a.
        EXPECT_EQ(names, (QStringList{"B.PDF", "a.pdf"}));
    }
}

TEST_F(CloudProtocolTest, EachMemberIsHashedOnceAndTheHashesOutliveTheObject) {
    World w;
    // The server keeps no properties set by clients, so a computed MD5 cannot be stored next to
    // the document. The client has to remember it on its own side.
    w.server.Options().deadProperties = false;
    for (const char* name : {"pdf/a.pdf", "pdf/b.pdf", "pdf/c.pdf"}) {
        w.server.PutFile(QString::fromLatin1(name), QByteArray(name));
    }
    ASSERT_TRUE(w.SignIn());
    QList<Harness::FileInfo> first;
    ASSERT_EQ(Harness::List(*w.protocol, &first), RequestResult::Success);
    EXPECT_EQ(w.server.Count("GET"), 3);
    for (const char* name : {"/dav/pdf/a.pdf", "/dav/pdf/b.pdf", "/dav/pdf/c.pdf"}) {
        EXPECT_EQ(w.server.Count("GET", name), 1) << name;
    }
    w.server.ClearRequests();
    QList<Harness::FileInfo> second;
    ASSERT_EQ(Harness::List(*w.protocol, &second), RequestResult::Success);
    EXPECT_EQ(w.server.Count("GET"), 0);

    // A new client object for the same server. It still sends no GET, so the hashes come from the
    // cache file and not from the memory of the first object.
    w.protocol = w.Make();
    ASSERT_TRUE(w.SignIn());
    QList<Harness::FileInfo> later;
    ASSERT_EQ(Harness::List(*w.protocol, &later), RequestResult::Success);
    EXPECT_EQ(w.server.Count("GET"), 0);
    ASSERT_EQ(later.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(later[i].md5, first[i].md5);
        // An MD5 is 16 bytes, written as 32 hexadecimal digits.
        EXPECT_EQ(later[i].md5.size(), 32);
    }
    const QString cache =
        QString::fromStdString(Core::AppLocations::GetLocations().GetCacheFolder().utf8string()) + "/cloud/md5.json";
    // The cache file must give no access to the group or to others.
    EXPECT_EQ(
        QFile(cache).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
}

// A read that fails, or that a server without a length cuts short, fails the list and stores
// no MD5 for the member.
TEST_F(CloudProtocolTest, AMemberThatCannotBeHashedFailsTheList) {
    for (const Fault& fault : {Fault::Status(500), Fault::Of(FaultKind::CloseMidBodyUnframed)}) {
        SCOPED_TRACE(static_cast<int>(fault.kind));
        World w;
        w.server.PutFile(QStringLiteral("pdf/a.pdf"), "a");
        w.server.PutFile(QStringLiteral("pdf/b.pdf"), QByteArray(10000, 'b'));
        // May be set before signing in, because that sends no GET for a document.
        w.server.Inject("GET", "/dav/pdf/b.pdf", fault);
        ASSERT_TRUE(w.SignIn());
        // Starts with one dummy entry, so an empty list afterwards proves that the failed call
        // cleared it. Even a.pdf, which can be read, must not be returned as a partial result.
        QList<Harness::FileInfo> files{Harness::FileInfo{}};
        EXPECT_EQ(Harness::List(*w.protocol, &files), RequestResult::Error);
        EXPECT_TRUE(files.isEmpty());
        // An MD5 of the 10000 bytes cut short would otherwise be stored on the server and taken
        // for the right one later.
        EXPECT_TRUE(w.server.DeadProperties(QStringLiteral("pdf/b.pdf")).isEmpty());
    }
}

TEST_F(CloudProtocolTest, TheQuotaOfTheAppCollection) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    struct Row {
        const char* name;
        std::optional<qint64> used;
        std::optional<qint64> available;
        bool reported;
        std::optional<std::pair<qint64, qint64>> pdf;
    };
    // The limit is used plus available. In the first row 4294967301 and 8589934592 give
    // 12884901893, which a 32-bit value would cut off. In the second the sum would overflow and
    // stops at the largest 64-bit value. Without the available bytes there is no limit to work
    // out, so the quota comes back empty although the call succeeds.
    const std::vector<Row> rows = {
        {"above 32 bits", (1LL << 32) + 5, 1LL << 33, true, std::pair{(1LL << 32) + 5, (1LL << 32) + 5 + (1LL << 33)}},
        {"saturating", kMax - 1, 10, true, std::pair{kMax - 1, kMax}},
        {"not reported", {}, {}, false, std::nullopt},
        {"only the used bytes", 7, {}, true, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World w;
        w.server.Options().quota = row.reported;
        w.server.SetQuota(row.used, row.available);
        ASSERT_TRUE(w.SignIn());
        Harness::Quota quota;
        ASSERT_EQ(Harness::UserQuota(*w.protocol, &quota), RequestResult::Success);
        if (row.pdf) {
            ASSERT_EQ(quota.keys(), QStringList{"pdf"});
            EXPECT_EQ(quota["pdf"].used, row.pdf->first);
            EXPECT_EQ(quota["pdf"].limit, row.pdf->second);
        } else {
            EXPECT_TRUE(quota.isEmpty());
        }
    }
}

TEST_F(CloudProtocolTest, APreviewFitsItsBoxAndAnUnchangedDocumentsPreviewIsRemembered) {
    World w;
    w.server.PutFile(QStringLiteral("pdf/report.pdf"), kReport);
    w.server.PutFile(QStringLiteral("pdf/.previews/report.pdf.png"), Png(200, 280));
    ASSERT_TRUE(w.SignIn());
    const QString id = w.IdOf(QStringLiteral("report.pdf"));
    QPixmap pixmap;
    ASSERT_EQ(Harness::Preview(*w.protocol, id, 100, 100, &pixmap), RequestResult::Success);
    // 200 by 280 is scaled by 100/280 to fit the box: the height becomes 100 and the width 71.4,
    // cut to 71.
    EXPECT_EQ(pixmap.size(), QSize(71, 100));
    EXPECT_EQ(w.server.Count("GET"), 1);
    w.server.ClearRequests();
    // A box of another shape, where the width is the limit: 40 wide makes about 56 high, well
    // under 191. The empty log shows that the remembered picture was scaled without asking the
    // server again.
    ASSERT_EQ(Harness::Preview(*w.protocol, id, 40, 191, &pixmap), RequestResult::Success);
    EXPECT_EQ(pixmap.width(), 40);
    EXPECT_LE(pixmap.height(), 191);
    EXPECT_TRUE(w.server.Requests().empty());
}

TEST_F(CloudProtocolTest, AMissingPreviewIsDrawnFromALocalCopyAndStored) {
    World w;
    w.server.PutFile(QStringLiteral("pdf/report.pdf"), kReport);
    ASSERT_TRUE(w.SignIn());
    const QString id = w.IdOf(QStringLiteral("report.pdf"));
    const QString local = w.folder.filePath("report.pdf");
    // The download tells the client where a local copy lies; the renderer is later given exactly
    // this path.
    ASSERT_EQ(Harness::Download(*w.protocol, id, local), RequestResult::Success);
    QPixmap pixmap;
    ASSERT_EQ(Harness::Preview(*w.protocol, id, 100, 100, &pixmap), RequestResult::Success);
    EXPECT_EQ(w.rendered, QStringList{local});
    EXPECT_EQ(pixmap.height(), 100);
    const QImage stored = QImage::fromData(w.server.FileBytes("pdf/.previews/report.pdf.png"), "PNG");
    // The stored preview has its own fixed size and not that of the 100 by 100 box the caller
    // asked for, so it can serve larger boxes later.
    EXPECT_EQ(stored.size(), QSize(192, 256));
}

TEST_F(CloudProtocolTest, AMissingPreviewWithoutALocalCopyFailsOnceWhileTheDocumentIsUnchanged) {
    World w;
    w.server.PutFile(QStringLiteral("pdf/report.pdf"), kReport);
    ASSERT_TRUE(w.SignIn());
    const QString id = w.IdOf(QStringLiteral("report.pdf"));
    EXPECT_EQ(Harness::Preview(*w.protocol, id, 100, 100), RequestResult::Error);
    // The one GET is the try for the stored preview. The document is not downloaded just to draw a
    // picture of it.
    EXPECT_EQ(w.server.Count("GET"), 1);
    w.server.ClearRequests();
    // Listing again without a change must not make the client forget that this preview is missing,
    // so the next call fails without a request.
    w.IdOf(QStringLiteral("report.pdf"));
    EXPECT_EQ(Harness::Preview(*w.protocol, id, 100, 100), RequestResult::Error);
    EXPECT_TRUE(w.server.Requests().empty());
    EXPECT_TRUE(w.rendered.isEmpty());

    w.server.PutFile(QStringLiteral("pdf/report.pdf"), "a new version");
    // The client learns from this listing that the document has changed, which ends the remembered
    // failure and allows one more GET for the preview.
    w.IdOf(QStringLiteral("report.pdf"));
    EXPECT_EQ(Harness::Preview(*w.protocol, id, 100, 100), RequestResult::Error);
    EXPECT_EQ(w.server.Count("GET", "/dav/pdf/.previews/report.pdf.png"), 1);
}

// Every fault ends the request with Error, and nothing is written locally.
TEST_F(CloudProtocolTest, FaultsEndInError) {
    enum class Call { Auth, List, Download, Preview };
    // An empty method means that no fault is injected: the closed port and the oversized preview
    // get their failure from the set-up. The redirect rows leave fault empty because their
    // destination is known only once the second server runs.
    struct Row {
        const char* name;
        Call call;
        QByteArray method;
        QByteArray path;
        Fault fault;
    };
    const std::vector<Row> rows = {
        {"status 500", Call::List, "PROPFIND", "/dav/pdf/", Fault::Status(500)},
        {"status 500 on a download", Call::Download, "GET", "/dav/pdf/report.pdf", Fault::Status(500)},
        {"a closed port", Call::Auth, {}, {}, {}},
        {"slower than the time-out", Call::List, "PROPFIND", "/dav/pdf/", Fault::Delay(5000)},
        {"a download slower than the time-out", Call::Download, "GET", "/dav/pdf/report.pdf", Fault::Delay(5000)},
        {"malformed XML", Call::List, "PROPFIND", "/dav/pdf/", Fault::Of(FaultKind::MalformedXml)},
        {"an oversized multistatus", Call::List, "PROPFIND", "/dav/pdf/", Fault::Of(FaultKind::OversizedXml)},
        {"an oversized preview", Call::Preview, {}, {}, {}},
        {"a redirect to a second server", Call::List, "PROPFIND", "/dav/pdf/", {}},
        {"a download redirected to a second server", Call::Download, "GET", "/dav/pdf/report.pdf", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World w;
        WebDavServer second;
        ASSERT_TRUE(second.Start());
        w.server.PutFile(QStringLiteral("pdf/report.pdf"), kReport);
        // 1500 pixels wide, which the client must turn down as too large. The oversized preview
        // row depends on this picture.
        w.server.PutFile(QStringLiteral("pdf/.previews/report.pdf.png"), Png(1500, 20));
        ASSERT_TRUE(w.SignIn());
        const QString id = w.IdOf(QStringLiteral("report.pdf"));
        // The redirect rows are recognised by their name, so renaming one without the word
        // "redirect" would quietly inject an empty fault instead.
        if (QByteArray(row.name).contains("redirect")) {
            // Takes the trailing /dav/ off the base URL, which leaves scheme, host and port for
            // the redirect.
            const QString origin = second.BaseUrl().chopped(QStringLiteral("/dav/").size());
            w.server.Inject(row.method, row.path, Fault::RedirectTo(origin));
        } else if (!row.method.isEmpty()) {
            w.server.Inject(row.method, row.path, row.fault);
        }
        // Lowered after the set-up; the replies delayed by 5 seconds are far beyond these 400 ms.
        Core::TransportPolicy::SetTransferTimeout(std::chrono::milliseconds(400));
        RequestResult result = RequestResult::Success;
        switch (row.call) {
        case Call::Auth: {
            // A separate client, since the one in the World is already signed in and would not
            // show whether this sign-in failed.
            auto closed = w.Make(LoopbackHttpsServer::ClosedPortUrl() + "/dav/");
            result = Harness::Auth(*closed, w.server.Token());
            EXPECT_FALSE(closed->loggedIn());
            break;
        }
        case Call::List:
            result = Harness::List(*w.protocol);
            break;
        case Call::Download:
            result = Harness::Download(*w.protocol, id, w.folder.filePath("d/report.pdf"));
            EXPECT_EQ(w.LocalEntries("d"), QStringList());
            break;
        case Call::Preview:
            result = Harness::Preview(*w.protocol, id, 100, 100);
            break;
        }
        EXPECT_EQ(result, RequestResult::Error);
        // Whether or not the client follows the redirect, its token must not reach the other
        // server. With no request there the loop has nothing to check.
        for (const auto& request : second.Requests()) {
            EXPECT_FALSE(request.hasHeader("Authorization")) << request.target.data();
        }
        EXPECT_TRUE(w.rendered.isEmpty());
    }
}

// A server that sends more than it listed, never stops, or trickles its bytes cannot hold a
// request open or fill the disk: the request ends in Error having read little, and leaves nothing.
// A large listed size gives a trickle no more time.
TEST_F(CloudProtocolTest, EndlessOversizedAndTricklingRepliesEndInError) {
    enum class Call { List, Download };
    const struct {
        const char* name;
        Call call;
        QByteArray method;
        Fault fault;
        qint64 listedSize = 0;  // downloads: 0 as the listing gave it
    } rows[] = {
        {"an endless checksum read", Call::List, "GET", Fault::Of(FaultKind::Endless)},
        {"a checksum read longer than listed", Call::List, "GET", Fault::Of(FaultKind::Oversized)},
        {"a trickled checksum read", Call::List, "GET", Fault::Trickle(100)},
        {"a trickled listing", Call::List, "PROPFIND", Fault::Trickle(100)},
        {"an endless download", Call::Download, "GET", Fault::Of(FaultKind::Endless)},
        {"a download longer than listed", Call::Download, "GET", Fault::Of(FaultKind::Oversized)},
        {"a trickled download", Call::Download, "GET", Fault::Trickle(100)},
        {"a trickled download listed at 1 GiB", Call::Download, "GET", Fault::Trickle(100), 1LL << 30},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        World w;
        w.server.PutFile(QStringLiteral("pdf/report.pdf"), kReport);
        ASSERT_TRUE(w.SignIn());
        QString id;
        // The list rows must not list beforehand: the client would then know the MD5 already and
        // would not send the checksum GET that the fault is waiting for.
        if (row.call == Call::Download) {
            id = w.IdOf(QStringLiteral("report.pdf"));
        }
        // A listing is a PROPFIND on the collection, while checksum reads and downloads are both a
        // GET on the document.
        const QByteArray path = row.method == "PROPFIND" ? "/dav/pdf/" : "/dav/pdf/report.pdf";
        w.server.Inject(row.method, path, row.fault);
        // Each trickled byte comes well inside the inactivity time-out.
        Core::TransportPolicy::SetTransferTimeout(std::chrono::milliseconds(400));
        if (row.call == Call::List) {
            EXPECT_EQ(Harness::List(*w.protocol), RequestResult::Error);
        } else {
            // The row's listed size is passed on, so the 1 GiB row can show that a large claimed
            // size does not buy a trickling server more time.
            EXPECT_EQ(Harness::Run([&](const Harness::TrackerPtr& t) {
                          return Harness::StartDownload(*w.protocol, id, w.folder.filePath("d/report.pdf"), t,
                                                        row.listedSize);
                      }),
                      RequestResult::Error);
            EXPECT_EQ(w.LocalEntries("d"), QStringList());
        }
        // Limits what the server managed to send to 8 MiB. A client that went on reading an
        // endless body would go past it.
        EXPECT_LT(w.server.StreamedBytes(), 8 * 1024 * 1024);
        // Restored inside the loop, so the sign-in and listing of the next row run with the normal
        // time-out.
        Core::TransportPolicy::SetTransferTimeout(Core::TransportPolicy::kDefaultTransferTimeout);
    }
}

TEST_F(CloudProtocolTest, CertificatesAreChecked) {
    {
        World trusted;
        // Makes sure that the connection really uses TLS; over plain http the rest of this test
        // would prove nothing.
        ASSERT_TRUE(trusted.server.BaseUrl().startsWith("https://"));
        ASSERT_TRUE(trusted.SignIn());
        EXPECT_EQ(Harness::List(*trusted.protocol), RequestResult::Success);
    }
    // The same set-up with a certificate that the client has no reason to trust.
    World untrusted(TestCertificates::UntrustedLeaf());
    EXPECT_EQ(Harness::Auth(*untrusted.protocol, untrusted.server.Token()), RequestResult::Error);
    // The connection must fail during the handshake, before a request and the token in it are
    // sent.
    EXPECT_TRUE(untrusted.server.Requests().empty());
}

}  // namespace
