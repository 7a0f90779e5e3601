#pragma once

#include <Foliandra/Workers/PrintDialogParams.h>

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QEventLoop;
class QPrinter;
class QRect;
class QWidget;

namespace Zarvel::App {
class ILookAndFeelManager;
}

namespace Zarvel::PDF {

class IDocumentView;
class PrintDialog;
class PrintJobWatch;

// Prints one document: runs the print dialog with its preview, remembers the choices for the
// document's next print and paints the chosen pages on the system's default printer.
class PrintWorker : public QObject {
    Q_OBJECT
public:
    class PageData;

    PrintWorker(std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel,
                std::shared_ptr<IDocumentView> documentView, QObject* parent = nullptr);
    ~PrintWorker() override;

    // The document may be printed only in low resolution; kept for the following prints.
    void SetLowResolutionMode(bool value);
    using Done = std::function<void(const std::optional<PrintDialogParams>&)>;

    // Starts a print request on the GUI thread. The print server is asked first, in the
    // background: the window goes on meanwhile, and the dialog follows from the answer. `done`
    // gets the choices of an accepted print, empty when nothing was printed (also when the print
    // was cancelled or a print of this worker was under way); once, from the event loop or
    // within the call, and never once the worker is gone.
    void Print(int currentPageIndex, Done done);

public slots:
    // Stops the running print before its next page; the job of the pages drawn so far is
    // withdrawn from the print server.
    void CancelPrint();

signals:
    // The printer is not usable, or the job failed.
    void PrintError();
    // A job will not print (the server did not answer before the print, or lost, aborted or
    // cancelled the handed-over job, or stopped answering); the text tells the user.
    void PrintJobLost(const QString& message);
    // The running print has handed this many of its pages to the printer.
    void PagesPrinted(int printed, int total);

private:
    enum class Outcome { Printed, Failed, Cancelled };

    // The print request once the server has answered (`answers`) the watch's first question.
    std::optional<PrintDialogParams> PrintAfterAnswer(std::unique_ptr<PrintJobWatch> watch, bool answers,
                                                      int currentPageIndex);
    void RenderPreview(PrintDialog& dialog);
    Outcome PrintPages(QPrinter& printer, const PagePlacement& placement, const std::vector<int>& pages);
    // Runs the event loop until the pool has drawn the page for the printer, the print is
    // cancelled or the wait has lasted too long.
    void WaitForPage(int index, const QRect& rectPoints, const QRect& rectPixels, const PagePlacement& placement,
                     const QWidget& progress);
    void ApplySettings(QPrinter& printer, const std::optional<PrintSettings>& values) const;
    void ReadPrinterSettings(const QPrinter& printer, std::optional<PrintSettings>& values) const;
    void ReadDialogSettings(const PrintDialog& dialog, std::optional<PrintSettings>& values) const;

    std::unique_ptr<PageData> pageData;
    bool cancelled = false;
    bool asking = false;  // a print waits for the server's first answer
    QEventLoop* waiting = nullptr;  // while a page is waited for
    bool lowResolution = false;
    std::optional<PrintSettings> settings;
    PagePlacement placement;
    std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel;
    std::shared_ptr<IDocumentView> documentView;
};

}  // namespace Zarvel::PDF
