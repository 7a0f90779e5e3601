#pragma once

#include <Foliandra/View/Invoker.h>
#include <Foundation/ioPath.h>

#include <cstdint>

namespace Zarvel::PDF {

enum class SaveDecision : std::int32_t {
    Save = 0,
    DontSave = 1,  // go on without saving
    Cancel = 2,    // abandon what wanted the save
};

struct SaveAsAnswer {
    SaveDecision decision = SaveDecision::Cancel;
    ioPath path;  // the chosen file when decision is Save, else empty
};

// What the tab layer asks before it saves a document.
class ISaveStrategy {
public:
    virtual ~ISaveStrategy() = default;
    // Before saving in place; the question names the document's file.
    virtual SaveDecision AskToSave(const ioPath& path, Invoker::Type invoker) = 0;
    // Before saving in place over a file that another program has changed since the document
    // read or wrote it: the question says so.
    virtual SaveDecision AskToSaveOverChangedFile(const ioPath& path, Invoker::Type invoker) = 0;
    // Before saving in place over a file the user may not write (IsReadOnlyFile): the message
    // names it and offers Save As. Save: go on to choose another file.
    virtual SaveDecision AskToSaveReadOnlyFileAs(const ioPath& path, Invoker::Type invoker) = 0;
    // For Save As and for documents without a file; currentPath may be empty.
    virtual SaveAsAnswer AskSavePath(const ioPath& currentPath, Invoker::Type invoker) = 0;
    // The chosen file is open in another tab: tells the user to choose another name. True when
    // the user goes on to choose one, false when the Save As is cancelled.
    virtual bool ReportPathInUse(const ioPath& path) = 0;
};

}  // namespace Zarvel::PDF
