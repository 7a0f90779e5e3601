// The whole print request: no printer, and a real CUPS queue whose PDFs are read back.
#include <Foliandra/Workers/PrintWorker.h>

#include "PrintJobWatch.h"
#include "PrintTestSupport.h"

#include <TestSupport/CupsPdfQueue.h>
#include <TestSupport/EngineTap.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/ModalDialogDriver.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QCheckBox>
#include <QTest>

namespace Zarvel::PDF::Testing {
namespace {

namespace F = ::Zarvel::Test::Fixtures;
using ::Zarvel::Test::CupsPdfQueue;
using ::Zarvel::Test::LogCapture;
using ::Zarvel::Test::ModalDialogDriver;

// A widget of another class, or none, gives null and a recorded failure that names what was shown
// instead.
PrintDialog* AsPrintDialog(QWidget* shown) {
    auto* dialog = qobject_cast<PrintDialog*>(shown);
    EXPECT_NE(dialog, nullptr) << (shown ? shown->metaObject()->className() : "none");
    return dialog;
}

// The text counts pages from 1, while ReadPageNumber counts from 0, so tests that read the output
// back have to shift by one.
void ChooseRange(QWidget* dialog, const QString& text) {
    Child<QRadioButton>(dialog, "pageRangeRadiobutton")->setChecked(true);
    Child<QLineEdit>(dialog, "pageRangeEdit")->setText(text);
}

void Press(QWidget* dialog, const char* button) { Child<QPushButton>(dialog, button)->click(); }

TEST(PrintWorkerNoPrinterTest, ReportsTheErrorWithoutADialog) {
    ::Zarvel::Test::TempDir dir;
    // Has to be in force before the worker prints and stay so to the end of the test, hence a
    // named local.
    const auto noServer = UseNoPrintServer(dir);
    Core::DocumentRegistry registry(nullptr);
    ASSERT_TRUE(F::WriteNumberedPdf(dir.filePathUtf8("a.pdf"), 2));
    const auto id = registry.Open(dir.filePathUtf8("a.pdf")).first;
    PrintWorker worker(std::make_shared<::Zarvel::Test::FakeLookAndFeel>(), registry.GetView(id));
    QSignalSpy error(&worker, &PrintWorker::PrintError);
    LogCapture log;
    EXPECT_FALSE(PrintToTheEnd(worker).has_value());
    EXPECT_EQ(error.count(), 1);
    EXPECT_EQ(log.count(google::GLOG_INFO, "PrintWorker::Print: Printer name: "), 1) << log.dump();
    EXPECT_TRUE(log.contains(google::GLOG_INFO, "; format: PdfFormat")) << log.dump();
    // Together with the total below, this proves that the unavailable printer is the one error
    // logged, with no follow-up errors behind it.
    EXPECT_EQ(log.count(google::GLOG_ERROR, "PrintWorker::Print: Printer is not valid or unavailable"), 1);
    EXPECT_EQ(log.count(google::GLOG_ERROR), 1);
}

// Asking the print server holds neither the caller nor the window: the print returns at once
// and goes on from the answer, which comes in its time from the question even with every
// thread of the global pool busy. A second print meanwhile ends at once.
TEST(PrintWorkerNoPrinterTest, ThePrintGoesOnFromTheServersAnswer) {
    // Declared first and so destroyed last: the pool stays full until the worker and the registry
    // are gone.
    const BusyGlobalPool busy;
    SilentServer silent;
    const ::Zarvel::Test::PrintServerScope scope(silent.Address());
    ::Zarvel::Test::TempDir dir;
    Core::DocumentRegistry registry(nullptr);
    ASSERT_TRUE(F::WriteNumberedPdf(dir.filePathUtf8("a.pdf"), 2));
    PrintWorker worker(std::make_shared<::Zarvel::Test::FakeLookAndFeel>(),
                       registry.GetView(registry.Open(dir.filePathUtf8("a.pdf")).first));
    QSignalSpy lost(&worker, &PrintWorker::PrintJobLost);
    std::vector<std::optional<PrintDialogParams>> ends;
    QElapsedTimer asked;
    asked.start();
    worker.Print(0, [&ends](const std::optional<PrintDialogParams>& params) { ends.push_back(params); });
    EXPECT_TRUE(ends.empty()) << "the print waited for the server inside the call";
    bool secondEnded = false;
    // The first print is still waiting here, as no event loop has run since it began. This
    // callback must therefore come from inside the call itself, which is why the flag is checked
    // straight after it.
    worker.Print(0, [&secondEnded](const std::optional<PrintDialogParams>& params) {
        secondEnded = true;
        EXPECT_FALSE(params.has_value());
    });
    EXPECT_TRUE(secondEnded);
    ASSERT_TRUE(QTest::qWaitFor([&ends] { return !ends.empty(); }, 30000));
    // The clock was started before the call, so the measured time cannot be shorter than the
    // worker's own wait. An earlier end would mean that it gave up before the full answer time had
    // passed.
    EXPECT_GE(asked.elapsed(), std::chrono::milliseconds(PrintJobWatch::kAnswerTime).count());
    EXPECT_GT(silent.received, 0) << "the question reached the server";
    // The callback appends instead of overwriting, so a print that ended twice by now would show
    // up as two entries.
    EXPECT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends.front().has_value());
    ASSERT_EQ(lost.count(), 1);
    EXPECT_TRUE(lost.front().front().toString().contains(QLatin1String("The print server does not answer")));
}

// Runs a worker against a real queue started afresh for each test. A test calls Use first, to bind
// a document to a new worker and its two spies, then PrintWith, to answer the dialog and collect
// the PDFs. The spies tell two kinds of trouble apart: errors for a print that failed in the
// program, lost for a job that went wrong at the server.
class PrintWorkerQueueTest : public PrintTest {
protected:
    void SetUp() override {
        // Skipping or failing here also keeps the test body from running, so the tests can rely on
        // a started queue.
        if (const QString why = CupsPdfQueue::SkipReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(queue.Start()) << queue.Error().toStdString();
    }
    // May be called again within a test: each call brings a new worker and new spies, so the
    // counts start from zero.
    void Use(std::shared_ptr<IDocumentView> view) {
        document = std::move(view);
        worker = std::make_unique<PrintWorker>(lookAndFeel, document);
        errors = std::make_unique<QSignalSpy>(worker.get(), &PrintWorker::PrintError);
        lost = std::make_unique<QSignalSpy>(worker.get(), &PrintWorker::PrintJobLost);
    }
    // Prints with the dialog answered by the action; the PDFs the queue wrote.
    QStringList PrintWith(const ModalDialogDriver::Action& action, std::optional<PrintDialogParams>* result = nullptr,
                          int currentPage = 0) {
        // Taken before the print starts, so that the wait at the end can tell this print's output
        // from that of earlier ones.
        const int before = queue.CompletedJobs();
        ModalDialogDriver driver;
        // The dialog is modal and runs inside the print, so its answer has to be arranged
        // beforehand.
        driver.onNext(action);
        auto params = PrintToTheEnd(*worker, currentPage);
        EXPECT_TRUE(driver.handled());
        if (result)
            *result = params;
        // A print without params has sent nothing, and waiting for its output would only run into
        // a timeout.
        if (!params)
            return {};
        return queue.WaitForNewOutput(before);
    }

    // Declared before the worker, so the worker is destroyed while the queue object still exists.
    CupsPdfQueue queue;
    std::shared_ptr<IDocumentView> document;
    std::unique_ptr<PrintWorker> worker;
    std::unique_ptr<QSignalSpy> errors;
    std::unique_ptr<QSignalSpy> lost;
};

std::vector<F::PageSpec> TenA4Pages() { return std::vector<F::PageSpec>(10, A4Page()); }

// Both ends are included: Range(1, 4) gives 1, 2, 3, 4. A last page below the first gives an empty
// list.
std::vector<int> Range(int first, int last) {
    std::vector<int> pages;
    for (int page = first; page <= last; ++page)
        pages.push_back(page);
    return pages;
}

TEST_F(PrintWorkerQueueTest, ChosenPagesComeOutInOrderAndUpright) {
    Use(OpenCoded(TenA4Pages()));
    std::optional<PrintDialogParams> params;
    const QStringList out = PrintWith(
        [](QWidget* dialog) {
            ChooseRange(dialog, QStringLiteral("3,5"));
            Press(dialog, "printButton");
        },
        &params);
    ASSERT_TRUE(params.has_value());
    EXPECT_EQ(params->range, PrintRange::Range);
    EXPECT_FALSE(params->advanced);
    ASSERT_EQ(out.size(), 1);
    const auto pages = RenderPages(out.front());
    ASSERT_EQ(pages.size(), 2u);
    // Pages 3 and 5 as typed carry the codes 2 and 4, so this checks both the choice and the
    // order.
    EXPECT_EQ(F::ReadPageNumber(pages[0]), 2);
    EXPECT_EQ(F::ReadPageNumber(pages[1]), 4);
    // The mark still in its original corner means the page was neither turned nor mirrored.
    EXPECT_EQ(RedMarkCorner(pages[0]), "top-left");
    const auto sizes = PageSizes(out.front());
    EXPECT_NEAR(sizes[0].width(), 595, 1);
    EXPECT_NEAR(sizes[0].height(), 842, 1);
    EXPECT_EQ(errors->count(), 0);
}

TEST_F(PrintWorkerQueueTest, LandscapePageIsTurnedOntoPortraitPaper) {
    Use(OpenCoded({A4LandscapePage()}));
    const QStringList out = PrintWith([](QWidget* dialog) { Press(dialog, "printButton"); });
    ASSERT_EQ(out.size(), 1);
    const auto pages = RenderPages(out.front());
    ASSERT_EQ(pages.size(), 1u);
    // The source page is 842 by 595 points; an image taller than wide shows that the paper stayed
    // portrait and the content was turned instead.
    EXPECT_GT(pages[0].height(), pages[0].width());
    EXPECT_EQ(F::ReadPageNumber(pages[0]), 0);
    EXPECT_EQ(RedMarkCorner(pages[0]), "top-right");  // turned a quarter clockwise
    // It fills the printable width: the mark reaches the right end of the printable area
    // (575 points from 10 points on, at 50 dpi).
    const QRect ink = InkBounds(pages[0]);
    // (10 + 575) * 50 / 72 is 406 in whole pixels, on a page about 413 pixels wide. A page merely
    // turned but scaled down too far would end well to the left of it.
    EXPECT_NEAR(ink.right(), (10 + 575) * 50 / 72, 3);
}

TEST_F(PrintWorkerQueueTest, OnlyAnnotationsMeantForPrintShow) {
    ASSERT_TRUE(F::WriteScreenAndPrintPdf(dir.filePathUtf8("annotated.pdf")));
    Use(OpenFile(dir.filePathUtf8("annotated.pdf")));
    const QStringList out = PrintWith([](QWidget* dialog) { Press(dialog, "printButton"); });
    ASSERT_EQ(out.size(), 1);
    const QImage page = RenderPages(out.front(), 30).front().convertToFormat(QImage::Format_RGB32);
    // Counts clearly blue pixels in the lower half of the page, from column x0 up to but not
    // including x1. The strict limits leave out pale pixels where blue blends into the white
    // paper.
    auto blueIn = [&](int x0, int x1) {
        int count = 0;
        for (int y = page.height() / 2; y < page.height(); ++y)
            for (int x = x0; x < x1; ++x) {
                const QRgb p = page.pixel(x, y);
                count += qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) < 80 ? 1 : 0;
            }
        return count;
    };
    // The left half must have no blue at all, while the right half needs some; without the second
    // check a blank page would pass as well.
    EXPECT_EQ(blueIn(0, page.width() / 2), 0);
    EXPECT_GT(blueIn(page.width() / 2, page.width()), 0);
}

// Both prints go through the same worker. The first changes each setting from the dialog, and the
// second looks at what its dialog and printer start with before printing on them.
TEST_F(PrintWorkerQueueTest, SettingsAreRememberedForTheNextPrint) {
    Use(OpenCoded(TenA4Pages()));
    std::optional<PrintDialogParams> params;
    PrintWith(
        [](QWidget* dialog) {
            ChooseRange(dialog, QStringLiteral("1"));
            Child<QSpinBox>(dialog, "copyCountSpinbox")->setValue(3);
            Child<QCheckBox>(dialog, "collateCopiesCheckbox")->setChecked(false);
            Child<QRadioButton>(dialog, "landscapeRadiobutton")->setChecked(true);
            Child<QComboBox>(dialog, "paperFormatsCombobox")->setCurrentText(QStringLiteral("A5"));
            Press(dialog, "printButton");
        },
        &params);
    ASSERT_TRUE(params.has_value());
    EXPECT_EQ(params->copies, 3);
    EXPECT_FALSE(params->collate);
    EXPECT_EQ(params->placement.orientation, PrintOrientation::Landscape);
    EXPECT_EQ(params->paperSize, QStringLiteral("A5"));

    bool checked = false;
    // The printer is checked as well as the widgets, since the two could disagree and the job
    // follows the printer's own values.
    const QStringList out = PrintWith([&checked](QWidget* shown) {
        PrintDialog* dialog = AsPrintDialog(shown);
        QPrinter* printer = dialog->printer();
        EXPECT_EQ(printer->copyCount(), 3);
        EXPECT_FALSE(printer->collateCopies());
        EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::A5);
        EXPECT_EQ(Child<QSpinBox>(dialog, "copyCountSpinbox")->value(), 3);
        EXPECT_TRUE(Child<QRadioButton>(dialog, "landscapeRadiobutton")->isChecked());
        EXPECT_EQ(Child<QComboBox>(dialog, "paperFormatsCombobox")->currentText(), QStringLiteral("A5"));
        ChooseRange(dialog, QStringLiteral("2"));
        // Set after the checks, so the test fails if this handler was never run.
        checked = true;
        Press(dialog, "printButton");
    });
    EXPECT_TRUE(checked);
    // Three copies are still set here, yet one file with a single page is expected: the copies are
    // not repeated as pages in the PDF.
    ASSERT_EQ(out.size(), 1);
    const auto sizes = PageSizes(out.front());
    ASSERT_EQ(sizes.size(), 1u);
    // An A5 sheet measured upright, 421 by 595 points, although landscape was chosen: the
    // orientation turns the content, and the sheet in the PDF keeps its portrait size.
    EXPECT_NEAR(sizes[0].width(), 421, 1);
    EXPECT_NEAR(sizes[0].height(), 595, 1);
}

