#include "ProtocolHarness.h"

#include <Docfila/Md5HashCalculator.h>
#include <Foundation/TransportPolicy.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>
#include <TestSupport/WebDavServer.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <unistd.h>

using namespace Zarvel;
using namespace Zarvel::Test;
using Social::RequestResult;
using Protocol = Social::ZarvelCloudProtocol;
using Fault = WebDavServer::Fault;
using FaultKind = WebDavServer::FaultKind;

namespace {

const QByteArray kReport = "%PDF-1.4 report, first version\n%%EOF\n";

// A server with the app collection, a signed-in client and a local folder.
struct World : ProtocolHarness {
    explicit World(const ServerIdentity& identity = TestCertificates::Leaf()) : server(identity) {
        EXPECT_TRUE(server.Start());
        server.MakeFolder(QStringLiteral("pdf"));
        protocol = Make();
    }

    std::unique_ptr<Protocol> Make(const QString& base = {}) {
        const Social::OAuth2::AuthInfo info{QStringLiteral("UNUSED"), QStringLiteral("UNUSED"), QStringLiteral("UNUSED"),
                                            QStringLiteral("UNUSED"), {}, {}};
        auto made = std::make_unique<Protocol>(info, (base.isEmpty() ? server.BaseUrl() : base).toStdString());
        made->SetPreviewRenderer([this](const QString& path, const QSize& box) {
            rendered.append(path);
            QImage image(box.width() * 3 / 4, box.height(), QImage::Format_RGB32);
            image.fill(Qt::darkRed);
            return image;
        });
        return made;
    }

    bool SignIn() {
        const bool ok = Auth(*protocol, server.Token()) == RequestResult::Success && protocol->loggedIn();
        server.ClearRequests();
        return ok;
    }

    QString Local(const QString& name, const QByteArray& bytes) { return folder.writeFile(name, bytes); }

    // The id of the listed document `name`.
    QString IdOf(const QString& name) {
        QList<FileInfo> files;
        EXPECT_EQ(List(*protocol, &files), RequestResult::Success);
        server.ClearRequests();
        for (const FileInfo& file : files) {
            if (file.name == name) {
                return file.id;
            }
        }
        ADD_FAILURE() << "not listed: " << name.toStdString();
        return {};
    }

