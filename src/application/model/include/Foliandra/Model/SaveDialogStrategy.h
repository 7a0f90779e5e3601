#pragma once

#include <Foliandra/Model/ISaveStrategy.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace Zarvel::PDF {

class IDocumentInteractions;
class IGSHelper;

// The message that refuses a Save As onto the file of another open document.
QString PathInUseText(const QString& path);
// Tells the user that the chosen file is open in another tab; true when the user goes on to
// choose another name, false when the Save As is cancelled.
bool AskForAnotherName(IDocumentInteractions& interactions, const QString& path, QWidget* parent);
// Asks before a document is saved over its file that another program has changed; closing
// also offers to discard the document's changes.
SaveDecision AskToSaveOverChangedFile(IDocumentInteractions& interactions, const QString& path, bool closing,
                                      QWidget* parent);

// Whether the file exists and the user may not write it (its mode, an immutable file, a file
// system mounted read-only): saving in place would have to replace it against its mode.
bool IsReadOnlyFile(const QString& path);
// The message that a document's file is read-only, offering Save As.
QString ReadOnlyFileText(const QString& path);

// Asks the user: save, discard or cancel, and where to save a document under a new name.
class SaveDialogStrategy : public ISaveStrategy {
public:
    // Without interactions the default dialogs are used.
    SaveDialogStrategy(const std::shared_ptr<const IGSHelper>& gsHelper, QWidget* parentWidget,
                       std::shared_ptr<IDocumentInteractions> interactions = nullptr);
    ~SaveDialogStrategy() override;

    SaveDecision AskToSave(const ioPath& path, Invoker::Type invoker) override;
    SaveDecision AskToSaveOverChangedFile(const ioPath& path, Invoker::Type invoker) override;
    SaveDecision AskToSaveReadOnlyFileAs(const ioPath& path, Invoker::Type invoker) override;
    SaveAsAnswer AskSavePath(const ioPath& currentPath, Invoker::Type invoker) override;
    bool ReportPathInUse(const ioPath& path) override;

private:
    SaveDecision Ask(const ioPath& path, Invoker::Type invoker);

    std::shared_ptr<const IGSHelper> gsHelper;
    QPointer<QWidget> parentWidget;
    std::shared_ptr<IDocumentInteractions> interactions;
};

}  // namespace Zarvel::PDF