TEST_F(PrintWorkerQueueTest, CancelledFirstPrintStillFillsSettingsFromThePrinter) {
    Use(OpenCoded(TenA4Pages()));
    std::optional<PrintDialogParams> params;
    PrintWith([](QWidget* dialog) { Press(dialog, "cancelButton"); }, &params);
    EXPECT_FALSE(params.has_value());
    // This second dialog belongs to the same worker, so it shows what the cancelled print left
    // behind: one copy, A4 and single-sided.
    PrintWith([](QWidget* shown) {
        PrintDialog* dialog = AsPrintDialog(shown);
        EXPECT_EQ(dialog->printer()->duplex(), QPrinter::DuplexNone);
        EXPECT_EQ(dialog->printer()->pageLayout().pageSize().id(), QPageSize::A4);
        EXPECT_EQ(dialog->printer()->copyCount(), 1);
        Press(dialog, "cancelButton");
    });
    EXPECT_EQ(queue.CompletedJobs(), 0);
}

TEST_F(PrintWorkerQueueTest, SystemDialogRangeIsPrinted) {
    Use(OpenCoded(TenA4Pages()));
    // Lives outside the handler below, because that handler returns before the system dialog is
    // answered.
    ModalDialogDriver system;
    std::optional<PrintDialogParams> params;
    const QStringList out = PrintWith(
        [&system](QWidget* dialog) {
            Press(dialog, "printerSettingsButton");
            // Armed after the click has returned, so the test counts on the system dialog being
            // answered later from the event loop and not within the click.
            system.onNext([](QWidget* shown) {
                auto* qtDialog = qobject_cast<QPrintDialog*>(shown);
                ASSERT_NE(qtDialog, nullptr) << shown->metaObject()->className();
                // These child names belong to Qt's own dialog, not to this program, so a Qt that
                // names them differently would fail here.
                Child<QRadioButton>(qtDialog, "printRange")->setChecked(true);
                Child<QSpinBox>(qtDialog, "from")->setValue(2);
                Child<QSpinBox>(qtDialog, "to")->setValue(4);
                qtDialog->accept();
            });
        },
        &params);
    EXPECT_TRUE(system.handled());
    ASSERT_TRUE(params.has_value());
    // Marks that the pages came through the system dialog; a print straight from our own dialog
    // leaves it false.
    EXPECT_TRUE(params->advanced);
    ASSERT_EQ(out.size(), 1);
    const auto pages = RenderPages(out.front());
    // From 2 to 4 makes three pages, with the codes 1, 2 and 3.
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(F::ReadPageNumber(pages[static_cast<size_t>(i)]), i + 1);
}

