#pragma once

#include <Foliandra/Workers/PrintDialogParams.h>

#include <QObject>

#include <memory>
#include <optional>

namespace Zarvel::App {
class ILookAndFeelManager;
}

namespace Zarvel::PDF {

class IDocumentView;

// Prints one document: runs the print dialog and sends the chosen pages to the printer.
class PrintWorker : public QObject {
    Q_OBJECT
public:
    PrintWorker(std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel,
                std::shared_ptr<IDocumentView> documentView, QObject* parent = nullptr);
    ~PrintWorker() override;

    // The document may be printed only in low resolution; kept for the following prints.
    void SetLowResolutionMode(bool value);
    // The choices of an accepted print of the document shown at that page; empty when nothing
    // was printed.
    std::optional<PrintDialogParams> Print(int currentPageIndex);

signals:
    // The printer is not usable.
    void PrintError();

private:
    std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel;
    std::shared_ptr<IDocumentView> documentView;
    bool lowResolution = false;
};

}  // namespace Zarvel::PDF
