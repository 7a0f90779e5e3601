/*
 * Drives the page operations of a document controller on small generated PDFs and checks what the
 * interface would notice: recorded event lines, log entries, password prompts and row counts.
 * Documents are opened through the harness, which gives the id that later calls take. The
 * recorders keep growing during a test, so they are cleared just before the step whose effect is
 * compared. Some work, such as appending files, is finished only by Settle(); a check placed
 * before it shows what has not happened inside the call itself.
 */
#include "Harness.h"

#include <Converters/Pictavo.h>
#include <Foliandra/Model/ClipboardWrapper.h>
#include <Foliandra/Model/PagesModel.h>
#include <TestSupport/PdfFixtures.h>

#include <Pagiron/Core/DocumentRegistry.h>

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>

#include <functional>

namespace Zarvel::PDF::Testing {
namespace {

using Zarvel::Test::Fixtures::kAllPermissions;
using Zarvel::Test::Fixtures::Permission;

class PageOperationsTest : public ControllerTest {
protected:
    // The controller is built before a test body runs, so the bodies can only script answers and
    // files for a controller that already exists.
    PageOperationsTest() { MakeController(); }
};

// One document is open, but the calls name id 7. A lookup that fell back on whatever document is
// open would therefore be noticed, not only one that fails on an empty list.
TEST_F(PageOperationsTest, OperationsOnADocumentThatIsNotOpenOnlyLog) {
    Pdf("open.pdf");
    OpenId(dir.filePath("open.pdf"));
    const QUrl url = QUrl::fromLocalFile(dir.filePath("out.pdf"));
    // The text in each pair must be the method's exact name, because the expected log line is
    // built from it. The lambdas capture by reference and run while the fixture and url are still
    // alive.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"rotatePages", [&] { controller->rotatePages(7, {0}, true); }},
        {"reversePages", [&] { controller->reversePages(7, {0}); }},
        {"deletePages", [&] { controller->deletePages(7, {0}); }},
        {"copyPages", [&] { controller->copyPages(7, {0}); }},
        {"pastePages", [&] { controller->pastePages(7, 0); }},
        {"movePages", [&] { controller->movePages(7, {0}, 1); }},
        {"savePages", [&] { controller->savePages(7, {0}, url); }},
        {"savePagesToImages", [&] { controller->savePagesToImages(7, {0}, url, true); }},
        {"changeContentZoomRequested", [&] { controller->changeContentZoomRequested(7, 150); }},
        {"addBlankPage", [&] { controller->addBlankPage(7, 0); }},
        {"appendFiles", [&] { controller->appendFiles(7, {{"urls", Urls({dir.filePath("open.pdf")})}}, 0); }},
    };
    for (const auto& [name, operation] : operations) {
        events.clear();
        log.clear();
        operation();
        Settle();
        const auto errors = log.entries(google::GLOG_ERROR);
        // Asserted, not just expected, because the next check reads errors[0]. Exactly one error
        // also means that no deferred step complains a second time after Settle().
        ASSERT_EQ(errors.size(), 1u) << name << "\n" << log.dump();
        EXPECT_EQ(errors[0].text, std::string("Zarvel::PDF::ModelController::") + name +
                                      ": called for non-existent file with documentId 7");
        EXPECT_TRUE(events.isEmpty()) << name;
    }
    EXPECT_TRUE(ui->passwordPrompts.empty());
}

// Moves are announced inside the call, so no Settle() is needed. The indexes are positions, not
// page identities, so each case can run on the order left by the one before.
TEST_F(PageOperationsTest, MovedPagesStaySelected) {
    const int id = OpenId(Pdf("six.pdf", 6));
    // The selection reads as first row and count. Pages 1 and 2 lie before position 5, so taking
    // them out shifts the target to 5 - 2 = 3, giving "3 2". Pages 4 and 5 lie behind position 1,
    // so it stays 1. The last list is unsorted, with pages on both sides of the destination.
    const struct {
        QVariantList indexes;
        int destination;
        QString selection;
    } cases[] = {
        {{1, 2}, 5, "3 2"},
        {{4, 5}, 1, "1 2"},
        {{5, 1}, 3, "1 2"},
    };
    for (const auto& c : cases) {
        events.clear();
        controller->movePages(id, c.indexes, c.destination);
        EXPECT_EQ(events, QStringList{QString("selectChanged %1 %2").arg(id).arg(c.selection)});
    }
    events.clear();
    // A destination far beyond the six pages gives no selection event at all, while an empty index
    // list is also logged as an error.
    controller->movePages(id, {0}, 99);
    EXPECT_TRUE(events.isEmpty());
    log.clear();
    controller->movePages(id, {}, 1);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "Zarvel::PDF::ModelController::movePages: Empty page indexes"));
}

