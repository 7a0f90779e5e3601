#pragma once

namespace Zarvel::PDF {

// Called on the GUI thread, through posted calls.
class IUndoRedoObserver {
public:
    virtual ~IUndoRedoObserver() = default;
    virtual void OnUndoAvailabilityChanged() = 0;
    virtual void OnRedoAvailabilityChanged() = 0;
    virtual void OnBlockBegun() = 0;
    virtual void OnBlockEnded() = 0;
};

}  // namespace Zarvel::PDF
