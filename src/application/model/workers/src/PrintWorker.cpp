#include <Foliandra/Workers/PrintWorker.h>

#include <glog/logging.h>

namespace Zarvel::PDF {

PrintWorker::PrintWorker(std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel_,
                         std::shared_ptr<IDocumentView> documentView_, QObject* parent)
    : QObject(parent), lookAndFeel(std::move(lookAndFeel_)), documentView(std::move(documentView_)) {}

PrintWorker::~PrintWorker() = default;

void PrintWorker::SetLowResolutionMode(bool value) { lowResolution = value; }

std::optional<PrintDialogParams> PrintWorker::Print(int currentPageIndex) {
    LOG(INFO) << "Printing is not available in this build; page " << currentPageIndex << " not printed";
    return std::nullopt;
}

}  // namespace Zarvel::PDF