// Reversing a page is announced by the same signal as rotating it, once per call. The recorded
// line names no page, so only the kind and number of announcements are compared.
TEST_F(PageOperationsTest, RotationsAreAnnounced) {
    const int id = OpenId(Pdf("turn.pdf"));
    events.clear();
    controller->rotatePages(id, {0}, true);
    controller->reversePages(id, {1});
    EXPECT_EQ(events, QStringList({"pageRotationChanged", "pageRotationChanged"}));
}

// Appended files take the open road: read in the background in turn, a password asked for by
// the prompt that waits for its answer (saying when the last one was wrong), each file read once
// per try.
TEST_F(PageOperationsTest, AppendAsksForPasswordsUntilRightOrRejected) {
    const QString locked = Encrypted("locked.pdf", "right", kAllPermissions);
    const QString plain = Pdf("plain.pdf", 3);
    const int id = OpenId(Pdf("target.pdf", 1));
    // Forgets the calls made so far, so that the count of opens below covers the append alone.
    tap->ClearCalls();
    events.clear();
    // The answers are scripted one per prompt, in this order: the first is refused, the second
    // lets the file in.
    ui->passwords = {std::string("wrong"), std::string("right")};
    controller->appendFiles(id, {{"urls", Urls({locked, plain})}}, 1);
    EXPECT_TRUE(ui->passwordPrompts.empty()) << "asked inside the call";
    Settle();
    EXPECT_EQ(ui->passwordPrompts, std::vector<QString>({"locked.pdf", "locked.pdf"}));
    EXPECT_EQ(ui->promptsAfterWrongPassword, (std::vector<bool>{false, true}));
    EXPECT_EQ(Events("passwordRequested"), QStringList({"passwordRequested " + locked,
                                                        "passwordRequested " + locked + " after a wrong password"}));
    // Without a password, with the wrong one, with the right one.
    EXPECT_EQ(tap->Count("Open " + locked.toStdString()), 3);
    // One page of the target, two of the locked file and three of the plain one make six. Both
    // files arrive as a single selection, starting at the insert position 1 and covering 2 + 3 = 5
    // pages.
    EXPECT_EQ(Model(id)->rowCount(), 1 + 2 + 3);
    EXPECT_EQ(Events("selectChanged"), QStringList{QString("selectChanged %1 1 5").arg(id)});
    // Only the target may still be open: the appended files have to be released once their pages
    // are copied, and after failed tries too.
    EXPECT_EQ(registry->open, std::set<long long>{id});
    EXPECT_TRUE(Events("appendError").isEmpty());

    // Rejected: that file is reported, the others still go in.
    ui->passwordPrompts.clear();
    // No value stands for a prompt dismissed without a password. It ends the tries for that file
    // after one prompt, where a wrong password leads to another.
    ui->passwords = {std::nullopt};
    events.clear();
    controller->appendFiles(id, {{"urls", Urls({locked, plain})}}, 0);
    Settle();
    EXPECT_EQ(ui->passwordPrompts.size(), 1u);
    EXPECT_EQ(Model(id)->rowCount(), 6 + 3);
    EXPECT_EQ(Events("appendError"), QStringList{"appendError " + locked});
    EXPECT_EQ(registry->open, std::set<long long>{id});
}

TEST_F(PageOperationsTest, DocumentClosedDuringThePromptIsLeftAlone) {
    const QString locked = Encrypted("locked.pdf", "right", kAllPermissions);
    const int id = OpenId(Pdf("target.pdf", 1));
    ui->passwords = {std::string("right")};
    // Closes the target while the prompt is up. The password given afterwards is right, so the
    // closed document alone stops the append. The controller must look the id up again after the
    // prompt, as the model it had before may be gone.
    ui->whilePrompting = [&] { controller->closeModel(id); };
    log.clear();
    controller->appendFiles(id, {{"urls", Urls({locked})}}, 0);
    Settle();
    EXPECT_EQ(Model(id), nullptr);
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "appendFiles: called for non-existent file with documentId " +
                                                     std::to_string(id)));
    // Nothing may stay open: neither the closed target nor the file that was waiting for its
    // password.
    EXPECT_TRUE(registry->open.empty());
}

