/*
 * Tests which files the conversion controller admits, and what it keeps from that check for the
 * conversion that follows. CheckFile answers 0 for an admitted file, 2 for unusable content and 3
 * when the password prompt is cancelled. The fixture tests use scripted converters and a registry
 * that records its calls, so they can tell whether a check touched the engine at all. The last
 * test checks, converts and merges three files through real components on the event loop, then
 * opens the result. CheckFile comes before ConvertFiles there, because the check is where the
 * password is asked for.
 */
#include "ConvertControllerFixture.h"

#include <Diskwell/FSOnIOTypes.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <TestSupport/PdfFixtures.h>

#include <random>

namespace Zarvel::PDF::Convertation::Testing {
namespace {

namespace Fx = Zarvel::Test::Fixtures;

class CheckFileTest : public ControllerTest {
protected:
    // A writer that fails is recorded as a test failure, but the URL is returned all the same, so
    // the test goes on to its later expectations.
    QUrl Pdf(const QString& name, const std::function<bool(const std::string&)>& write) {
        const QString path = dir.filePath("in/" + name);
        QDir().mkpath(dir.filePath("in"));
        EXPECT_TRUE(write(path.toStdString()));
        return QUrl::fromLocalFile(path);
    }
    // Every document opened was closed again.
    void ExpectAllClosed() {
        int opened = 0;
        for (const std::string& call : registry->Calls()) {
            // With a start position of 0, rfind can match only at the beginning, which makes this
            // a prefix test.
            if (call.rfind("Open ", 0) == 0)
                ++opened;
        }
        EXPECT_LE(registry->Count("Close"), opened);
        EXPECT_GE(registry->Count("Close"), 1);
    }
};

TEST_F(CheckFileTest, AdmitsFilesAndRecordsWhatTheirConversionNeeds) {
    // Not a PDF: accepted unopened.
    EXPECT_EQ(controller->CheckFile(Input("scan.PNG")), 0);
    EXPECT_TRUE(registry->Calls().empty());

    const QUrl upper = Pdf("report.PDF", [](const std::string& p) { return Fx::WriteNumberedPdf(p, 1); });
    EXPECT_EQ(controller->CheckFile(upper), 0);
    EXPECT_EQ(registry->Count("Open"), 1);

    // The header alone does not make a PDF. The file is refused as unusable, and the user is not
    // asked for a password to it.
    const QUrl broken = QUrl::fromLocalFile(dir.writeFile("in/broken.pdf", "%PDF-1.4 nothing"));
    EXPECT_EQ(controller->CheckFile(broken), 2);
    EXPECT_TRUE(interactions->prompts.isEmpty());

    const QUrl locked = Pdf("locked.pdf", [](const std::string& p) {
        return Fx::WriteEncryptedPdf(p, 2, "right", "owner", Fx::kAllPermissions);
    });
    EXPECT_EQ(controller->CheckFile(locked), 3) << "no answer cancels";
    interactions->answers = {"wrong", "still wrong", "right"};
    // The cancelled check above already recorded one prompt, which would make four in the
    // comparison below.
    interactions->prompts.clear();
    EXPECT_EQ(controller->CheckFile(locked), 0);
    EXPECT_EQ(interactions->prompts, (QStringList{"locked.pdf", "locked.pdf", "locked.pdf"}));

    // The user password is empty and only printing is permitted. No scripted answers are left at
    // this point, so a password prompt would give 3 instead of 0.
    const QUrl restricted = Pdf("restricted.pdf", [](const std::string& p) {
        return Fx::WriteEncryptedPdf(p, 1, "", "owner", Fx::Print);
    });
    EXPECT_EQ(controller->CheckFile(restricted), 0);
    ExpectAllClosed();

    // Where pages are read, both convert from a decrypted copy under their own name, and no
    // password travels in.
    Convert({locked, restricted, upper}, "Word", Out());
    ASSERT_EQ(remote->tasks.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        const auto& task = remote->tasks[i];
        // Tasks come in the order of the request: 0 is the locked file, 1 the restricted one. The
        // path must differ from the user's file while the file name stays the same, as saved names
        // are built from it.
        EXPECT_NE(task.source, (i == 0 ? locked : restricted).toLocalFile());
        EXPECT_EQ(QFileInfo(task.source).fileName(), (i == 0 ? locked : restricted).fileName());
        EXPECT_EQ(task.options.count("password"), 0u);
        const auto copy = registry->Open(ioPath(task.source.toStdString()));
        EXPECT_GE(copy.first, 0) << "the copy opens without a password";
        registry->Close(copy.first);
    }
    // The unprotected PDF needs no copy, so the converter gets the user's own file.
    EXPECT_EQ(remote->tasks[2].source, upper.toLocalFile());
}

TEST_F(CheckFileTest, ContentThatIsNotOfItsTypeIsNotAdmitted) {
    // The fixed seed gives the same bytes on every run, so a refusal cannot depend on chance.
    std::mt19937 random(48);
    QByteArray noise(3000, '\0');
    for (char& byte : noise)
        byte = char(random() & 0xFF);
    const QByteArray zip = QByteArray::fromStdString(Fx::ShapedLike("whole.docx"));
    // The same noise is refused under names whose type has a recognisable structure and admitted
    // as text or HTML. An empty file is refused even as text. The cut document differs from the
    // whole one only in its last ten bytes, so a good beginning is not enough.
    const struct {
        const char* name;
        QByteArray bytes;
        int expected;
    } cases[] = {
        {"random.docx", noise, 2}, {"random.xlsx", noise, 2}, {"random.pptx", noise, 2},
        {"random.odt", noise, 2},  {"random.epub", noise, 2}, {"random.djvu", noise, 2},
        {"random.png", noise, 2},  {"random.jpg", noise, 2},  {"random.tiff", noise, 2},
        {"random.doc", noise, 2},  {"cut.docx", zip.left(zip.size() - 10), 2},
        {"empty.odt", {}, 2},      {"empty.txt", {}, 2},      {"whole.docx", zip, 0},
        {"notes.txt", noise, 0},   {"page.html", noise, 0},
    };
    for (const auto& c : cases) {
        const QUrl file = QUrl::fromLocalFile(dir.writeFile(QString("in/") + c.name, c.bytes));
        EXPECT_EQ(controller->CheckFile(file), c.expected) << c.name;
    }
    EXPECT_TRUE(registry->Calls().empty()) << "only PDFs are opened to check them";
}

// The real converters, merger and engine: an image, a protected PDF and a text file merged to
// one PDF, with nothing private left behind.
TEST(ConvertChainTest, MergesRealConversionsToOnePdf) {
    Zarvel::Test::TempDir dir;
    // A temporary folder of this test's own, so other tests' folders do not count.
    const QByteArray previousTemp = qgetenv("TMPDIR");
    const QString temp = dir.makeDir("tmp");
    qputenv("TMPDIR", temp.toUtf8());
    const auto privateFolders = [&temp] {
        return QDir(temp).entryList({"PDFConverter*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    const QStringList before = privateFolders();
    ASSERT_TRUE(Fx::WritePng(dir.filePathUtf8("a.png"), 200, 100));
    ASSERT_TRUE(Fx::WriteEncryptedPdf(dir.filePathUtf8("b.pdf"), 2, "pw", "owner", Fx::kAllPermissions));
    dir.writeFile("c.txt", "Some text\n");
    const QString out = dir.makeDir("out");
    auto registry = std::make_shared<Core::DocumentRegistry>(nullptr);
    auto interactions = std::make_shared<ScriptedInteractions>();
    // One answer is enough for one protected file: the check uses it up, and the conversion has to
    // manage without another prompt.
    interactions->answers = {"pw"};
    {
        // The enclosing block destroys the controller before the private folders are listed again,
        // so whatever it removes at the end of its life is gone by then.
        ConverterController controller(registry,
                                       std::make_shared<ConvertationStatisticsController>(Tracking::ApplicationTrackerPtr()));
        controller.SetInteractions(interactions);
        const QList<QUrl> files = {QUrl::fromLocalFile(dir.filePath("a.png")), QUrl::fromLocalFile(dir.filePath("b.pdf")),
                                   QUrl::fromLocalFile(dir.filePath("c.txt"))};
        for (const QUrl& file : files)
            ASSERT_EQ(controller.CheckFile(file), 0);
        QSignalSpy merged(&controller, &ConverterController::MergeFinished);
        QSignalSpy failures(&controller, &ConverterController::FailedToMergeFiles);
        controller.ConvertFiles(files, "PDF", QUrl::fromLocalFile(out), true);
        // ConvertFiles only queues the request, so the merge cannot finish before this wait starts
        // to run the event loop.
        ASSERT_TRUE(merged.wait(60000)) << failures.count();
        const QString result = merged[0][0].toUrl().toLocalFile();
        EXPECT_EQ(result, out + "/a.png.pdf");
        const auto opened = registry->Open(ioPath(result.toStdString()));
        ASSERT_GE(opened.first, 0);
        const auto view = registry->GetView(opened.first);
        // One page from the image, two from the protected PDF and one from the text.
        ASSERT_EQ(view->GetPageCount(), 4);
        const auto first = view->GetPage(0)->GeneratePageInfo();
        // The image is 200 by 100, so a first page about twice as wide as high shows that the
        // request's order was kept.
        EXPECT_NEAR(first.width / first.height, 2.0, 0.02) << "the image comes first";
        registry->Close(opened.first);
        EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"a.png.pdf"});
    }
    EXPECT_EQ(privateFolders(), before);
    qputenv("TMPDIR", previousTemp);
}

}  // namespace
}  // namespace Zarvel::PDF::Convertation::Testing
