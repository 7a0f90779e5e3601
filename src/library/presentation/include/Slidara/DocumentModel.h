#pragma once

#include <Slidara/IViewSizeProvider.h>

#include <QAbstractListModel>

#include <memory>

namespace Zarvel::PDF {
class IDocumentController;
class IDocumentRegistry;
class IDocumentView;
class IUndoRedoController;
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::Presentation {

// One row per page of an open document; a row's display data is the page rendered at the
// pixel size in which the view shows it. Every change made while the model lives belongs to
// one open undo block, which RestoreDocumentState takes back.
class DocumentModel : public QAbstractListModel {
    Q_OBJECT
public:
    DocumentModel(int documentId, const std::shared_ptr<IDocumentRegistry>& registry);
    ~DocumentModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // A quarter turn of one page; an index outside the document changes nothing.
    void RotatePageLeft(int pageIndex);
    void RotatePageRight(int pageIndex);

    // Device pixels per logical pixel, and logical screen pixels per PDF point.
    void SetScreenInfo(double pixelRatio, double pageScale);
    void SetViewSizeProvider(const std::shared_ptr<IViewSizeProvider>& provider);
    // Takes back every change since construction; called once, before the model goes.
    void RestoreDocumentState();

private:
    void Rotate(int pageIndex, int quarterTurns);

    std::shared_ptr<IDocumentView> view;
    std::shared_ptr<IDocumentController> controller;
    std::shared_ptr<IUndoRedoController> undoRedo;
    std::shared_ptr<IViewSizeProvider> viewSizeProvider;
    double pixelRatio = 1.0;
    double pageScale = 1.0;
};

}  // namespace Zarvel::PDF::Presentation