// The system dialog opens showing the pages chosen in ours, and what it shows when accepted
// is what prints, also odd or even pages and a list typed there.
TEST_F(PrintWorkerQueueTest, SystemDialogShowsWhatPrints) {
    // Which of the three range buttons the system dialog has checked when it opens: all pages,
    // from-to, or the typed list.
    enum class Shown { All, Span, List };
    struct Case {
        const char* what;
        const char* range;  // typed in our dialog; nullptr keeps all pages
        PageSubset subset;
        Shown shown;
        // Compared only when a span is shown; the other cases leave them at 0.
        int from, to;
        int pageSet;       // 0 all, 1 odd, 2 even pages
        const char* list;  // in the "Pages" field
        std::function<void(QPrintDialog*)> change;  // done there before accepting
        // Page numbers counted from 1, in the order they must appear in the PDF.
        std::vector<int> printed;
    };
    // Few pages: every printed page costs the queue a second.
    const Case cases[] = {
        {"a span", "2-3", PageSubset::All, Shown::Span, 2, 3, 0, "", nullptr, {2, 3}},
        {"even pages of a span", "1-4", PageSubset::Even, Shown::Span, 2, 4, 2, "", nullptr, {2, 4}},
        {"a list with gaps", "1,3-4", PageSubset::All, Shown::List, 0, 0, 0, "1,3-4", nullptr, {1, 3, 4}},
        {"all pages", nullptr, PageSubset::All, Shown::All, 0, 0, 0, "", nullptr, Range(1, 4)},
        {"odd pages of a span chosen there", nullptr, PageSubset::All, Shown::All, 0, 0, 0, "",
         [](QPrintDialog* d) {
             Child<QRadioButton>(d, "printRange")->setChecked(true);
             Child<QSpinBox>(d, "from")->setValue(2);
             Child<QSpinBox>(d, "to")->setValue(4);
             Child<QComboBox>(d, "pageSetCombo")->setCurrentIndex(1);
         },
         {3}},
        {"a list typed there", "1-2", PageSubset::All, Shown::Span, 1, 2, 0, "",
         [](QPrintDialog* d) {
             Child<QRadioButton>(d, "pagesRadioButton")->setChecked(true);
             Child<QLineEdit>(d, "pagesLineEdit")->setText(QStringLiteral("4,2"));
         },
         {2, 4}},
    };
    // One worker serves all the cases, so they also test each other: the fourth chooses no range
    // and expects all pages, which fails if the list of the third is carried over.
    Use(OpenCoded(std::vector<F::PageSpec>(4, A4Page())));
    for (const Case& c : cases) {
        ModalDialogDriver system;
        std::optional<PrintDialogParams> params;
        const QStringList out = PrintWith(
            [&](QWidget* dialog) {
                if (c.range)
                    ChooseRange(dialog, QLatin1String(c.range));
                // Set in every case, also for all pages, so that the even subset of the second
                // case does not reach later ones. The enum value serves as the index, so the box
                // must list the subsets in enum order.
                Child<QComboBox>(dialog, "pageSubsetCombobox")->setCurrentIndex(static_cast<int>(c.subset));
                Press(dialog, "printerSettingsButton");
                system.onNext([&](QWidget* shown) {
                    auto* qtDialog = qobject_cast<QPrintDialog*>(shown);
                    ASSERT_NE(qtDialog, nullptr) << shown->metaObject()->className();
                    // Each button is compared with the expected state, not just the right one
                    // looked for, so a wrong button is reported by name.
                    EXPECT_EQ(Child<QRadioButton>(qtDialog, "printAll")->isChecked(), c.shown == Shown::All) << c.what;
                    EXPECT_EQ(Child<QRadioButton>(qtDialog, "printRange")->isChecked(), c.shown == Shown::Span) << c.what;
                    EXPECT_EQ(Child<QRadioButton>(qtDialog, "pagesRadioButton")->isChecked(), c.shown == Shown::List)
                        << c.what;
                    if (c.shown == Shown::Span) {
                        EXPECT_EQ(Child<QSpinBox>(qtDialog, "from")->value(), c.from) << c.what;
                        EXPECT_EQ(Child<QSpinBox>(qtDialog, "to")->value(), c.to) << c.what;
                    }
                    if (c.shown == Shown::List) {
                        EXPECT_EQ(Child<QLineEdit>(qtDialog, "pagesLineEdit")->text(), QLatin1String(c.list)) << c.what;
                    }
                    EXPECT_EQ(Child<QComboBox>(qtDialog, "pageSetCombo")->currentIndex(), c.pageSet) << c.what;
                    // Comes after the comparisons, which must see the dialog as it opened. A case
                    // without a change accepts it untouched.
                    if (c.change)
                        c.change(qtDialog);
                    qtDialog->accept();
                });
            },
            &params);
        EXPECT_TRUE(system.handled()) << c.what;
        ASSERT_TRUE(params.has_value()) << c.what;
        ASSERT_EQ(out.size(), 1) << c.what;
        // The codes are shifted back to numbers from 1, to match the case table.
        std::vector<int> printed;
        for (const QImage& page : RenderPages(out.front()))
            printed.push_back(F::ReadPageNumber(page) + 1);
        EXPECT_EQ(printed, c.printed) << c.what;
    }
}

