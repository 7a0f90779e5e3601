// The pages clipboard and the page-object clipboard.
#include "Harness.h"

#include <Foliandra/BusinessLogic/HighlightPageObject.h>
#include <Foliandra/BusinessLogic/ImagePageObject.h>
#include <Foliandra/BusinessLogic/TextPageObject.h>
#include <Foliandra/Model/ClipboardWrapper.h>
#include <Foliandra/Model/PagesClipboard.h>
#include <FontsProvider/SystemFonts.h>
#include <Pagiron/IDocumentView.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>

#include <QClipboard>
#include <QDataStream>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Zarvel::PDF::Testing {
namespace {

namespace F = Zarvel::Test::Fixtures;

// Tells pages apart by their width: the source pages are 300, 310 and 320 wide, and those of the
// target are all 400.
TEST(PagesClipboard, CopiedPagesOutliveTheirDocumentAndPasteAnyNumberOfTimes) {
    Zarvel::Test::TempDir dir;
    auto registry = MakeRegistry();
    const std::string a = dir.filePathUtf8("a.pdf");
    ASSERT_TRUE(F::WriteNumberCodedPdf(a, {{300, 400, 0}, {310, 400, 0}, {320, 400, 0}}));
    const std::string b = dir.filePathUtf8("b.pdf");
    ASSERT_TRUE(F::WriteNumberCodedPdf(b, {{400, 400, 0}, {400, 400, 0}, {400, 400, 0}, {400, 400, 0}, {400, 400, 0}}));
    const long long first = registry->Open(ioPath(a)).first;

    PagesClipboard clipboard(registry);
    QSignalSpy emptyChanged(&clipboard, &PagesClipboard::EmptyChanged);
    // A negative id means that the clipboard holds no pages.
    EXPECT_LT(clipboard.GetDocumentId(), 0);
    clipboard.SetPages(first, {1, 0});
    const long long firstHidden = clipboard.GetDocumentId();
    // Forgets the calls made so far, so the Close counted below can only come from replacing the
    // clipboard's content.
    registry->ClearCalls();
    clipboard.SetPages(first, {2, 0});
    // The clipboard keeps its pages in a hidden document of its own. New content must close the
    // former one, exactly once, or it would stay open in the registry.
    EXPECT_EQ(registry->Count("Close " + std::to_string(firstHidden)), 1);
    // Counts the signals of both SetPages calls together, as the spy was made before the first.
    EXPECT_EQ(emptyChanged.count(), 4);
    // The source is closed before anything is pasted, so the pages below must come from the hidden
    // document.
    registry->Close(first);

    auto target = OpenModel(registry, b);
    // Position 5 is the end of the five-page target and 7 is the end after the first two pasted
    // pages, which gives 5 + 2 + 2 = 9 in all.
    target->ImportDocumentPages(static_cast<uint64_t>(clipboard.GetDocumentId()), 5);
    target->ImportDocumentPages(static_cast<uint64_t>(clipboard.GetDocumentId()), 7);
    ASSERT_EQ(target->rowCount(), 9);
    // The pages were copied as {2, 0}, so 320 comes before 300: the order of the selection is
    // kept, not that of the document.
    EXPECT_EQ(target->GetPageSize(5).width(), 320);
    EXPECT_EQ(target->GetPageSize(6).width(), 300);
    EXPECT_EQ(target->GetPageSize(7).width(), 320);
    EXPECT_EQ(target->GetPageSize(8).width(), 300);
}

// The statement runs in a fresh process (the threadsafe death-test style re-runs the program), so
// the wrapper is made only after the record is on the clipboard.
TEST(ClipboardWrapperStart, ARecordFromAnEarlierRunPastesWithTheIdentity) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process reports through its exit code: 0 when the record is recognised, rebuilt
    // and placed with the identity matrix, otherwise 1. No object was copied in that process, so
    // there is no earlier placement to reuse.
    EXPECT_EXIT(
        {
            auto* record = new QMimeData;
            record->setData(ClipboardWrapper::TextObjectMimeType,
                            ClipboardWrapper::WriteRecord({"Liberation Sans", "Regular", 10, Qt::black, "r"}));
            QGuiApplication::clipboard()->setMimeData(record);
            auto& wrapper = ClipboardWrapper::Instance();
            wrapper.SetFontProvider(Fonts::LazySystemFontProviderFactory().CreateFontProvider());
            const bool classified = wrapper.GetContentType() == static_cast<int>(ClipboardContentType::TextObject);
            std::unique_ptr<PageObject> pasted(wrapper.GetPageObject());
            std::exit(classified && pasted && pasted->MapByPageMatrix().isIdentity() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The wrapper is one instance for the whole process, so what it remembers can carry over between
// tests. SetUp gives it a font provider and empties the clipboard, but does not make a new
// wrapper.
class ClipboardWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        wrapper.SetFontProvider(Fonts::LazySystemFontProviderFactory().CreateFontProvider());
        QGuiApplication::clipboard()->clear();
    }
    // QClipboard takes ownership of the data, so callers pass a fresh heap object and must not
    // delete it or put it there twice.
    void PutForeign(QMimeData* data) { QGuiApplication::clipboard()->setMimeData(data); }
    int Type() const { return wrapper.GetContentType(); }
    static int Of(ClipboardContentType type) { return static_cast<int>(type); }

    ClipboardWrapper& wrapper = ClipboardWrapper::Instance();
};

// Compares with literal bytes as well as reading back. If writer and reader changed together, a
// round trip would still pass while records written earlier became unreadable.
TEST_F(ClipboardWrapperTest, TheTextRecordHasTheStreamLayout) {
    TextObjectRecord record{"Arial", "Bold", 12.0, QColor(255, 0, 0), "Hi"};
    const QByteArray bytes = ClipboardWrapper::WriteRecord(record);
    const QByteArray expected = QByteArray::fromHex(
        "0000000A0041007200690061006C"
        "000000080042006F006C0064"
        "4028000000000000"
        "01FFFFFFFF000000000000"
        "0000000400480069");
    // QDataStream writes a string as a 4 byte length and 2 bytes per character, so the total is 14
    // for "Arial", 12 for "Bold", 8 for the double, 11 for the colour and 8 for "Hi".
    EXPECT_EQ(bytes.size(), 53);
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    const auto read = ClipboardWrapper::ReadRecord(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->family, "Arial");
    EXPECT_EQ(read->color, QColor(255, 0, 0));
    EXPECT_EQ(read->text, "Hi");
}

TEST_F(ClipboardWrapperTest, CopyingATextObjectPutsItsRecordOnTheClipboard) {
    auto fonts = Fonts::LazySystemFontProviderFactory().CreateFontProvider();
    TextPageObject text(fonts, QMatrix(1, 0, 0, 1, 30, 40), "Liberation Sans", "Bold", 12, Qt::red, "", nullptr);
    wrapper.SetPageObject(&text);
    EXPECT_EQ(Type(), Of(ClipboardContentType::TextObject));  // the copy's own notification is ignored
    const QByteArray data = QGuiApplication::clipboard()->mimeData()->data(ClipboardWrapper::TextObjectMimeType);
    const auto record = ClipboardWrapper::ReadRecord(data);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->family, "Liberation Sans");
    EXPECT_EQ(record->style, "Bold");
    EXPECT_EQ(record->size, 12);
    // No plain text may be offered beside the record, because content with both formats is
    // classified as Text and not as a text object.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{ClipboardWrapper::TextObjectMimeType});

    // GetPageObject hands over a new object that the caller owns, hence the unique_ptr.
    std::unique_ptr<PageObject> pasted(wrapper.GetPageObject());
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->GetType(), PageObject::Text);
    // The record has no field for a matrix, so the placement must come from what the wrapper kept
    // of the copied object.
    EXPECT_EQ(pasted->MapByPageMatrix(), QMatrix(1, 0, 0, 1, 30, 40));
}

