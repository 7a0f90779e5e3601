/*
 * Carries out the page commands on an open document, answers questions about the open documents
 * and closes them. Appended files take the same queue as opened ones: appendFiles queues a request
 * for each file and one for the end, all sharing an AppendBatch; Appended puts in the pages of
 * each file as it is read, and AppendEnded selects the whole range. Files that could not be used
 * gather in d->unopenedFileUrls, which processUnopenedFiles empties into a single report. Whoever
 * finds that list empty before its work and filled after it posts the report, so one is on its way
 * at a time.
 */
#include "ModelControllerImpl.h"

#include <Foliandra/Model/ClipboardWrapper.h>
#include <Foliandra/Model/DocumentFile.h>
#include <Foliandra/Statistics/IStatisticProvider.h>
#include <Foliandra/Statistics/OpeningInfo.h>
#include <Foliandra/Utils/Conversions.h>
#include <Pagiron/ImageLimits.h>
#include <Pagiron/IDocumentRegistry.h>
#include <Pagiron/IDocumentView.h>

#include <QQmlContext>

#include <exception>

namespace Zarvel::PDF {

void ModelController::addBlankPage(int documentId, int dstIndex) {
    PagesModel* model = Find(documentId, "addBlankPage");
    if (!model)
        return;
    LogOperation("addBlankPage", "Add blank page");
    try {
        model->AddBlankPage(dstIndex);
    } catch (const std::exception&) {
        // Nothing was inserted; the page view stays as it is.
    }
}

void ModelController::appendFiles(int documentId, QVariantMap infoOpening, int index) {
    PagesModel* model = Find(documentId, "appendFiles");
    if (!model)
        return;
    LogOperation("appendFiles", "Append file(s)");
    // Refused before anything is queued, so that no file is read and no password asked for in
    // vain.
    if (model->isEditPagesProtected()) {
        LOG(WARNING) << Qualified("appendFiles") << ": the document does not allow editing its pages";
        return;
    }
    // Each file is read as any open is, in turn, its password asked for by the same prompt;
    // its pages go in once it is read, and the end of the append selects them all.
    const auto batch = std::make_shared<AppendBatch>();
    batch->documentId = documentId;
    // start stays at the first inserted page, while next moves on with each file. With index 3 and
    // files of 2 and 5 pages, the files go in at 3 and 5, next ends at 10, and 7 pages from 3 on
    // are selected.
    batch->start = batch->next = index;
    batch->reportPending = HasUnopenedFileUrls();
    // The lists are taken out of the shared information, so that each request carries a copy of
    // the rest with only its own url, and no password meant for another file.
    const QList<QUrl> urls = Util::VariantToUrlList(infoOpening.take(QStringLiteral("urls")));
    infoOpening.remove(QStringLiteral("passwords"));
    for (const QUrl& url : urls) {
        // An image beyond the limits every road shares is refused before the engine reads it.
        if (CheckImageFile(Util::ToIoPath(url.toLocalFile()).utf8string(), d->documentRegistry->GetImageLimits()) ==
            ImageVerdict::TooLarge) {
            // Posted like the other append reports: the dialog that chose the file closes first.
            QMetaObject::invokeMethod(this, [this, file = url.toLocalFile()] { ReportTooLarge(file); },
                                      Qt::QueuedConnection);
            // Left out of the queue altogether; the other files keep their order and close up
            // around it.
            continue;
        }
        OpenRequest file(infoOpening);
        file.infoOpening.insert(QStringLiteral("url"), url);
        file.appendTo = batch;
        d->openQueue.push_back(std::move(file));
    }
    // Queued last, so that it is reached after every file of this append. It is queued even when
    // there are no files, in which case the append ends with an empty range.
    OpenRequest end;
    end.endOfList = true;
    end.appendTo = batch;
    d->openQueue.push_back(std::move(end));
    TakeOpenQueue();
}

// Takes the outcome of reading one file; a negative id means it could not be read. If the target
// document is gone, the pages are dropped without a report; if it is there but nothing was
// inserted, the file is noted for the report.
void ModelController::Appended(const OpenRequest& request, const QString& path, long long id) {
    AppendBatch& batch = *request.appendTo;
    // The document may have been closed while its files were read or a password asked for.
    PagesModel* model = Find(batch.documentId, "appendFiles");
    const std::optional<int> inserted = model && id >= 0 ? model->AppendDocument(id, batch.next) : std::nullopt;
    if (inserted) {
        // The next file goes in right behind these pages. A file that failed does not move the
        // place, so the inserted pages stay in one unbroken range, as AppendEnded needs.
        batch.next += *inserted;
        QVariantMap opened = request.infoOpening;
        opened.insert(QStringLiteral("documentId"), static_cast<qlonglong>(id));
        if (d->fileOpenedTrackable)
            d->fileOpenedTrackable->TrackFileOpened(Statistics::ToStatisticsOpeningInfo(opened));
    } else if (model) {
        NotAppended(path);
    }
    // The file's own document was only a source and gets no tab. It is closed on every way out,
    // but not before AppendDocument has taken its pages.
    if (id >= 0)
        d->documentRegistry->Close(id);
}

// Only notes the file; the report is posted by AppendEnded.
void ModelController::NotAppended(const QString& path) { d->unopenedFileUrls.append(QUrl(path)); }

void ModelController::AppendEnded(const AppendBatch& batch) {
    // Skipped when the document was closed during the append. If no file went in, the selection is
    // sent with a count of 0.
    if (d->models.count(Key(batch.documentId)))
        emit selectChanged(batch.documentId, batch.start, batch.next - batch.start);
    // Posted, as the reports of a merge are; a report still waiting takes in these files too.
    if (!batch.reportPending && HasUnopenedFileUrls())
        QMetaObject::invokeMethod(this, &ModelController::processUnopenedFiles, Qt::QueuedConnection);
}

void ModelController::AppendToModel(PagesModel* model, const QVariantMap& request, int index) {
    // The list is compared before and after the append, as a failed file shows only by being in
    // it. MergePages relies on this: it fills the list first when it means to post the report
    // itself.
    const bool reportPending = HasUnopenedFileUrls();
    model->appendFiles(request, index);
    // The report is posted, so that a merged document's tab exists when it arrives; a report
    // still waiting takes in the files of this append too.
    if (!reportPending && HasUnopenedFileUrls())
        QMetaObject::invokeMethod(this, &ModelController::processUnopenedFiles, Qt::QueuedConnection);
}

void ModelController::movePages(int documentId, QVariantList pageIndexes, int dstIndex) {
    PagesModel* model = Find(documentId, "movePages");
    if (!model)
        return;
    if (pageIndexes.isEmpty()) {
        LOG(ERROR) << Qualified("movePages") << ": Empty page indexes";
        return;
    }
    if (FLAGS_v >= 30)
        LOG(INFO) << "Move page(s) in document";
    // A move that was not carried out leaves the selection as it was.
    if (!model->MovePagesRequested(pageIndexes, dstIndex))
        return;
    const int count = pageIndexes.size();
    // The target is a gap counted in the old order, so pages moved towards the end leave places
    // free before it. Moving pages 1 and 2 to 5 selects from 5 - 2 = 3; moving them to 0 selects
    // from 0. The last entry is taken as the highest page, so the indexes must come in ascending
    // order.
    const int last = pageIndexes.last().toInt();
    emit selectChanged(documentId, dstIndex > last ? dstIndex - count : dstIndex, count);
}

void ModelController::rotatePages(int documentId, QVariantList pageIndexes, bool clockwise) {
    PagesModel* model = Find(documentId, "rotatePages");
    if (!model)
        return;
    LogOperation("rotatePages", "Rotate page(s)");
    model->RotatePagesRequested(pageIndexes, clockwise);
    emit pageRotationChanged();
}

void ModelController::reversePages(int documentId, QVariantList pageIndexes) {
    PagesModel* model = Find(documentId, "reversePages");
    if (!model)
        return;
    LogOperation("reversePages", "Reverse page(s)");
    model->ReversePagesRequested(pageIndexes);
    emit pageRotationChanged();
}

void ModelController::deletePages(int documentId, QVariantList pageIndexes) {
    PagesModel* model = Find(documentId, "deletePages");
    if (!model)
        return;
    LogOperation("deletePages", "Delete page(s)");
    model->DeletePagesRequested(pageIndexes);
}

void ModelController::copyPages(int documentId, QVariantList pageIndexes) {
    if (!Find(documentId, "copyPages"))
        return;
    LogOperation("copyPages", "Copy page(s)");
    CopyPagesFromDocument(documentId, pageIndexes);
}

void ModelController::pastePages(int documentId, int index) {
    if (!Find(documentId, "pastePages"))
        return;
    LogOperation("pastePages", "Paste page(s)");
    PastePagesToDocument(documentId, index);
}

void ModelController::CopyPagesFromDocument(int documentId, const QVariantList& pageIndexes) {
    PagesModel* model = Find(documentId, "CopyPagesFromDocument");
    if (!model)
        return;
    // A refused copy leaves what was copied before in the page clipboard.
    if (model->isExtractingPagesProtected()) {
        LOG(WARNING) << Qualified("CopyPagesFromDocument") << ": the document does not allow extracting pages";
        return;
    }
    std::vector<uint32_t> pages;
    pages.reserve(pageIndexes.size());
    for (const QVariant& index : pageIndexes)
        pages.push_back(index.toUInt());
    // Key widens the id and the cast turns it back, so the clipboard gets the same number the
    // caller gave.
    d->pagesClipboard.SetPages(static_cast<long long>(Key(documentId)), pages);
}

void ModelController::PastePagesToDocument(int documentId, int pageIndex) {
    PagesModel* model = Find(documentId, "PastePagesToDocument");
    if (!model || model->getDocumentId() < 0)
        return;
    // A negative id means that no pages have been copied.
    const long long source = d->pagesClipboard.GetDocumentId();
    if (source < 0)
        return;
    // Pages go in behind the given one: with pageIndex 4 they start at 5, and with -1 they go to
    // the front. The selection below uses the same place and the count that was really inserted.
    const int inserted = model->ImportDocumentPages(static_cast<uint64_t>(source), static_cast<unsigned>(pageIndex + 1));
    if (inserted > 0)
        emit selectChanged(documentId, pageIndex + 1, inserted);
}

void ModelController::savePages(int documentId, QVariantList pageIndexes, QUrl url) {
    if (PagesModel* model = Find(documentId, "savePages"))
        model->SavePagesRequested(pageIndexes, url);
}

void ModelController::savePagesToImages(int documentId, QVariantList pageIndexes, QUrl url, bool override) {
    if (PagesModel* model = Find(documentId, "savePagesToImages"))
        model->SavePagesToImagesRequested(pageIndexes, url, override);
}

void ModelController::changeContentZoomRequested(int documentId, int value) {
    if (PagesModel* model = Find(documentId, "changeContentZoomRequested"))
        model->SetContentScale(value);
}

// Queries and housekeeping

bool ModelController::isFileChanged(int documentId) {
    // A document that is not open counts as unchanged.
    const PagesModel* model = Find(documentId, "isFileChanged");
    return model && model->HasChanges();
}

bool ModelController::isGettingStarted(int documentId) {
    const PagesModel* model = Find(documentId, "isGettingStarted");
    return model && IsGettingStarted(model->GetFilePath());
}

QImage ModelController::getPageCustomImage(int documentId, int index, QSizeF requiredSize) {
    const PagesModel* model = Find(documentId, "getPageCustomImage");
    // The index must lie between 0 and the page count less one; outside it the answer is a null
    // image and nothing is rendered.
    if (!model || index < 0 || index >= model->GetPageCount())
        return {};
    // toSize rounds to the nearest whole pixel, so a width of 99.6 is rendered as 100.
    return model->RenderPageImage(index, requiredSize.toSize());
}

QStringList ModelController::getOpenedDocumentsPaths() {
    QStringList paths;
    // The map has no order, so the paths do not follow the order of the tabs or of opening.
    for (const auto& [id, entry] : d->models)
        paths.append(entry.model->GetFilePath());
    return paths;
}

QVariant ModelController::getModel(QUrl doc) {
    if (!d->qmlEngine) {
        if (FLAGS_v >= 10)
            LOG(INFO) << Qualified("getModel") << ": No valid engine registered.";
        return {};
    }
    // The model is found by name among the QML context properties: for /docs/a.pdf the name is
    // "pagesModel_/docs/a.pdf". The path must be spelled just as it was when the model was
    // published; for an unknown name the result is an invalid QVariant.
    return d->qmlEngine->rootContext()->contextProperty(QStringLiteral("pagesModel_") + doc.toLocalFile());
}

bool ModelController::isClipboardEmpty() {
    // Text counts as empty here: the question is whether the clipboard holds something other than
    // text. The copied pages in d->pagesClipboard are not looked at.
    const auto type = static_cast<ClipboardContentType>(ClipboardWrapper::Instance().GetContentType());
    return type == ClipboardContentType::Empty || type == ClipboardContentType::Text;
}

void ModelController::closeModel(int documentId) {
    // A document that is still temporary is closed without a recent record.
    PagesModel* model = Find(documentId, "closeModel");
    if (!model)
        return;
    // The recent record's preview is drawn from the open document: opened again once closed,
    // a long one would be read anew, and one that needs its password could not be.
    if (!model->containsTempDoc())
        emit addToRecent(model->GetFilePath(), model->File().Identity());
    RemoveModel(Key(documentId));
}

void ModelController::tabOpenFailed(int documentId) {
    // The search goes by the id the model itself gives, and the removal by the key it is stored
    // under. The model is removed only after the loop, because erasing an entry would invalidate
    // the iterator in use. No recent record is made, as the tab never opened.
    auto found = d->models.end();
    for (auto it = d->models.begin(); it != d->models.end(); ++it) {
        if (it->second.model->getDocumentId() == documentId) {
            found = it;
            break;
        }
    }
    LOG(INFO) << Qualified("tabOpenFailed") << ": Tab open rejected";
    if (found != d->models.end())
        RemoveModel(found->first);
}

// One box names every file that could not be read: boxes opened one from another's closing
// lost their clicks and keys.
void ModelController::processUnopenedFiles() {
    // The list is emptied before any signal goes out, so files added by a slot start a report of
    // their own. A call that finds the list already empty emits nothing.
    QList<QUrl> urls;
    while (HasUnopenedFileUrls())
        urls << TakeFirstUnopenedFileUrl();
    if (urls.size() == 1)
        emit appendError(urls.front());
    else if (!urls.isEmpty())
        emit appendErrors(urls);
}

void ModelController::unsupportedFileOpenRequested() { emit TrackError(Statistics::ErrorType::OpenUnsupportedFile); }

}  // namespace Zarvel::PDF