// The job left the program, then the server lost it: the user hears why and the log has it.
TEST_F(PrintWorkerQueueTest, AJobTheServerLosesIsReported) {
    struct Case {
        const char* what;
        // The first runs while our dialog is open, the second once the print has ended in the
        // program. A null second one means that the first alone is enough to lose the job.
        std::function<void(CupsPdfQueue&)> beforePrint, afterPrint;
        const char* message;
    };
    // In this order: the last one ends the server.
    const Case cases[] = {
        {"the job is cancelled while it waits", [](CupsPdfQueue& q) { EXPECT_TRUE(q.Pause()); },
         [](CupsPdfQueue& q) { EXPECT_TRUE(q.CancelAll()); }, "was cancelled on the print server"},
        {"the queue refuses the job", [](CupsPdfQueue& q) { EXPECT_TRUE(q.Refuse()); }, nullptr,
         "did not reach the printer"},
        {"the server dies before the job", [](CupsPdfQueue& q) { q.KillServer(); }, nullptr,
         "The print server cannot be reached"},
    };
    for (const Case& c : cases) {
        // A new worker for each case, or the loss reported in the previous case would already
        // satisfy the wait below.
        Use(OpenCoded(TenA4Pages()));
        LogCapture log;
        ModalDialogDriver driver;
        driver.onNext([&](QWidget* dialog) {
            ChooseRange(dialog, QStringLiteral("1"));
            // The trouble starts only with the dialog open. With no printer from the outset the
            // print would end in PrintError without a dialog, which is a different path.
            c.beforePrint(queue);
            Press(dialog, "printButton");
        });
        // The print itself counts as done, because the job had been handed over. PrintWith is not
        // used here, as it would go on to wait for a PDF that never comes.
        EXPECT_TRUE(PrintToTheEnd(*worker).has_value()) << c.what;
        if (c.afterPrint)
            c.afterPrint(queue);
        // The count is looked at first because wait() looks only for a further signal and would
        // time out on one that had already arrived.
        ASSERT_TRUE(lost->count() > 0 || lost->wait(10000)) << c.what;
        EXPECT_TRUE(lost->front().front().toString().contains(QLatin1String(c.message)))
            << c.what << ": " << lost->front().front().toString().toStdString();
        EXPECT_TRUE(log.contains(google::GLOG_ERROR, "PrintJobWatch: job ")) << c.what << log.dump();
        // A lost job is reported through PrintJobLost alone; PrintError as well would tell the
        // user twice.
        EXPECT_EQ(errors->count(), 0) << c.what;
    }
}