TEST_F(PageOperationsTest, AppendIsRefusedWhenPagesAreProtected) {
    // The empty password lets the file open without a prompt, while the missing Assemble and
    // Modify permissions protect its pages. A negative id would mean that opening failed.
    const int id = OpenId(Encrypted("fixed.pdf", "", kAllPermissions & ~Permission::Assemble & ~Permission::Modify));
    ASSERT_GE(id, 0);
    log.clear();
    // The file to append is locked, so a prompt would give away an attempt to open it. The warning
    // is checked without Settle(), which means the refusal is decided within the call.
    controller->appendFiles(id, {{"urls", Urls({Encrypted("locked.pdf", "right", kAllPermissions)})}}, 0);
    EXPECT_TRUE(ui->passwordPrompts.empty());
    EXPECT_EQ(log.count(google::GLOG_WARNING, "appendFiles"), 1) << log.dump();
    EXPECT_EQ(Model(id)->rowCount(), 2);
}

// A single failure is reported as "appendError" with its path, while two failures of one append
// are gathered into one "appendErrors" line, in the order the files were given.
TEST_F(PageOperationsTest, FailedAppendsAreReportedOnceAfterTheAppend) {
    const int id = OpenId(Pdf("target.pdf", 1));
    const QString missing = dir.filePath("missing.pdf");
    const QString text = dir.writeFile("text.pdf", "not a PDF");
    controller->appendFiles(id, {{"urls", Urls({missing})}}, 0);
    EXPECT_TRUE(Events("appendError").isEmpty());
    Settle();
    EXPECT_EQ(Events("appendError"), QStringList{"appendError " + missing});
    events.clear();
    controller->appendFiles(id, {{"urls", Urls({missing, text})}}, 0);
    Settle();
    // An extra call after everything has been reported must find nothing left, otherwise the same
    // files would be announced twice.
    controller->processUnopenedFiles();
    EXPECT_EQ(Events("appendError"), QStringList{"appendErrors " + missing + " " + text});
}

// The copied pages belong to the controller and not to one document: they are taken from one and
// pasted into another. Pasting at 4 puts them behind that page, so the selection starts at 5 and
// covers 2 pages, and 6 + 2 gives 8 rows.
TEST_F(PageOperationsTest, PagesClipboardCopiesAndPastes) {
    const int a = OpenId(Pdf("a.pdf", 2));
    const int b = OpenId(Pdf("b.pdf", 6));
    EXPECT_TRUE(controller->IsPagesClipboardEmpty());
    controller->copyPages(a, {1, 0});
    EXPECT_FALSE(controller->IsPagesClipboardEmpty());
    events.clear();
    controller->pastePages(b, 4);
    EXPECT_EQ(events, QStringList{QString("selectChanged %1 5 2").arg(b)});
    EXPECT_EQ(Model(b)->rowCount(), 8);
}

TEST_F(PageOperationsTest, ProtectedPagesAreNotCopied) {
    const int id = OpenId(Encrypted("sealed.pdf", "", kAllPermissions & ~Permission::Extract & ~Permission::Copy));
    ASSERT_GE(id, 0);
    // Makes sure the fixture really counts as protected. Without this, an empty clipboard below
    // could have some other cause.
    ASSERT_TRUE(Model(id)->isExtractingPagesProtected());
    controller->copyPages(id, {0});
    EXPECT_TRUE(controller->IsPagesClipboardEmpty());
}

// isClipboardEmpty() answers for page objects, such as a piece of text placed on a page, and not
// for plain text on the system clipboard. Copied pages are asked about separately, through
// IsPagesClipboardEmpty().
TEST_F(PageOperationsTest, ClipboardWithTextOnlyHoldsNoPageObject) {
    QGuiApplication::clipboard()->setText("plain text");
    Settle();
    EXPECT_TRUE(controller->isClipboardEmpty());
    const int id = OpenId(Pdf("text.pdf", 1));
    const int object = Model(id)->addText(0, "Liberation Sans", "Regular", 14, Qt::blue, 100, 100);
    ASSERT_GE(object, 0);
    Model(id)->copyObjectToClipboard(0, object);
    EXPECT_FALSE(controller->isClipboardEmpty());
}

