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

// Asks the user: save, discard or cancel, and where to save a document under a new name.
class SaveDialogStrategy : public ISaveStrategy {
public:
    // Without interactions the default dialogs are used.
    SaveDialogStrategy(const std::shared_ptr<const IGSHelper>& gsHelper, QWidget* parentWidget,
                       std::shared_ptr<IDocumentInteractions> interactions = nullptr);
    ~SaveDialogStrategy() override;

    SaveDecision AskToSave(Invoker::Type invoker) override;
    SaveAsAnswer AskSavePath(const ioPath& currentPath, Invoker::Type invoker) override;
    void ReportPathInUse(const ioPath& path) override;

private:
    SaveDecision Ask(Invoker::Type invoker);

    std::shared_ptr<const IGSHelper> gsHelper;
    QPointer<QWidget> parentWidget;
    std::shared_ptr<IDocumentInteractions> interactions;
};

}  // namespace Zarvel::PDF
