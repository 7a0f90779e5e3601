#pragma once

#include <QList>
#include <QQuickWidget>
#include <QUrl>
#include <QVariant>

class QQmlEngine;

namespace Zarvel::PDF::UI {

// The frameless, window-modal host of the convert window's QML: it publishes the controller,
// the QML log and the conversion statistics to it and turns the QML root's requests into
// signals. Deletes itself when closed.
class ConvertWindow : public QQuickWidget {
    Q_OBJECT
public:
    ConvertWindow(QQmlEngine* engine, QObject* windowController, QObject* guiLogsController,
                  QObject* statisticsController, QWidget* parent);

signals:
    // The close event, whatever closed the window: the QML or the system.
    void ConvertWindowClosing();
    void ConvertFilesRequested(bool isMergeNeeded);
    void OpenConvertedFilesRequested();
    void CancelConvertationRequested();
    void AppendFilesByDropRequested(QList<QUrl> urls);
    void AppendFilesByFileExplorerRequested(QList<QUrl> urls);
    void HandleSourceComboboxItemSelectRequested(int index);
    void HandleDestComboboxItemSelectRequested(int index);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void AppendFilesByDrop(QVariant variant);
    void AppendFilesByFileExplorer(QVariant variant);
    void MoveWindow(int dx, int dy);
};

}  // namespace Zarvel::PDF::UI