TEST_F(PrintWorkerQueueTest, LowResolutionFillsThePageAsTheUnrestrictedCopy) {
    const std::string restricted = dir.filePathUtf8("low.pdf");
    const std::string free = dir.filePathUtf8("free.pdf");
    ASSERT_TRUE(F::WriteEncryptedPdf(restricted, 1, "", "owner", F::Print));
    ASSERT_TRUE(F::WriteEncryptedPdf(free, 1, "", "owner", F::kAllPermissions));
    std::vector<QRect> bounds;
    // The order matters: bounds[0] belongs to the restricted file and bounds[1] to the free one.
    for (const std::string& path : {restricted, free}) {
        Use(OpenFile(path));
        // The test passes the mode on from the document, for both files alike, so the only
        // difference between the runs is what each document reports.
        worker->SetLowResolutionMode(document->IsPrintLowResolution());
        const QStringList out = PrintWith([](QWidget* dialog) { Press(dialog, "printButton"); });
        ASSERT_EQ(out.size(), 1);
        bounds.push_back(InkBounds(RenderPages(out.front(), 50).front()));
    }
    // Opened once more because document now holds the free copy. Without this check the comparison
    // could pass with both files printed at full resolution.
    EXPECT_TRUE(OpenFile(restricted)->IsPrintLowResolution());
    // Two pixels at 50 dpi are about 3 points, enough for rounding at the coarser resolution but
    // not for a page printed at the wrong scale.
    EXPECT_NEAR(bounds[0].left(), bounds[1].left(), 2);
    EXPECT_NEAR(bounds[0].top(), bounds[1].top(), 2);
    EXPECT_NEAR(bounds[0].right(), bounds[1].right(), 2);
    EXPECT_NEAR(bounds[0].bottom(), bounds[1].bottom(), 2);
}

