/*
 * Runs a print from the first question to the print server up to the job's hand-over. Print makes
 * a watch and returns; once the server's answer is in, PrintAfterAnswer shows the dialogs,
 * PrintPages draws the chosen pages, and the watch then follows the job or withdraws it. The
 * preview and the drawing share pageData, which is made anew for each print, while the settings
 * stay for the next one. Waiting for a page runs a nested event loop, so a cancel can come in
 * between and is noticed through a shared flag.
 */
#include <Foliandra/Workers/PrintWorker.h>

#include <Foliandra/Model/Preview.h>
#include <Foliandra/Print/PrintDialog.h>
#include <Foliandra/Workers/EnterExitGuard.h>
#include <Foliandra/Workers/PrintPageData.h>

#include "PrintJobWatch.h"
#include "SystemPrintRange.h"
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QTimer>

#include <glog/logging.h>


namespace Zarvel::PDF {

namespace {

// Fixes the pixel size of pages on the paper: a side of 8 inches is 2400 pixels.
constexpr int kPrintResolution = 300;
// Pages asked of the engine's pool before the one being printed, so its workers keep busy.
constexpr size_t kPagesAhead = 3;
// A page the pool has not drawn by then is drawn on this thread.
constexpr int kPageWaitMs = 10000;
// A print that takes longer than this shows its progress.
constexpr int kProgressDelayMs = 500;

const char* FormatName(QPrinter::OutputFormat format) {
    switch (format) {
    case QPrinter::NativeFormat:
        return "NativeFormat";
    case QPrinter::PdfFormat:
        return "PdfFormat";
    }
    return "";
}

const char* RangeName(QPrinter::PrintRange range) {
    switch (range) {
    case QPrinter::AllPages:
        return "AllPages";
    case QPrinter::Selection:
        return "Selection";
    case QPrinter::PageRange:
        return "PageRange";
    case QPrinter::CurrentPage:
        return "CurrentPage";
    }
    return "";
}

// Values other than 0, 2 and 3 mean automatic. FromDuplex writes that mode as 1, so a stored 7
// would come back as 1; the two switches must be changed together.
QPrinter::DuplexMode ToDuplex(int value) {
    switch (value) {
    case 0:
        return QPrinter::DuplexNone;
    case 2:
        return QPrinter::DuplexLongSide;
    case 3:
        return QPrinter::DuplexShortSide;
    default:
        return QPrinter::DuplexAuto;
    }
}

int FromDuplex(QPrinter::DuplexMode mode) {
    switch (mode) {
    case QPrinter::DuplexNone:
        return 0;
    case QPrinter::DuplexLongSide:
        return 2;
    case QPrinter::DuplexShortSide:
        return 3;
    default:
        return 1;
    }
}

// The area inside the margins, at the printer's current resolution, so the resolution has to be
// set before this is asked.
QRect PaintRectPixels(const QPrinter& printer) { return printer.pageLayout().paintRectPixels(printer.resolution()); }

// The image drawn unscaled and centred on the printable area; larger images are cut.
QPoint CentredOffset(const QRect& area, const QImage& image) {
    // An image 2400 wide on an area of 2000 gets the offset -200 and loses 200 pixels on each
    // side.
    return {(area.width() - image.width()) / 2, (area.height() - image.height()) / 2};
}

}  // namespace

PrintWorker::PrintWorker(std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel_,
                         std::shared_ptr<IDocumentView> documentView_, QObject* parent)
    : QObject(parent), lookAndFeel(std::move(lookAndFeel_)), documentView(std::move(documentView_)) {}

PrintWorker::~PrintWorker() = default;

// Read at each drawing, so it affects the preview as well as the printed pages.
void PrintWorker::SetLowResolutionMode(bool value) { lowResolution = value; }

// Puts remembered settings on a new printer; without any, the printer keeps its defaults.
void PrintWorker::ApplySettings(QPrinter& printer, const std::optional<PrintSettings>& values) const {
    if (!values)
        return;
    printer.setCopyCount(values->copies);
    printer.setCollateCopies(values->collate);
    switch (values->range) {
    case PrintRange::All:
        printer.setPrintRange(QPrinter::AllPages);
        break;
    case PrintRange::Current:
        printer.setPrintRange(QPrinter::CurrentPage);
        break;
    case PrintRange::Range:
        printer.setPrintRange(QPrinter::PageRange);
        break;
    }
    // Auto also becomes a portrait sheet; pages that lie the other way are then turned while they
    // are drawn, not by the printer.
    printer.setPageOrientation(values->placement.orientation == PrintOrientation::Landscape ? QPageLayout::Landscape
                                                                                            : QPageLayout::Portrait);
    printer.setDuplex(ToDuplex(values->duplex));
    if (!values->paperSize.isEmpty()) {
        // The paper is remembered by name and looked up among the sizes this printer supports; if
        // none matches, its current size stays.
        for (const QPageSize& size : QPrinterInfo(printer).supportedPageSizes()) {
            if (size.name() == values->paperSize) {
                printer.setPageSize(size);
                break;
            }
        }
    }
}

// The reverse of ApplySettings, though not an exact one: a portrait layout is read as Auto, and a
// printed selection as all pages. The scaling and the page subset are unknown to the printer and
// keep their values.
void PrintWorker::ReadPrinterSettings(const QPrinter& printer, std::optional<PrintSettings>& values) const {
    if (!values)
        values = PrintSettings();
    values->copies = printer.copyCount();
    values->collate = printer.collateCopies();
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        values->range = PrintRange::Range;
        break;
    case QPrinter::CurrentPage:
        values->range = PrintRange::Current;
        break;
    default:
        values->range = PrintRange::All;
        break;
    }
    const QPageLayout layout = printer.pageLayout();
    values->placement.orientation =
        layout.orientation() == QPageLayout::Landscape ? PrintOrientation::Landscape : PrintOrientation::Auto;
    values->duplex = FromDuplex(printer.duplex());
    values->paperSize = layout.pageSize().name();
}

