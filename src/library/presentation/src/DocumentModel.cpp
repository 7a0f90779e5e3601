/*
 * Serves a document's pages to Qt views as rows, rendering an image whenever display data is asked
 * for and keeping none. Rotations go through the document's controller, and dataChanged then tells
 * attached views to fetch the page again. The constructor opens an undo block that only
 * RestoreDocumentState closes, so that call has to come before destruction.
 */
#include <Slidara/DocumentModel.h>

#include <Pagiron/IDocumentController.h>
#include <Pagiron/IDocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/IUndoRedoController.h>

#include <QImage>
#include <QSize>

namespace Zarvel::PDF::Presentation {

DocumentModel::DocumentModel(int documentId, const std::shared_ptr<IDocumentRegistry>& registry)
    : view(registry->GetView(documentId)),
      controller(registry->GetController(documentId)),
      undoRedo(registry->GetUndoRedoController(documentId)) {
    undoRedo->BeginBlock();
}

DocumentModel::~DocumentModel() = default;

int DocumentModel::rowCount(const QModelIndex&) const { return view->GetPageCount(); }

QVariant DocumentModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    const int count = rowCount();
    if (count < 1 || index.row() < 0 || index.row() > count - 1)
        return {};
    const auto page = view->GetPage(index.row());
    const auto known = page->GetPageInfo();
    // Page information that is already known is reused; otherwise it is generated on demand.
    const IPageView::PageInfo info = known ? *known : page->GeneratePageInfo();

    const QSize pageSize(static_cast<int>(info.width), static_cast<int>(info.height));
    // Without a provider the target is the page's own size.
    const QSize target = viewSizeProvider ? QSize(static_cast<int>(viewSizeProvider->GetWidth()),
                                                  static_cast<int>(viewSizeProvider->GetHeight()))
                                          : pageSize;
    QSize fitted = pageSize * pageScale;
    // Fits the page inside the target, growing or shrinking it. A 600 x 800 page in a 1920 x 1080
    // view becomes 810 x 1080, and a pixel ratio of 2 then gives 1620 x 2160.
    fitted.scale(target, Qt::KeepAspectRatio);
    const QSizeF pixels(qRound(fitted.width() * pixelRatio), qRound(fitted.height() * pixelRatio));
    return page->RenderImage(pixels);
}

// Three quarter turns to the right equal one to the left.
void DocumentModel::RotatePageLeft(int pageIndex) { Rotate(pageIndex, Rotation270); }

void DocumentModel::RotatePageRight(int pageIndex) { Rotate(pageIndex, Rotation90); }

void DocumentModel::Rotate(int pageIndex, int quarterTurns) {
    // The window passes its view's index, -1 for a document without pages.
    if (pageIndex < 0 || pageIndex >= rowCount())
        return;
    controller->RotatePage(pageIndex, static_cast<Rotation>(quarterTurns));
    // An empty role list means that any role may have changed.
    emit dataChanged(index(pageIndex), index(pageIndex), {});
}

void DocumentModel::SetScreenInfo(double pixelRatio_, double pageScale_) {
    pixelRatio = pixelRatio_;
    pageScale = pageScale_;
    emit dataChanged(index(0), index(rowCount() - 1), {});
}

void DocumentModel::SetViewSizeProvider(const std::shared_ptr<IViewSizeProvider>& provider) {
    // Nothing is emitted here, so images already fetched keep their size until a later
    // dataChanged, such as the one from SetScreenInfo.
    viewSizeProvider = provider;
}

void DocumentModel::RestoreDocumentState() { undoRedo->EndBlock(false); }

}  // namespace Zarvel::PDF::Presentation
