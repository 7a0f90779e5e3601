#pragma once

#include <Foliandra/Statistics/MergeDocsParams.h>

#include <Foundation/ioPath.h>

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QQmlApplicationEngine;
class QWidget;

namespace Zarvel::PDF {
class IDocumentInteractions;
class IDocumentRegistry;
class ModelController;
namespace QML {
class FilesListModel;
}
namespace Settings {
class SettingsController;
}
namespace Statistics {
class StatisticsController;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::UI {

// The state behind the merge window: the files to merge, each checked by opening it through
// the engine (with its password when it needs one), handed in order to the model
// controller's merge, which runs while the window shows its progress; Cancel or closing the
// window stops it. Creates the window on demand; an existing window is only raised.
// Deletes the temporary documents handed in when the window closes. GUI thread only.
class MergeWindowController : public QObject {
    Q_OBJECT
public:
    // The statistics may be null: the merge is then not reported.
    MergeWindowController(QQmlApplicationEngine* engine, const std::shared_ptr<ModelController>& modelController,
                          const std::shared_ptr<IDocumentRegistry>& documentRegistry,
                          const std::shared_ptr<Settings::SettingsController>& settingsController,
                          const std::shared_ptr<Statistics::StatisticsController>& statisticsController,
                          QObject* parent = nullptr);
    ~MergeWindowController() override;

    // The password prompt and the open-file dialog; the real ones by default.
    void SetInteractions(std::shared_ptr<IDocumentInteractions> interactions);

    virtual void ShowWindow(QWidget* parent);
    // The files are added only to a new window; an open one is only raised.
    virtual void ShowWindowAndAppendFiles(const QList<QUrl>& urls, QWidget* parent);
    // As above with one temporary copy, which is deleted when the window closes.
    virtual void ShowWindowAndAppendTempFile(const QUrl& url, QWidget* parent);

signals:
    void MergeWindowShown();
    void MergeWindowClosing();

protected:
    enum class FileOpenStatus { Valid = 0, PasswordRequired = 1, Invalid = 2 };

    void AppendFiles(const QList<QUrl>& urls, Statistics::MergeDocsParams::AddingMethodType method);
    FileOpenStatus CheckFile(const ioPath& path);
    void CreateMergeWindow(QWidget* parent);
    void MergeFiles();
    // Deletes every temporary document handed in since the window opened.
    void RemoveTempDoc();
    void Reset();
    void SetTempDoc(const QUrl& url);
    void ShowInvalidFileMessage(const QFileInfo& file);
    QML::FilesListModel& Files();

private:
    // An error dialog over the window, the text escaped for its markup.
    void ShowErrorDialog(const QString& text);
    void OnMergeFinished(bool merged);
    void CancelMerge();

    class Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Zarvel::PDF::UI
