/*
 * Shows the merge dialog's QML content in a frameless modal widget and carries requests between it
 * and the rest of the program. Signals of the QML root become slots or signals here, files from a
 * drop or the file dialog leave through one signal marked with how they came, and merge progress
 * goes back as properties of the root.
 */
#include <Foliandra/UI/MergeWindow.h>

#include "QmlWindowHost.h"

#include <Foliandra/Model/IDocumentInteractions.h>
#include <Foliandra/Settings/FoldersSettings.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/Utils/Conversions.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

namespace Zarvel::PDF::UI {

namespace {

const QUrl MergeWindowQmlUrl("qrc:/components/MergeWindow.qml");
// Entries are separated by ";;". The first one repeats AllSupportedFilter letter for letter, so
// the two must be changed together.
const QString SupportedFilesFilter =
    "All supported formats (*.pdf *.png *.jpg *.jpeg *.bmp *.tiff *.tif);;PDF documents (*.pdf);;All supported "
    "image formats (*.png *.jpg *.jpeg *.bmp *.tiff *.tif)";
// The filter confirmed last in this run; the next dialog starts with it.
QString AllSupportedFilter = "All supported formats (*.pdf *.png *.jpg *.jpeg *.bmp *.tiff *.tif)";

}  // namespace

MergeWindow::MergeWindow(QQmlEngine* engine, QObject* filesListModel,
                         std::shared_ptr<Settings::SettingsController> settings,
                         std::shared_ptr<IDocumentInteractions> interactions, QWidget* parent)
    : QQuickWidget(engine, parent), settings_(std::move(settings)), interactions_(std::move(interactions)) {
    // A context of its own keeps the model's name visible to this window's QML only, not to
    // everything the engine loads.
    auto* context = new QQmlContext(engine->rootContext(), this);
    // Set before loading, so that bindings find the model when they are first evaluated.
    context->setContextProperty("filesListModel", filesListModel);
    QObject* root = LoadQmlContent(*this, engine, context, MergeWindowQmlUrl);
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    MakeFramelessModalWindow(*this);
    // With no root object there is nothing to connect, and the window stays without content.
    if (root == nullptr)
        return;
    // The signals are declared in QML, so they are connected by text. A changed name or argument
    // list is noticed only at run time, as a warning.
    connect(root, SIGNAL(closeWindowRequested()), this, SLOT(close()));
    connect(root, SIGNAL(appendFilesByFileExplorerRequested()), this, SLOT(AppendFilesByFileExplorer()));
    connect(root, SIGNAL(appendFilesByDropRequested(QVariant)), this, SLOT(AppendFilesByDrop(QVariant)));
    connect(root, SIGNAL(translateWindowRequested(int, int)), this, SLOT(TranslateWindow(int, int)));
    connect(root, SIGNAL(mergeFilesRequested()), this, SIGNAL(MergeFilesRequested()));
    connect(root, SIGNAL(cancelMergeRequested()), this, SIGNAL(CancelMergeRequested()));
}

MergeWindow::~MergeWindow() = default;

// Does nothing without a root object. The property names must match those in the QML file.
void MergeWindow::ShowMergeProgress(bool merging, int converted, int images) {
    if (QObject* root = rootObject()) {
        root->setProperty("merging", merging);
        root->setProperty("imagesConverted", converted);
        root->setProperty("imagesTotal", images);
    }
}

void MergeWindow::closeEvent(QCloseEvent* event) {
    QQuickWidget::closeEvent(event);
    event->accept();
    emit MergeWindowClosing();
}

void MergeWindow::AppendFilesByDrop(QVariant variant) {
    const QList<QUrl> urls = Util::VariantToUrlList(variant);
    // A drop without usable URLs is not passed on.
    if (!urls.isEmpty())
        emit AppendFilesRequested(urls, Statistics::MergeDocsParams::Drag);
}

void MergeWindow::AppendFilesByFileExplorer() {
    // Settings are optional: without them the dialog gets no start folder and none is stored.
    Settings::FoldersSettings* folders = settings_ ? settings_->getFoldersSettings() : nullptr;
    const QUrl start = folders ? folders->getDocumentsFolder() : QUrl();
    const QList<QUrl> urls =
        interactions_->GetOpenFileUrls(this, QCoreApplication::translate("MergeWindow", "Open File"), start,
                                       SupportedFilesFilter, &AllSupportedFilter);
    if (urls.isEmpty())
        return;
    if (folders)
        folders->setDocumentsFolder(urls.front());
    emit AppendFilesRequested(urls, Statistics::MergeDocsParams::Browse);
}

// Moves by an offset from the current position, as a frameless window has no title bar to drag.
void MergeWindow::TranslateWindow(int dx, int dy) { move(x() + dx, y() + dy); }

}  // namespace Zarvel::PDF::UI