void PrintWorker::ReadDialogSettings(const PrintDialog& dialog, std::optional<PrintSettings>& values) const {
    if (!values)
        values = PrintSettings();
    values->copies = dialog.GetCopyCount();
    values->collate = dialog.IsCollateCopies();
    values->range = dialog.GetRangeMode();
    values->subset = dialog.GetPageSubset();
    values->paperSize = dialog.GetPaperFormatName();
    values->placement = dialog.GetPagePlacement();
}

// Returns before anything is printed; the result arrives through `done`, which gets nullopt if no
// print came about. `asking` covers just the wait for the server, and a second call during that
// wait is turned down at once.
void PrintWorker::Print(int currentPageIndex, Done done) {
    if (asking) {
        LOG(INFO) << "Zarvel::PDF::PrintWorker::Print: a print of this document is asking the print server already";
        done(std::nullopt);
        return;
    }
    const QString docName = QFileInfo(QString::fromStdString(documentView->GetFilePath().utf8string())).fileName();
    // The newest job before this print is asked for before the dialog opens. Qt asks CUPS on
    // this thread from the answer on (the printer, its list, its page sizes): a server that does
    // not answer the watch's first question would freeze the window for minutes.
    auto* watch = new PrintJobWatch(docName, PrintJobWatch::kAnswerTime, this);
    // The worker is the watch's parent and also the context of the connection below: if it goes
    // before the answer, the watch goes with it and the handler does not run.
    asking = true;
    // Queued: the watch is taken over once its signal has returned.
    connect(
        watch, &PrintJobWatch::FirstAnswer, this,
        [this, watch, currentPageIndex, done = std::move(done)](bool answers) {
            asking = false;
            done(PrintAfterAnswer(std::unique_ptr<PrintJobWatch>(watch), answers, currentPageIndex));
        },
        Qt::QueuedConnection);
}