TEST_F(PrintWorkerQueueTest, AJobQtCannotSpoolIsAnError) {
    Use(OpenCoded(TenA4Pages()));
    const QByteArray tmp = qgetenv("TMPDIR");
    std::optional<PrintDialogParams> params;
    LogCapture log;
    PrintWith(
        [this](QWidget* dialog) {
            // Qt takes its temporary folder from TMPDIR on Unix. It is changed only once the
            // dialog is open, so that everything before the spooling still finds a real folder.
            qputenv("TMPDIR", dir.filePath(QStringLiteral("missing/folder")).toLocal8Bit());
            Press(dialog, "printButton");
        },
        &params);
    // Put back before the checks, since the environment is shared by the whole process and later
    // tests need temporary files too.
    qputenv("TMPDIR", tmp);
    EXPECT_FALSE(params.has_value());
    EXPECT_EQ(errors->count(), 1);
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "Printing failed on printer FolvaneTestPdf")) << log.dump();
    EXPECT_EQ(queue.CompletedJobs(), 0);
}

TEST_F(PrintWorkerQueueTest, AnEmptyPageListSendsNoJob) {
    Use(OpenCoded(TenA4Pages()));
    std::optional<PrintDialogParams> params;
    PrintWith(
        [](QWidget* dialog) {
            // Pages 1 and 3 are both odd, so the even subset leaves nothing to print.
            Child<QComboBox>(dialog, "pageSubsetCombobox")->setCurrentIndex(static_cast<int>(PageSubset::Even));
            ChooseRange(dialog, QStringLiteral("1,3"));
            EXPECT_FALSE(Child<QPushButton>(dialog, "printButton")->isEnabled());
            // The disabled button cannot be clicked, so the dialog is accepted directly, to show
            // that the worker also copes with an empty list. It ends like a cancelled print: no
            // params, no error and no job.
            AsPrintDialog(dialog)->accept();
        },
        &params);
    EXPECT_FALSE(params.has_value());
    EXPECT_EQ(errors->count(), 0);
    EXPECT_EQ(queue.CompletedJobs(), 0);
}

