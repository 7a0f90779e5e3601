#pragma once

#include <Foundation/ioPath.h>

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace Zarvel::PDF {

struct DocumentProperties;

// The dialogs and outside programs that the model controller and the save strategy reach
// for the user. Each call runs modally and returns the user's answer.
class IDocumentInteractions {
public:
    // Buttons of AskSave, combinable.
    enum Buttons { Ok = 1, Cancel = 2, Discard = 4 };
    // Answers of AskSave.
    enum Answer { Cancelled = 0, Accepted = 1, Discarded = 2 };

    virtual ~IDocumentInteractions() = default;
    // The password typed for the file; empty when the prompt was rejected. After a password
    // that did not open the file, the prompt says so.
    virtual std::optional<std::string> AskPassword(const QString& fileName, bool afterWrongPassword) = 0;
    // The question is translated by the dialog; closing it answers Cancelled.
    virtual int AskSave(const QString& question, int buttons, QWidget* parent) = 0;
    virtual void ShowProperties(const DocumentProperties& properties) = 0;
    // Empty when cancelled.
    virtual QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                                    const QString& filter) = 0;
    // The mail launcher's result: 0 started, 1 the client did not start, 2 mailto did not open.
    virtual int SendDocument(const QString& path) = 0;
    // A folder chosen by the user (folders only); empty when cancelled.
    virtual QString GetExistingDirectory(const QString& caption, const QString& startFolder) = 0;
    // Shows the file selected in the desktop's file manager.
    virtual void ShowInFileManager(const ioPath& file) = 0;
    // Existing files chosen by the user; empty when cancelled. The dialog preselects
    // *selectedFilter and writes the confirmed filter back into it.
    virtual QList<QUrl> GetOpenFileUrls(QWidget* parent, const QString& caption, const QUrl& startFolder,
                                        const QString& filters, QString* selectedFilter) = 0;
};

// The real password, save, properties and file dialogs and the mail launcher.
class DefaultDocumentInteractions : public IDocumentInteractions {
public:
    std::optional<std::string> AskPassword(const QString& fileName, bool afterWrongPassword) override;
    int AskSave(const QString& question, int buttons, QWidget* parent) override;
    void ShowProperties(const DocumentProperties& properties) override;
    QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                            const QString& filter) override;
    int SendDocument(const QString& path) override;
    QString GetExistingDirectory(const QString& caption, const QString& startFolder) override;
    void ShowInFileManager(const ioPath& file) override;
    QList<QUrl> GetOpenFileUrls(QWidget* parent, const QString& caption, const QUrl& startFolder,
                                const QString& filters, QString* selectedFilter) override;
};

}  // namespace Zarvel::PDF
