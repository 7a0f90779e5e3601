#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QQmlApplicationEngine;
class QWidget;

namespace Zarvel::PDF {
class IDocumentInteractions;
namespace Convertation {
class ConverterController;
class ConvertationStatisticsController;
}  // namespace Convertation
namespace QML {
class FilesListModel;
class GuiLogsController;
}  // namespace QML
namespace Settings {
class FoldersSettings;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::UI {

// The state behind the convert window: the files to convert, the source and target format
// boxes, the progress status of a running conversion and its results. Combobox texts and
// entries are kept untranslated and translated when read. GUI thread only.
class ConvertWindowController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString sourceComboboxText READ GetSourceComboboxText WRITE SetSourceComboboxText NOTIFY
                   sourceComboboxTextChanged)
    Q_PROPERTY(QString destComboboxText READ GetDestComboboxText WRITE SetDestComboboxText NOTIFY
                   destComboboxTextChanged)
    Q_PROPERTY(QStringList sourceComboboxModel READ GetSourceComboboxModel WRITE SetSourceComboboxModel NOTIFY
                   sourceComboboxModelChanged)
    Q_PROPERTY(QStringList destComboboxModel READ GetDestComboboxModel WRITE SetDestComboboxModel NOTIFY
                   destComboboxModelChanged)
    Q_PROPERTY(QString progressStatus READ GetProgressStatus WRITE SetProgressStatus NOTIFY progressStatusChanged)
    Q_PROPERTY(bool convertationRunning READ IsConvertationRunning WRITE SetConvertationRunning NOTIFY
                   convertationRunningChanged)
    // Pages done and the pages of the running request's files that are converted a page at a
    // time, summed over those that have reported; 0 of 0 until one has.
    Q_PROPERTY(int pagesDone READ GetPagesDone NOTIFY pagesProgressChanged)
    Q_PROPERTY(int pagesTotal READ GetPagesTotal NOTIFY pagesProgressChanged)
    // The current request made results (the finished status shows them); set with the status.
    Q_PROPERTY(bool hasConvertedFiles READ HasConvertedFiles NOTIFY progressStatusChanged)
    // Files of the current request did not convert: the finished status names them.
    Q_PROPERTY(bool hasFailedFiles READ HasFailedFiles NOTIFY progressStatusChanged)
public:
    // Any collaborator may be null in tests that only record the show calls.
    ConvertWindowController(QQmlApplicationEngine* engine,
                            std::shared_ptr<Convertation::ConverterController> converterController,
                            std::shared_ptr<QML::GuiLogsController> guiLogsController,
                            std::shared_ptr<Convertation::ConvertationStatisticsController> statisticsController,
                            QObject* parent = nullptr);
    ~ConvertWindowController() override;

    // The folder dialog and the file manager; the real ones by default.
    void SetInteractions(std::shared_ptr<IDocumentInteractions> interactions);
    // Where the results of a temporary document are offered to go; the default documents
    // folder without it.
    void SetFoldersSettings(Settings::FoldersSettings* folders);
    // Tests shorten the wait before the heavy-file status.
    void SetHeavyFileInterval(int milliseconds);

    virtual void ShowWindow(QWidget* parent);
    // Appends the files to the window, creating and showing it when it does not exist.
    virtual void ShowWindowAndAppendFiles(const QList<QUrl>& urls, QWidget* parent);
    // As above with one temporary copy, which is deleted when the window closes.
    virtual void ShowWindowAndAppendTempFile(const QUrl& url, QWidget* parent);

    Q_INVOKABLE QML::FilesListModel* model() const;
    Q_INVOKABLE bool isFilesContainsSupportedExt(const QList<QUrl>& urls) const;

    QString GetSourceComboboxText() const;
    void SetSourceComboboxText(const QString& text);
    QString GetDestComboboxText() const;
    void SetDestComboboxText(const QString& text);
    QStringList GetSourceComboboxModel() const;
    void SetSourceComboboxModel(const QStringList& entries);
    QStringList GetDestComboboxModel() const;
    void SetDestComboboxModel(const QStringList& entries);
    QString GetProgressStatus() const;
    void SetProgressStatus(const QString& status);
    bool IsConvertationRunning() const;
    bool HasConvertedFiles() const;
    int GetPagesDone() const;
    int GetPagesTotal() const;
    bool HasFailedFiles() const;
    void SetConvertationRunning(bool running);

    // What the window's signals reach.
    void AppendFilesByDrag(const QList<QUrl>& urls);
    void AppendFilesByFileExplorer(const QList<QUrl>& urls);
    void ConvertFiles(bool isMergeNeeded);
    void CancelConvertation();
    void OpenConvertedFiles();
    void HandleSourceComboboxItemSelected(int index);
    void HandleDestComboboxItemSelected(int index);
    // Deletes every temporary document handed in since the window opened.
    void RemoveTempDoc();

signals:
    void sourceComboboxTextChanged();
    void destComboboxTextChanged();
    void sourceComboboxModelChanged();
    void destComboboxModelChanged();
    void showErrorMessage(QString message);
    void progressStatusChanged();
    void pagesProgressChanged();
    void convertationRunningChanged(bool isRunning);
    void modelEmpty();
    void FilesAdded();
    void ConvertWindowShown();
    void ConvertWindowClosing();
    void OpenDocuments(QList<QUrl> urls);

protected:
    void AppendFiles(const QList<QUrl>& urls);
    // A temporary document of the window, deleted by RemoveTempDoc.
    void SetTempDoc(const QUrl& url);
    // Empties the state of a window that is about to be created.
    void Clear();
    void CreateConvertWindow(QWidget* parent);
    void ReloadComboboxes();

private:
    void AppendFilesBy(const QList<QUrl>& urls, const QString& method);
    void UpdateComboboxesForFiles();
    void SetupConvertationController();
    // Stops the heavy-file timer and follows the conversion controller's running state.
    void StopAndRecheck();
    void HandleConvertationFinished();

    class Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Zarvel::PDF::UI