TEST_F(PrintWorkerQueueTest, RefreshesBeforeTheImageGiveOnePreviewUpdate) {
    auto tap = std::make_shared<::Zarvel::Test::EngineTap>(OpenCoded(TenA4Pages()));
    Use(tap->View());
    // Keeps a value no count can have, so a handler that stops early cannot pass for a correct
    // result.
    int updates = -1;
    PrintWith([&](QWidget* shown) {
        PrintDialog* dialog = AsPrintDialog(shown);
        // The first preview image is in: its scale is shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Child<QLabel>(dialog, "scaleInfoLabel")->text().isEmpty(); }, 10000));
        // From here on finished images are held back, which keeps the preview waiting while the
        // refreshes below pile up.
        tap->HoldCallbacks();
        Child<QRadioButton>(dialog, "landscapeRadiobutton")->setChecked(true);  // a new image size
        // With the change of orientation these make five reasons to refresh before a single image
        // is in; they must be merged into one update.
        for (int i = 0; i < 4; ++i)
            dialog->UpdatePreview();
        // Created after the refreshes, so it counts only the updates that follow once the image is
        // let through.
        QSignalSpy paints(dialog, &PrintDialog::paintRequested);
        // Waits until an image is really held; released earlier, it would pass straight through
        // and the pile-up would not be tested.
        EXPECT_TRUE(QTest::qWaitFor([&] { return tap->QueuedCallbackCount() > 0; }, 20000));
        tap->ReleaseCallbacks();
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count() > 0; }, 5000));
        QTest::qWait(100);  // room for any further, wrong, refresh
        updates = paints.count();
        Press(dialog, "cancelButton");
    });
    EXPECT_EQ(updates, 1);
}

