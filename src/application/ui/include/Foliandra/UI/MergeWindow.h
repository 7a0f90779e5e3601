#pragma once

#include <Foliandra/Statistics/MergeDocsParams.h>

#include <QList>
#include <QQuickWidget>
#include <QUrl>
#include <QVariant>

#include <memory>

class QQmlEngine;

namespace Zarvel::PDF {
class IDocumentInteractions;
namespace Settings {
class SettingsController;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::UI {

// The frameless, window-modal host of the merge window's QML: it shows the files list model
// ("filesListModel") and turns the QML's requests into signals. Deletes itself when closed.
class MergeWindow : public QQuickWidget {
    Q_OBJECT
public:
    // The interactions run the open-file dialog.
    MergeWindow(QQmlEngine* engine, QObject* filesListModel, std::shared_ptr<Settings::SettingsController> settings,
                std::shared_ptr<IDocumentInteractions> interactions, QWidget* parent);
    ~MergeWindow() override;

    // While a merge runs the list holds still and shows how many of its images are converted.
    void ShowMergeProgress(bool merging, int converted = 0, int images = 0);

signals:
    void AppendFilesRequested(QList<QUrl> urls, Statistics::MergeDocsParams::AddingMethodType methodType);
    void MergeFilesRequested();
    void CancelMergeRequested();
    // The close event, whatever closed the window: its button, a merge or the system.
    void MergeWindowClosing();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void AppendFilesByDrop(QVariant variant);
    void AppendFilesByFileExplorer();
    void TranslateWindow(int dx, int dy);

private:
    std::shared_ptr<Settings::SettingsController> settings_;
    std::shared_ptr<IDocumentInteractions> interactions_;
};

}  // namespace Zarvel::PDF::UI