    // "METHOD path [D<depth>] [If-Match] [If-None-Match]" of every request since the last clear;
    // each must carry the bearer token.
    std::vector<std::string> Arrived() const {
        std::vector<std::string> arrived;
        for (const auto& request : server.Requests()) {
            EXPECT_EQ(request.header("Authorization"), "Bearer " + sentToken.toUtf8()) << request.target.data();
            std::string line = (request.method + " " + QByteArray::fromPercentEncoding(request.path())).toStdString();
            if (request.hasHeader("Depth")) {
                line += " D" + request.header("Depth").toStdString();
            }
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
        return QDir(folder.filePath(sub)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    WebDavServer server;
    QString sentToken = QString::fromLatin1(WebDavServer::kToken);
    QString reportId;
    TempDir folder;
    std::unique_ptr<Protocol> protocol;
    QStringList rendered;
};

class CloudProtocolTest : public ::testing::Test {
protected:
    void TearDown() override {
        Core::TransportPolicy::SetTransferTimeout(Core::TransportPolicy::kDefaultTransferTimeout);
    }

    TrustInThisProcess trust_;
};

using Harness = ProtocolHarness;

// Each call against a fresh server: what arrived and how it completed.
TEST_F(CloudProtocolTest, EachCallSendsItsRequestsAndCompletes) {
    struct Row {
        const char* name;
        std::function<void(World&)> prepare;
        std::function<RequestResult(World&)> call;
        std::vector<std::string> arrived;
        RequestResult result;
    };
    const QString report = QStringLiteral("pdf/report.pdf");
    auto withReport = [report](World& w) {
        w.server.PutFile(report, kReport);
        EXPECT_TRUE(w.SignIn());
    };
    auto listed = [report](World& w) {
        w.server.PutFile(report, kReport);
        EXPECT_TRUE(w.SignIn());
        w.reportId = w.IdOf(QStringLiteral("report.pdf"));
    };
    const std::vector<Row> rows = {
        {"auth with the app collection", [](World&) {},
         [](World& w) { return Harness::Auth(*w.protocol, w.server.Token()); },
         {"PROPFIND /dav/pdf/ D0"}, RequestResult::Success},
        {"auth makes a missing app collection", [](World& w) { w.server.Remove(QStringLiteral("pdf")); },
         [](World& w) { return Harness::Auth(*w.protocol, w.server.Token()); },
         {"PROPFIND /dav/pdf/ D0", "MKCOL /dav/pdf/"}, RequestResult::Success},
        {"auth with a token the server refuses", [](World& w) { w.sentToken = QStringLiteral("wrong"); },
         [](World& w) {
             const RequestResult result = Harness::Auth(*w.protocol, w.sentToken);
             EXPECT_FALSE(w.protocol->loggedIn());
             return result;
         },
         {"PROPFIND /dav/pdf/ D0"}, RequestResult::Error},
        {"list hashes a member without an MD5", withReport, [](World& w) { return Harness::List(*w.protocol); },
         {"PROPFIND /dav/pdf/ D1", "GET /dav/pdf/report.pdf", "PROPPATCH /dav/pdf/report.pdf"},
         RequestResult::Success},
        {"download of a listed document", listed,
         [](World& w) {
             return Harness::Download(*w.protocol, w.reportId, w.folder.filePath("r.pdf"));
         },
         {"GET /dav/pdf/report.pdf"}, RequestResult::Success},
        {"download of an id from an earlier run looks it up", withReport,
         [](World& w) {
             w.server.Options().resourceId = false;
             return Harness::Download(*w.protocol, QStringLiteral("path:report.pdf"), w.folder.filePath("r.pdf"));
         },
         {"PROPFIND /dav/pdf/ D1", "GET /dav/pdf/report.pdf"}, RequestResult::Success},
        {"download of an id found nowhere", withReport,
         [](World& w) {
             return Harness::Download(*w.protocol, QStringLiteral("path:gone.pdf"), w.folder.filePath("r.pdf"));
         },
         {"PROPFIND /dav/pdf/ D1"}, RequestResult::Error},
        {"upload of a new document", [](World& w) { EXPECT_TRUE(w.SignIn()); },
         [](World& w) { return Harness::Upload(*w.protocol, w.Local("report.pdf", kReport)); },
         {"PROPFIND /dav/pdf/report.pdf D0", "PUT /dav/pdf/report.pdf If-None-Match:*",
          "PROPFIND /dav/pdf/report.pdf D0", "PROPPATCH /dav/pdf/report.pdf", "PUT /dav/pdf/.previews/report.pdf.png",
          "MKCOL /dav/pdf/.previews/", "PUT /dav/pdf/.previews/report.pdf.png"},
         RequestResult::Success},
        {"upload replacing a listed document", listed,
         [](World& w) {
             w.server.MakeFolder(QStringLiteral("pdf/.previews"));
             return Harness::Upload(*w.protocol, w.Local("report.pdf", "%PDF-1.4 second\n"), w.reportId);
         },
         {"PROPFIND /dav/pdf/report.pdf D0", "PUT /dav/pdf/report.pdf If-Match", "PROPFIND /dav/pdf/report.pdf D0",
          "PROPPATCH /dav/pdf/report.pdf", "PUT /dav/pdf/.previews/report.pdf.png"},
         RequestResult::Success},
        {"delete", listed, [](World& w) { return Harness::Delete(*w.protocol, w.reportId); },
         {"DELETE /dav/pdf/report.pdf", "DELETE /dav/pdf/.previews/report.pdf.png"}, RequestResult::Success},
        {"delete of a document already gone", listed,
         [](World& w) {
             w.server.Inject("DELETE", "/dav/pdf/report.pdf", Fault::Status(404));
             return Harness::Delete(*w.protocol, w.reportId);
         },
         {"DELETE /dav/pdf/report.pdf", "DELETE /dav/pdf/.previews/report.pdf.png"}, RequestResult::Success},
        {"delete refused", listed,
         [](World& w) {
             w.server.Inject("DELETE", "/dav/pdf/report.pdf", Fault::Status(403));
             return Harness::Delete(*w.protocol, w.reportId);
         },
         {"DELETE /dav/pdf/report.pdf"}, RequestResult::Error},
        {"quota", [](World& w) { EXPECT_TRUE(w.SignIn()); },
         [](World& w) {
             ProtocolHarness::Quota quota;
             return Harness::UserQuota(*w.protocol, &quota);
         },
         {"PROPFIND /dav/pdf/ D0"}, RequestResult::Success},
        {"preview stored on the server", listed,
         [](World& w) {
             QImage image(100, 140, QImage::Format_RGB32);
             image.fill(Qt::blue);
             QByteArray png;
             QBuffer buffer(&png);
             buffer.open(QIODevice::WriteOnly);
             image.save(&buffer, "PNG");
             w.server.PutFile(QStringLiteral("pdf/.previews/report.pdf.png"), png);
             return Harness::Preview(*w.protocol, w.reportId, 50, 50);
         },
         {"GET /dav/pdf/.previews/report.pdf.png"}, RequestResult::Success},
        {"user name has no counterpart", [](World& w) { EXPECT_TRUE(w.SignIn()); },
         [](World& w) {
             return Harness::Run([&](const Harness::TrackerPtr& t) {
                 return w.protocol->userName([t](qint64, RequestResult r, QString) { t->Done(r); });
             });
         },
         {}, RequestResult::Error},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World w;
        row.prepare(w);
        w.server.ClearRequests();
        EXPECT_EQ(row.call(w), row.result);
        EXPECT_EQ(w.Arrived(), row.arrived);
    }
}

}  // namespace
