#include "ModelControllerImpl.h"

#include <Foliandra/Model/ClipboardWrapper.h>
#include <Foliandra/Model/IDocumentInteractions.h>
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
    if (model->isEditPagesProtected()) {
        LOG(WARNING) << Qualified("appendFiles") << ": the document does not allow editing its pages";
        return;
    }
    IDocumentRegistry& registry = *d->documentRegistry;
    // Every probe only reads whether a password is needed; what it opened is closed at once.
    const auto probe = [&registry](const ioPath& path, const std::string* password) {
        std::pair<long long, bool> result{-1, false};
        try {
            result = password ? registry.Open(path, *password) : registry.Open(path);
        } catch (const std::exception& e) {
            LOG(ERROR) << Qualified("appendFiles") << ": the engine failed: " << e.what();
        }
        if (result.first >= 0)
            registry.Close(result.first);
        return result;
    };

    // An image beyond the limits every road shares is refused before the engine reads it; one
    // within them needs no password, so it is read once, by the pages model.
    QList<QUrl> urls;
    QList<bool> images;
    for (const QUrl& url : Util::VariantToUrlList(infoOpening.value(QStringLiteral("urls")))) {
        const ImageVerdict verdict =
            CheckImageFile(Util::ToIoPath(url.toLocalFile()).utf8string(), registry.GetImageLimits());
        if (verdict == ImageVerdict::TooLarge) {
            // Posted like the other append reports: the dialog that chose the file closes first.
            QMetaObject::invokeMethod(this, [this, file = url.toLocalFile()] { ReportTooLarge(file); },
                                      Qt::QueuedConnection);
            continue;
        }
        urls.append(url);
        images.append(verdict == ImageVerdict::Fits);
    }
    infoOpening.insert(QStringLiteral("urls"), QVariant::fromValue(urls));
    QStringList passwords;
    const auto interactions = d->interactions;
    for (int k = 0; k < urls.size(); ++k) {
        const QUrl& url = urls[k];
        const ioPath path = Util::ToIoPath(url.toLocalFile());
        QString accepted;
        for (bool needsPassword = !images[k] && probe(path, nullptr).second; needsPassword;
             needsPassword = probe(path, nullptr).second) {
            const std::optional<std::string> password = interactions->AskPassword(url.fileName(QUrl::FullyDecoded));
            if (!password)
                break;
            if (probe(path, &*password).first >= 0) {
                accepted = QString::fromStdString(*password);
                break;
            }
        }
        passwords.append(accepted);
    }
    infoOpening.insert(QStringLiteral("passwords"), passwords);

    // The prompts ran event loops: the document may have been closed meanwhile.
    if (!(model = Find(documentId, "appendFiles")))
        return;
    AppendToModel(model, infoOpening, index);
}

void ModelController::AppendToModel(PagesModel* model, const QVariantMap& request, int index) {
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
    if (!model->MovePagesRequested(pageIndexes, dstIndex))
        return;
    const int count = pageIndexes.size();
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
    if (model->isExtractingPagesProtected()) {
        LOG(WARNING) << Qualified("CopyPagesFromDocument") << ": the document does not allow extracting pages";
        return;
    }
    std::vector<uint32_t> pages;
    pages.reserve(pageIndexes.size());
    for (const QVariant& index : pageIndexes)
        pages.push_back(index.toUInt());
    d->pagesClipboard.SetPages(static_cast<long long>(Key(documentId)), pages);
}

void ModelController::PastePagesToDocument(int documentId, int pageIndex) {
    PagesModel* model = Find(documentId, "PastePagesToDocument");
    if (!model || model->getDocumentId() < 0)
        return;
    const long long source = d->pagesClipboard.GetDocumentId();
    if (source < 0)
        return;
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
    const PagesModel* model = Find(documentId, "isFileChanged");
    return model && model->HasChanges();
}

bool ModelController::isGettingStarted(int documentId) {
    const PagesModel* model = Find(documentId, "isGettingStarted");
    return model && IsGettingStarted(model->GetFilePath());
}

QImage ModelController::getPageCustomImage(int documentId, int index, QSizeF requiredSize) {
    const PagesModel* model = Find(documentId, "getPageCustomImage");
    if (!model || index < 0 || index >= model->GetPageCount())
        return {};
    return model->RenderPageImage(index, requiredSize.toSize());
}

QStringList ModelController::getOpenedDocumentsPaths() {
    QStringList paths;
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
    return d->qmlEngine->rootContext()->contextProperty(QStringLiteral("pagesModel_") + doc.toLocalFile());
}

bool ModelController::isClipboardEmpty() {
    const auto type = static_cast<ClipboardContentType>(ClipboardWrapper::Instance().GetContentType());
    return type == ClipboardContentType::Empty || type == ClipboardContentType::Text;
}

void ModelController::closeModel(int documentId) {
    PagesModel* model = Find(documentId, "closeModel");
    if (!model)
        return;
    // The recent record's preview is drawn from the open document: opened again once closed,
    // a long one would be read anew, and one that needs its password could not be.
    if (!model->containsTempDoc())
        emit addToRecent(model->GetFilePath());
    RemoveModel(Key(documentId));
}

void ModelController::tabOpenFailed(int documentId) {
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
