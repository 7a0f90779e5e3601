#pragma once

#include <Pagiron/IUndoRedoObserver.h>

#include <cstdint>

namespace Zarvel::PDF {

// Undo history of one document. Blocks nest; the outermost kept block is one undo step.
class IUndoRedoController {
public:
    virtual ~IUndoRedoController() = default;
    virtual void AddObserver(IUndoRedoObserver* observer) = 0;
    virtual void RemoveObserver(IUndoRedoObserver* observer) = 0;
    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void BeginBlock() = 0;
    // Closes the innermost block: keep = false takes back every change since its BeginBlock.
    virtual void EndBlock(bool keep) = 0;
    virtual bool IsBlocked() const = 0;
    // Names the current place in the history: a document back at a place has the mark it had
    // there, and every other place has another.
    virtual uint64_t HistoryMark() const = 0;
};

}  // namespace Zarvel::PDF