TEST_F(PageOperationsTest, SavingPagesAsImagesKeepsExistingFilesUnlessTold) {
    const int id = OpenId(Pdf("pages.pdf", 1));
    // A name of 31 characters is shortened in the message, one of 30 is not.
    const QString longName = dir.writeFile(QString(20, 'x') + "_page_1.png", "old");
    const QString shortName = dir.writeFile(QString(19, 'y') + "_page_1.png", "old");
    // The file written is not the one chosen: "_page_1" goes in before the extension. The ending
    // "_page_1.png" has 11 characters, so 20 + 11 = 31 is shortened and 19 + 11 = 30 is shown
    // whole.
    const struct {
        QString chosen;
        QString shown;
    } cases[] = {
        {dir.filePath(QString(20, 'x') + ".png"), QString(20, 'x') + "...png already exists"},
        {dir.filePath(QString(19, 'y') + ".png"), QString(19, 'y') + "_page_1.png already exists"},
    };
    for (const auto& c : cases) {
        events.clear();
        // From QML without the last argument.
        ASSERT_TRUE(QMetaObject::invokeMethod(controller.get(), "savePagesToImages", Q_ARG(int, id),
                                              Q_ARG(QVariantList, QVariantList{0}), Q_ARG(QUrl, QUrl::fromLocalFile(c.chosen))));
        // Leaving the last argument out must mean that nothing is overwritten, so the call ends in
        // an error event for each existing file.
        EXPECT_EQ(events, QStringList{"fileExistsError " + c.shown + " 0"});
    }
    // Three bytes are the length of "old", so the file is untouched. With true as the last
    // argument only the file of that name is replaced, and the other keeps its three bytes.
    EXPECT_EQ(QFileInfo(longName).size(), 3);
    controller->savePagesToImages(id, {0}, QUrl::fromLocalFile(cases[0].chosen), true);
    EXPECT_GT(QFileInfo(longName).size(), 3);
    EXPECT_EQ(QFileInfo(shortName).size(), 3);
}

// Every road that saves a page as an image draws it by one rule: 150 dpi, tagged so, so that
// the image made into a PDF again has the page's size.
TEST_F(PageOperationsTest, EveryRoadSavesPageImagesAtOneResolutionTaggedAsDrawn) {
    const QString page = Sized("wide.pdf", 600, 300);
    const int id = OpenId(page);
    const auto engine = std::make_shared<Core::DocumentRegistry>(nullptr);
    Converter::Pictavo pictavo(engine);
    const std::vector<std::pair<const char*, std::function<QString()>>> roads = {
        {"Save as image",
         [&] {
             controller->savePagesToImages(id, {0}, QUrl::fromLocalFile(dir.filePath("saved.png")), true);
             return dir.filePath("saved_page_1.png");
         }},
        {"convert window",
         [&] {
             // QOverload picks the signal whose second argument is the list of results, read below
             // as value(1). The wait sees only signals that arrive after it has started, so this
             // relies on Finished coming later from the event loop and not from inside
             // ConvertFile(). If nothing arrives, value(0) gives empty values and the size check
             // fails without a crash.
             QSignalSpy finished(&pictavo, QOverload<const QString&, const QStringList&,
                                                     Converter::AbstractConverter::ResultOptions>::of(
                                               &Converter::AbstractConverter::Finished));
             EXPECT_TRUE(pictavo.ConvertFile({"png", page, dir.makeDir("converted") + "/wide.png", {}}));
             EXPECT_TRUE(finished.wait(10000));
             return finished.value(0).value(1).toStringList().value(0);
         }},
    };
    for (const auto& [road, save] : roads) {
        SCOPED_TRACE(road);
        const QImage image(save());
        // A PDF point is 1/72 inch, so 600 points at 150 dpi give 600 / 72 * 150 = 1250 pixels,
        // and 300 points give 625.
        EXPECT_EQ(image.size(), QSize(1250, 625));
        // Images store whole dots per metre. 150 dpi is about 5905.5, so the stored number is
        // rounded and converts back to slightly more or less than 150; hence the tolerance.
        EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 150, 0.1);
        EXPECT_NEAR(image.dotsPerMeterY() * 0.0254, 150, 0.1);
    }
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
