#pragma once

#include "DocumentCore.h"

#include <Pagiron/IDocumentController.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/IUndoRedoController.h>

#include <memory>

namespace Zarvel::PDF::Core {

// The objects handed to callers. Each holds its document weakly: once the document is closed
// (or was never there) every call answers empty and changes nothing.
std::shared_ptr<IDocumentView> MakeDocumentView(std::weak_ptr<DocumentCore> core);
std::shared_ptr<IDocumentController> MakeDocumentController(std::weak_ptr<DocumentCore> core);
std::shared_ptr<IUndoRedoController> MakeUndoRedoController(std::weak_ptr<DocumentCore> core);

}  // namespace Zarvel::PDF::Core