TEST_F(ClipboardWrapperTest, ForeignContentIsClassified) {
    const QByteArray record = ClipboardWrapper::WriteRecord({"Arial", "Regular", 10, Qt::black, "x"});
    struct Row {
        const char* what;
        // A function and not a ready object, because each QMimeData passes to the clipboard when
        // its row runs.
        std::function<QMimeData*()> make;
        ClipboardContentType expected;
    };
    const Row rows[] = {
        {"image", [] { auto* d = new QMimeData; d->setImageData(QImage(4, 4, QImage::Format_RGB32)); return d; },
         ClipboardContentType::Image},
        {"text", [] { auto* d = new QMimeData; d->setText("plain"); return d; }, ClipboardContentType::Text},
        {"own format", [&] { auto* d = new QMimeData; d->setData(ClipboardWrapper::TextObjectMimeType, record); return d; },
         ClipboardContentType::TextObject},
        {"text and own format",
         [&] {
             // Plain text wins over the own format when both are there, so the expected type is
             // Text although the record is valid.
             auto* d = new QMimeData;
             d->setText("plain");
             d->setData(ClipboardWrapper::TextObjectMimeType, record);
             return d;
         },
         ClipboardContentType::Text},
        {"other data", [] { auto* d = new QMimeData; d->setData("application/x-other", "1"); return d; },
         ClipboardContentType::Empty},
    };
    // Nothing is cleared between rows: each write replaces the one before, and the type must
    // follow at once.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PutForeign(row.make());
        EXPECT_EQ(Type(), Of(row.expected));
    }
}

