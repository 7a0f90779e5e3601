#pragma once

#include <Foliandra/Workers/PrintDialogParams.h>

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

class QPrinter;

namespace Zarvel::App {
class ILookAndFeelManager;
}

namespace Zarvel::PDF {

class IDocumentView;
class PrintDialog;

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
    // Runs the whole print request on the GUI thread; the choices of an accepted print, empty
    // when nothing was printed.
    std::optional<PrintDialogParams> Print(int currentPageIndex);

signals:
    // The printer is not usable, or the job failed.
    void PrintError();
    // A handed-over job will not print (the server lost, aborted or cancelled it, or stopped
    // answering); the text tells the user.
    void PrintJobLost(const QString& message);

private:
    void RenderPreview(PrintDialog& dialog);
    bool PrintPages(QPrinter& printer, const PagePlacement& placement, const std::vector<int>& pages);
    void ApplySettings(QPrinter& printer, const std::optional<PrintSettings>& values) const;
    void ReadPrinterSettings(const QPrinter& printer, std::optional<PrintSettings>& values) const;
    void ReadDialogSettings(const PrintDialog& dialog, std::optional<PrintSettings>& values) const;

    std::unique_ptr<PageData> pageData;
    bool lowResolution = false;
    std::optional<PrintSettings> settings;
    PagePlacement placement;
    std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel;
    std::shared_ptr<IDocumentView> documentView;
};

}  // namespace Zarvel::PDF
