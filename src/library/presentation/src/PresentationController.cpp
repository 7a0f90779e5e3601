#include <Slidara/PresentationController.h>

namespace Zarvel::PDF::Presentation {

PresentationController::PresentationController(const std::shared_ptr<IDocumentRegistry>& registry_)
    : registry(registry_) {}

PresentationController::~PresentationController() = default;

void PresentationController::EnterSlidara(int, int) {}

void PresentationController::CloseSlidara() {}

}  // namespace Zarvel::PDF::Presentation