std::optional<PrintDialogParams> PrintWorker::PrintAfterAnswer(std::unique_ptr<PrintJobWatch> watch, bool answers,
                                                               int currentPageIndex) {
    const QString docName = QFileInfo(QString::fromStdString(documentView->GetFilePath().utf8string())).fileName();
    // The unique_ptr must be the sole owner from here on, or the worker could delete the watch as
    // its child as well. Each early return below then ends the watch.
    watch->setParent(nullptr);
    if (!answers) {
        LOG(ERROR) << "Zarvel::PDF::PrintWorker::Print: the print server does not answer";
        emit PrintJobLost(tr("The print server does not answer; \"%1\" cannot be printed.").arg(docName));
        return std::nullopt;
    }
    QPrinter printer(QPrinter::HighResolution);
    LOG(INFO) << "Zarvel::PDF::PrintWorker::Print: Printer name: " << printer.printerName().toStdString()
              << "; format: " << FormatName(printer.outputFormat());
    // With no printer installed Qt falls back to PDF output, so the format is checked along with
    // validity.
    if (!printer.isValid() || printer.outputFormat() != QPrinter::NativeFormat) {
        LOG(ERROR) << "Zarvel::PDF::PrintWorker::Print: Printer is not valid or unavailable";
        emit PrintError();
        return std::nullopt;
    }

    // Later prints start from the settings of the one before. The first takes the printer's own,
    // but with one-sided printing.
    if (settings) {
        ApplySettings(printer, settings);
    } else {
        ReadPrinterSettings(printer, settings);
        settings->duplex = 0;
    }

    const int pageCount = documentView->GetPageCount();
    printer.setDocName(docName);
    printer.setFromTo(1, pageCount);
    printer.setResolution(kPrintResolution);
    // Needed after the first branch too: only here does the 0 just set reach the printer.
    printer.setDuplex(ToDuplex(settings->duplex));

    // Made before the dialog, whose preview already draws through it, and still needed by
    // PrintPages after the dialog is closed.
    const EnterExitGuard pageDataGuard([this] { pageData = std::make_unique<PageData>(documentView, &placement); },
                                       [this] { pageData.reset(); });

    PrintDialogParams result;
    std::vector<int> pages;
    {
        // The dialog counts pages from 1, the caller from 0.
        PrintDialog dialog(&printer, *settings, currentPageIndex + 1, pageCount, lookAndFeel, nullptr);
        // Connected before the first UpdatePreview, so that its paint request already finds
        // RenderPreview.
        connect(&dialog, &PrintDialog::paintRequested, this, [this, &dialog] { RenderPreview(dialog); });
        dialog.UpdatePreview();
        const int answer = dialog.exec();
        // 0 means the dialog was left without printing, 2 that the system's dialog is to follow;
        // other answers print directly. Leaving here keeps the remembered settings as they were.
        if (answer == 0)
            return std::nullopt;

        ReadDialogSettings(dialog, settings);
        result.details = dialog.IsAdvanced();
        pages = dialog.GetPagesToPrint();

        if (answer == 2) {
            QPrintDialog system(&printer, nullptr);
            system.setOption(QAbstractPrintDialog::PrintPageRange, true);
            system.setOption(QAbstractPrintDialog::PrintSelection, false);
            system.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
            system.setOption(QAbstractPrintDialog::PrintToFile, false);
            system.setMinMax(1, pageCount);
            SystemPrintRange::Show(system, printer, pages, pageCount);
            if (system.exec() != QDialog::Accepted)
                return std::nullopt;
            // The system dialog has the last word on copies, range, paper, orientation and duplex,
            // while the scaling chosen in the first dialog stays.
            ReadPrinterSettings(printer, settings);
            result.advanced = true;
            pages = SystemPrintRange::Chosen(printer, pageCount);
        }
    }
    // Copies the settings into the base part of the result; `details` and `advanced`, set above,
    // are not touched.
    static_cast<PrintSettings&>(result) = *settings;

    const QRect rectPixels = PaintRectPixels(printer);
    LOG(INFO) << "Zarvel::PDF::PrintWorker::Print: After dialog. Printer name: " << printer.printerName().toStdString()
              << "; format: " << FormatName(printer.outputFormat()) << "; print range: " << RangeName(printer.printRange())
              << "; printer resolution: " << printer.resolution() << "; page rect: Rect(" << rectPixels.x() << ", "
              << rectPixels.y() << ", " << rectPixels.width() << ", " << rectPixels.height()
              << "); Low res mode: " << (lowResolution ? 1 : 0);

    // Has to be tested before PrintPages, because beginning to paint already opens the job.
    if (pages.empty()) {
        // A painter that draws nothing still makes the printer eject a blank sheet.
        LOG(INFO) << "Zarvel::PDF::PrintWorker::Print: No page to print";
        return std::nullopt;
    }
    const Outcome outcome = PrintPages(printer, settings->placement, pages);
    // The watch may be destroyed right after Withdraw, as the cancelling runs on a thread that
    // outlives it.
    if (outcome == Outcome::Cancelled) {
        // Qt cannot drop a job it spools for CUPS: the pages drawn so far went to the server.
        watch->Withdraw(printer.printerName());
        LOG(INFO) << "Zarvel::PDF::PrintWorker::Print: Printing cancelled; the pages drawn so far are withdrawn "
                     "from the print server";
        return std::nullopt;
    }
    if (outcome == Outcome::Failed) {
        LOG(ERROR) << "Zarvel::PDF::PrintWorker::Print: Printing failed on printer " << printer.printerName().toStdString();
        emit PrintError();
        return std::nullopt;
    }
    // Handing the job over does not mean it prints: the server may lose it afterwards.
    PrintJobWatch* following = watch.release();
    // The worker owns the watch again, as it must live on after this method returns; Finished
    // removes it earlier.
    following->setParent(this);
    connect(following, &PrintJobWatch::Finished, following, &QObject::deleteLater);
    connect(following, &PrintJobWatch::Lost, this, &PrintWorker::PrintJobLost);
    // Comes after the connections, so no signal is missed, and after PrintPages has ended the
    // painter, which hands the job over.
    following->Start(printer.printerName());
    return result;
}