TEST_F(ClipboardWrapperTest, ImageObjectsPasteBackAndForeignWritesReplaceThem) {
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    ImagePageObject copied(nullptr, image, QMatrix(60, 0, 0, 40, 7, 8));
    wrapper.SetPageObject(&copied);
    EXPECT_EQ(Type(), Of(ClipboardContentType::ImageObject));
    std::unique_ptr<PageObject> pasted(wrapper.GetPageObject());
    auto* pastedImage = dynamic_cast<ImagePageObject*>(pasted.get());
    ASSERT_NE(pastedImage, nullptr);
    EXPECT_EQ(pastedImage->GetImage(), image);
    EXPECT_EQ(pastedImage->MapByPageMatrix(), QMatrix(60, 0, 0, 40, 7, 8));

    auto* foreignImage = new QMimeData;
    foreignImage->setImageData(QImage(3, 3, QImage::Format_RGB32));
    PutForeign(foreignImage);
    EXPECT_EQ(Type(), Of(ClipboardContentType::Image));
    // A bare image from elsewhere is classified, but it yields no page object.
    EXPECT_EQ(wrapper.GetPageObject(), nullptr);

    // Copies the object again, so that the foreign text has something to replace and its matrix is
    // the last one remembered for the record below.
    wrapper.SetPageObject(&copied);
    QGuiApplication::clipboard()->setText("foreign");
    EXPECT_EQ(Type(), Of(ClipboardContentType::Text));

    // A record written by another program is rebuilt with the last copied object's placement.
    auto* record = new QMimeData;
    record->setData(ClipboardWrapper::TextObjectMimeType,
                    ClipboardWrapper::WriteRecord({"Liberation Sans", "Regular", 10, Qt::black, "r"}));
    PutForeign(record);
    std::unique_ptr<PageObject> rebuilt(wrapper.GetPageObject());
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->MapByPageMatrix(), QMatrix(60, 0, 0, 40, 7, 8));

    // A highlight cannot be copied this way. The call must leave the clipboard alone, so the type
    // is still that of the record put there before.
    HighlightPageObject highlight({QRectF(0, 0, 5, 5)}, Qt::yellow, QMatrix());
    wrapper.SetPageObject(&highlight);
    EXPECT_EQ(Type(), Of(ClipboardContentType::TextObject));
}

TEST_F(ClipboardWrapperTest, ImplausibleRecordsAreRefused) {
    const TextObjectRecord good{"Arial", "Regular", 12, Qt::black, "text"};
    const QByteArray bytes = ClipboardWrapper::WriteRecord(good);
    // Starts from the accepted record and changes one field, so each row built with it can be
    // refused for that field alone.
    auto with = [&](auto change) {
        TextObjectRecord record = good;
        change(record);
        return ClipboardWrapper::WriteRecord(record);
    };
    struct Row {
        const char* what;
        QByteArray data;
    };
    // The 14 bytes of the second row are exactly the family: 4 for the length and 2 for each of
    // the 5 letters. NaN needs its own row because every ordered comparison with it is false, so a
    // test for "too small or too large" alone would let it through.
    const Row rows[] = {
        {"truncated", bytes.left(bytes.size() - 3)},
        {"only the family", bytes.left(14)},
        {"empty", QByteArray()},
        {"NaN size", with([](auto& r) { r.size = std::numeric_limits<double>::quiet_NaN(); })},
        {"zero size", with([](auto& r) { r.size = 0; })},
        {"huge size", with([](auto& r) { r.size = 5000; })},
        {"long family", with([](auto& r) { r.family = QString(300, 'f'); })},
        {"invalid colour", with([](auto& r) { r.color = QColor(); })},
    };
    Zarvel::Test::TempDir dir;
    auto registry = MakeRegistry();
    ASSERT_TRUE(F::WriteNumberedPdf(dir.filePathUtf8("n.pdf"), 1));
    auto model = OpenModel(registry, dir.filePathUtf8("n.pdf"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each record is tried at three levels: the reader gives nothing, the wrapper makes no
        // object, and the model's paste returns -1.
        EXPECT_FALSE(ClipboardWrapper::ReadRecord(row.data));
        auto* data = new QMimeData;
        data->setData(ClipboardWrapper::TextObjectMimeType, row.data);
        PutForeign(data);
        EXPECT_EQ(wrapper.GetPageObject(), nullptr);
        EXPECT_EQ(model->pasteObjectFromClipboard(0, 10, 10, false), -1);
    }
    // Checked once after the loop, so it covers every row: a refused paste must not mark the
    // document as changed.
    EXPECT_FALSE(model->HasChanges());
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
