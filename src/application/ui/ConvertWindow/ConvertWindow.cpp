/*
 * Hosts the convert window's QML in a frameless modal widget and relays the user's requests to
 * whoever listens to the widget's signals. The constructor publishes the controllers to the QML,
 * loads it and connects the root object's signals. Format choices, conversion and cancelling pass
 * straight through, file lists are first turned into URLs, and moving and closing are carried out
 * by the widget itself.
 */
#include <Foliandra/UI/ConvertWindow.h>

#include "QmlWindowHost.h"

#include <Foliandra/Utils/Conversions.h>

#include <QCloseEvent>
#include <QQmlContext>
#include <QQmlEngine>

namespace Zarvel::PDF::UI {

namespace {
const QUrl ConvertWindowQmlUrl("qrc:/components/ConvertWindow.qml");
}

ConvertWindow::ConvertWindow(QQmlEngine* engine, QObject* windowController, QObject* guiLogsController,
                             QObject* statisticsController, QWidget* parent)
    : QQuickWidget(engine, parent) {
    // A child context keeps these names out of the root context that the engine's other QML
    // shares. They are set before loading because the QML's bindings look them up as it is
    // created.
    auto* context = new QQmlContext(engine->rootContext(), this);
    context->setContextProperty("convertWindowWidget", this);
    context->setContextProperty("windowController", windowController);
    context->setContextProperty("guiLogsController", guiLogsController);
    context->setContextProperty("convertationStatisticsController", statisticsController);
    QObject* root = LoadQmlContent(*this, engine, context, ConvertWindowQmlUrl);
    MakeFramelessModalWindow(*this);
    // Without a root object there is nothing to connect; the widget remains, but without content
    // that could send requests.
    if (root == nullptr)
        return;
    // The QML only asks to close; the close event reports it, so every way of closing does.
    connect(root, SIGNAL(windowClosing()), this, SLOT(close()));
    // The signals are declared in QML and have no C++ member to point to, so they are matched by
    // text at run time. A renamed signal or changed parameter shows up only as a warning and a
    // request that does nothing.
    connect(root, SIGNAL(moveWindowRequested(int, int)), this, SLOT(MoveWindow(int, int)));
    connect(root, SIGNAL(convertFilesRequested(bool)), this, SIGNAL(ConvertFilesRequested(bool)));
    connect(root, SIGNAL(appendFilesByDragRequested(QVariant)), this, SLOT(AppendFilesByDrop(QVariant)));
    connect(root, SIGNAL(appendFilesByFileExplorerRequested(QVariant)), this,
            SLOT(AppendFilesByFileExplorer(QVariant)));
    connect(root, SIGNAL(openConvertedFilesRequested()), this, SIGNAL(OpenConvertedFilesRequested()));
    connect(root, SIGNAL(cancelConvertationRequested()), this, SIGNAL(CancelConvertationRequested()));
    connect(root, SIGNAL(handleSourceComboboxItemSelectRequested(int)), this,
            SIGNAL(HandleSourceComboboxItemSelectRequested(int)));
    connect(root, SIGNAL(handleDestComboboxItemSelectRequested(int)), this,
            SIGNAL(HandleDestComboboxItemSelectRequested(int)));
}

// The signal goes out during the close event, before Qt hides the window, so directly connected
// listeners still find it visible.
void ConvertWindow::closeEvent(QCloseEvent* event) {
    QQuickWidget::closeEvent(event);
    event->accept();
    emit ConvertWindowClosing();
}

void ConvertWindow::AppendFilesByDrop(QVariant variant) {
    const QList<QUrl> urls = Util::VariantToUrlList(variant);
    // An empty list is dropped, so listeners get at least one URL.
    if (!urls.isEmpty())
        emit AppendFilesByDropRequested(urls);
}

void ConvertWindow::AppendFilesByFileExplorer(QVariant variant) {
    const QList<QUrl> urls = Util::VariantToUrlList(variant);
    if (!urls.isEmpty())
        emit AppendFilesByFileExplorerRequested(urls);
}

// Takes offsets, not a position: a window at (100, 50) moved by (5, -3) lands at (105, 47).
void ConvertWindow::MoveWindow(int dx, int dy) { move(x() + dx, y() + dy); }

}  // namespace Zarvel::PDF::UI