// `pages` counts from 1 and pageData from 0, hence the -1 below. Needs pageData and a printer set
// up in full, because the rectangles are read once and serve the whole print.
PrintWorker::Outcome PrintWorker::PrintPages(QPrinter& printer, const PagePlacement& pagePlacement,
                                             const std::vector<int>& pages) {
    QPainter painter;
    if (!painter.begin(&printer) || !painter.isActive())
        return Outcome::Failed;
    // Clears a cancel left over from an earlier print, which would otherwise stop this one at its
    // first page.
    cancelled = false;
    const int total = static_cast<int>(pages.size());
    QProgressDialog progress(tr("Printing..."), tr("Cancel"), 0, total);
    progress.setObjectName(QStringLiteral("printProgress"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(kProgressDelayMs);
    // The signal also carries the total, which Qt drops for a slot that takes one number.
    connect(this, &PrintWorker::PagesPrinted, &progress, &QProgressDialog::setValue);
    connect(&progress, &QProgressDialog::canceled, this, &PrintWorker::CancelPrint);

    const QRect rectPoints = printer.pageLayout().paintRectPoints();
    const QRect rectPixels = PaintRectPixels(printer);
    size_t asked = 0;
    // `asked` runs ahead of k and is not reset: with ten pages, k = 0 asks for the first three,
    // and each later step adds one until all are asked for.
    for (size_t k = 0; k < pages.size(); ++k) {
        // The pool draws the next pages while this one is waited for.
        for (; !cancelled && asked < std::min(pages.size(), k + kPagesAhead); ++asked)
            pageData->PreparePage(pages[asked] - 1, rectPoints, rectPixels, pagePlacement);
        const int index = pages[k] - 1;
        WaitForPage(index, rectPoints, rectPixels, pagePlacement, progress);
        // Checked after the wait, where a cancel is most likely to come in, and before a new sheet
        // is started.
        if (cancelled) {
            painter.end();
            return Outcome::Cancelled;
        }
        // Beginning to paint has opened the first sheet already; another newPage there would leave
        // it blank.
        if (k > 0 && !printer.newPage()) {
            painter.end();
            return Outcome::Failed;
        }
        // Gives the pool's image if it arrived in time, and otherwise draws the page here, so a
        // slow pool delays a print but leaves out no page.
        QImage image = pageData->RenderPage(index, rectPoints, rectPixels, pagePlacement);
        // The local image shares its pixels with the holder's and keeps them alive, so the holder
        // can let go before the painting.
        pageData->ReleasePage(index);
        if (lowResolution)
            image = ResampleToLowResolution(image, printer.resolution());
        painter.drawImage(CentredOffset(rectPixels, image), image);
        // Updating a modal progress dialog makes Qt process events, so a press on Cancel can
        // arrive here; the next round then asks for no more pages and leaves after WaitForPage.
        emit PagesPrinted(static_cast<int>(k) + 1, total);
    }
    // Ending the painter completes the job, so a failure here still counts as a failed print.
    return painter.end() ? Outcome::Printed : Outcome::Failed;
}

// Waits in a nested event loop, since the pool's images are delivered through this thread's
// events. It ends when the page is drawn, the time is up or the print is cancelled; the caller
// tells these apart by `cancelled` alone.
void PrintWorker::WaitForPage(int index, const QRect& rectPoints, const QRect& rectPixels,
                              const PagePlacement& pagePlacement, const QWidget& progress) {
    const QPointer<UI::Preview> page = pageData->GetPage(index);
    if (!page)
        return;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The signal just wakes the loop, and IsDrawn decides. As that is asked before the first exec,
    // an image that came earlier is not waited for.
    connect(page.data(), &UI::Preview::ImageChanged, &loop, &QEventLoop::quit);
    limit.start(kPageWaitMs);
    waiting = &loop;
    // Until the modal progress shows, what the user does waits: the document must stay open.
    while (!cancelled && limit.isActive() && !pageData->IsDrawn(index, rectPoints, rectPixels, pagePlacement))
        loop.exec(progress.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // The loop is a local object, so CancelPrint must not find its address afterwards.
    waiting = nullptr;
}

// The flag alone would not end a wait in progress, so the loop is woken as well; it is set first,
// so the woken loop sees it.
void PrintWorker::CancelPrint() {
    cancelled = true;
    if (waiting)
        waiting->quit();
}

// Runs on each paint request of the dialog. While the image is missing it shows nothing and leaves
// a connection that asks the dialog to update once the image changes; a later run then finds it
// and composes the sheet.
void PrintWorker::RenderPreview(PrintDialog& dialog) {
    const PagePlacement previewPlacement = dialog.GetPagePlacement();
    const int index = dialog.GetPreviewPageNumber() - 1;
    if (index < 0) {
        dialog.SetPreviewImage(QImage());
        return;
    }
    QPrinter* printer = dialog.printer();
    const QRect rectPoints = printer->pageLayout().paintRectPoints();
    const QRect rectPixels = PaintRectPixels(*printer);

    // The paper or the scaling may have changed since the last call; an image that still fits is
    // kept, others are requested anew.
    pageData->PreparePage(index, rectPoints, rectPixels, previewPlacement);
    const QPointer<UI::Preview> page = pageData->GetPage(index);
    if (!page)
        return;
    if (!page->IsImageValid()) {
        dialog.SetPreviewImage(QImage());
        // One refresh connection per page object, however often the preview asks.
        connect(page.data(), &UI::Preview::ImageChanged, &dialog, &PrintDialog::UpdatePreview, Qt::UniqueConnection);
        return;
    }
    // The image is here, so later changes of this page need not refresh the dialog; the connection
    // is made again when an image is missing.
    disconnect(page.data(), nullptr, &dialog, nullptr);
    QImage image = page->GetImage();
    const auto info = documentView->GetPage(index)->GetPageInfo();
    QSizeF docSize = info ? QSizeF(info->width, info->height) : QSizeF();
    if (lowResolution)
        image = ResampleToLowResolution(image, printer->resolution());
    // Swapped like the drawn image, so the size reported to the dialog matches what it shows.
    if (PlacementTurnsPage(previewPlacement, docSize, rectPoints))
        docSize.transpose();
    dialog.SetPreviewScaleInfo(docSize);

    // As large as the printable area in printer pixels and drawn with the same offset as the
    // print, so cut edges show as they will on paper. A new QImage holds undefined pixels until it
    // is filled.
    QImage sheet(rectPixels.size(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        // The inner block ends the painter before the sheet is handed to the dialog.
        QPainter painter(&sheet);
        painter.drawImage(CentredOffset(rectPixels, image), image);
    }
    dialog.SetPreviewImage(sheet);
}

}  // namespace Zarvel::PDF