// The pages to print are drawn by the engine's pool, a few ahead, while the event loop turns;
// each page handed to the printer is reported.
TEST_F(PrintWorkerQueueTest, PagesAreDrawnOnThePoolAndEachPrintedOneIsReported) {
    auto tap = std::make_shared<::Zarvel::Test::EngineTap>(OpenCoded(TenA4Pages()));
    Use(tap->View());
    // Watches the worker that Use has just made, so it has to come after that call.
    QSignalSpy printed(worker.get(), &PrintWorker::PagesPrinted);
    const QStringList out = PrintWith([](QWidget* dialog) { Press(dialog, "printButton"); });
    ASSERT_EQ(out.size(), 1);
    std::vector<int> numbers;
    for (const QImage& page : RenderPages(out.front()))
        numbers.push_back(F::ReadPageNumber(page));
    EXPECT_EQ(numbers, Range(0, 9));
    ASSERT_EQ(printed.count(), 10);
    for (int k = 0; k < 10; ++k) {
        // The signal carries the number of pages printed so far and the total: 1 of 10 for the
        // first page, 10 of 10 for the last.
        EXPECT_EQ(printed[k][0].toInt(), k + 1);
        EXPECT_EQ(printed[k][1].toInt(), 10);
        // Requests are named by page index from 0. At least one is asked for, not exactly one, so
        // a repeated request does not fail the test.
        EXPECT_GE(tap->Count("RequestImage " + std::to_string(k) + " Print"), 1) << k;
    }
    EXPECT_EQ(tap->Count("RenderImage"), 0) << "nothing drawn on the GUI thread";
    EXPECT_EQ(errors->count(), 0);
}

// Cancelled part-way, a print draws no further page, is no failure, and what Qt had already
// spooled is withdrawn from the server (a paused queue keeps it waiting until then).
TEST_F(PrintWorkerQueueTest, ACancelledPrintDrawsNoFurtherPage) {
    // Paused before printing, so the job cannot finish before the cancellation reaches it.
    ASSERT_TRUE(queue.Pause());
    auto tap = std::make_shared<::Zarvel::Test::EngineTap>(OpenCoded(TenA4Pages()));
    Use(tap->View());
    QSignalSpy printed(worker.get(), &PrintWorker::PagesPrinted);
    // Cancels from inside the signal for the second page, while the print is still under way.
    QObject::connect(worker.get(), &PrintWorker::PagesPrinted, worker.get(), [this](int count) {
        if (count == 2)
            worker->CancelPrint();
    });
    LogCapture log;
    ModalDialogDriver driver;
    driver.onNext([](QWidget* dialog) { Press(dialog, "printButton"); });
    EXPECT_FALSE(PrintToTheEnd(*worker).has_value());
    // No page is reported after the cancellation, not even one that was already drawn.
    EXPECT_EQ(printed.count(), 2);
    // Pages are drawn a few ahead, so with two printed, indexes 2 to 5 may already have been
    // requested. From index 6 on there must be no request.
    for (int k = 6; k < 10; ++k)
        EXPECT_EQ(tap->Count("RequestImage " + std::to_string(k) + " Print"), 0) << k;
    EXPECT_TRUE(log.contains(google::GLOG_INFO, "Printing cancelled")) << log.dump();
    EXPECT_EQ(errors->count(), 0);
    // Polled, because the withdrawal reaches the server some time after the print has ended here.
    EXPECT_TRUE(QTest::qWaitFor([this] { return queue.PendingJobs() == 0; }, 15000)) << "the job is still on the server";
}

TEST_F(PrintWorkerQueueTest, CurrentPagePresetsTheDialog) {
    Use(OpenCoded(TenA4Pages()));
    int previewed = 0;
    PrintWith(
        [&previewed](QWidget* shown) {
            PrintDialog* dialog = AsPrintDialog(shown);
            Child<QRadioButton>(dialog, "currentPageRadiobutton")->setChecked(true);
            // Read inside the handler, as the dialog is there only while it is being answered.
            previewed = dialog->GetPreviewPageNumber();
            Press(dialog, "cancelButton");
        },
        nullptr, 4);
    // The worker takes the current page counted from 0 and the dialog shows it counted from 1, so
    // 4 becomes 5.
    EXPECT_EQ(previewed, 5);
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
