/*
 * Carries out the commands that concern a document as a whole: creating, merging, previewing,
 * signing, saving, copying, printing, mailing and showing properties. A command on an open
 * document looks its model up by id through Find and gives up when there is none. A new or merged
 * document takes its id from the engine, then its model, and is announced with documentOpened only
 * once it has a page. Merging has two stages: MergeFiles prepares the inputs and returns, and
 * MergePages builds the document from the answer that comes later. Both ways of saving go through
 * TrackedSave, which reports the outcome of the attempt.
 */
#include "ModelControllerImpl.h"

#include <Converters/ImageInputs.h>
#include <Converters/Pictavo.h>

#include <Foliandra/Model/DocumentFile.h>
#include <Foliandra/Model/IDocumentInteractions.h>
#include <Foliandra/Model/SaveDialogStrategy.h>
#include <Foliandra/QML/FilesListModel.h>
#include <Foliandra/UI/SignatureWindow.h>
#include <Foliandra/Utils/Conversions.h>
#include <Foliandra/View/DocumentProperties.h>
#include <Foundation/OwnFolder.h>
#include <Pagiron/IDocumentController.h>
#include <Pagiron/IDocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <QtUtils/SpontaneousDialog.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace Zarvel::PDF {

namespace {

// An exception from the engine becomes -1, so callers need one test, id < 0, for every failure.
// The operation serves only to name the caller in the log.
long long CreateSafely(IDocumentRegistry& registry, const char* operation) {
    try {
        return registry.Create();
    } catch (const std::exception& e) {
        LOG(ERROR) << Qualified(operation) << ": the engine failed: " << e.what();
        return -1;
    }
}

// Previews are at most this many pixels on their larger side.
constexpr double kPreviewMaxSide = 1024;

}  // namespace

// New documents

void ModelController::createNewDocument() {
    // With the counter at 0 and no translation, the name handed to UniquePath ends in "New file
    // 0.pdf".
    const QString path = UniquePath(DefaultDocumentsFolder() + Translated("New file") + QStringLiteral(" ") +
                                    QString::number(d->newDocumentCounter) + QStringLiteral(".pdf"));
    const long long id = CreateSafely(*d->documentRegistry, "createNewDocument");
    if (id < 0) {
        LOG(ERROR) << Qualified("createNewDocument") << ": Can't create new file";
        emit createNewFileError();
        return;
    }
    const auto model = AddNewModel(static_cast<uint64_t>(id), path);
    if (!model) {
        ReportModelNotMade("createNewDocument", id, path);
        return;
    }
    PagesModel* created = *model;
    // The tab is made once the engine has reported the first page.
    connect(created, &PagesModel::onPageAdded, this, [this, created, path, id] {
        // Disconnected before the signals go out, so that pages added later, even by a slot of
        // these signals, do not announce the document again. The null slot drops every connection
        // of this signal to the controller, so another handler of onPageAdded on it would go too.
        disconnect(created, &PagesModel::onPageAdded, this, nullptr);
        emit documentOpened(QUrl::fromLocalFile(path), static_cast<int>(id));
        emit fitToWidth(static_cast<int>(id));
    });
    try {
        // The handler above is connected before the page is asked for, so the first report is not
        // missed even if it comes from within this call.
        created->AddBlankPage(0);
    } catch (const std::exception& e) {
        LOG(ERROR) << Qualified("createNewDocument") << ": " << e.what();
        // Without its first page the document would never get a tab, so its model is taken out
        // again. The counter has not moved yet, and the next attempt uses the same number.
        RemoveModel(static_cast<uint64_t>(id));
        emit createNewFileError();
        return;
    }
    // Counted at once, so that documents created back to back get names of their own.
    ++d->newDocumentCounter;
}

// Merging

bool ModelController::MergeFiles(const QList<OpeningFileInfo>& files, const QString& basePath) {
    if (FLAGS_v >= 30)
        LOG(INFO) << Qualified("MergeFiles") << ": Merge " << files.size() << " files";
    if (files.isEmpty())
        return false;
    const QString firstName = files.first().url.fileName();
    // Only the last extension goes: "report.v2.pdf" gives "report.v2(merged).pdf", and a name
    // without a dot is kept whole. The first file alone names the result.
    const int dot = firstName.lastIndexOf(QLatin1Char('.'));
    const QString name = (dot >= 0 ? firstName.left(dot) : firstName) + Translated("(merged)") + QStringLiteral(".pdf");
    const QString path = UniquePath(basePath + QStringLiteral("/") + name);

    // Images are decoded only in the conversion sandbox: each goes in as the PDF made of it,
    // which goes once its pages are in.
    if (!d->mergeImages) {
        Converter::CloudController::Options images;
        // The limits are read when the converter is made, and later merges use the same converter
        // with them. It gets the registry as a weak pointer, so keeping it does not keep the
        // engine alive.
        images.imageLimits = d->documentRegistry->GetImageLimits();
        d->mergeImages =
            std::make_shared<Converter::Pictavo>(std::weak_ptr<IDocumentRegistry>(d->documentRegistry), images);
    }
    QStringList inputs;
    for (const OpeningFileInfo& file : files)
        inputs << file.url.toLocalFile();
    // Held in the controller because the answer comes through a callback and the inputs must
    // outlast this call. Assigning here destroys the inputs of an earlier merge that are still
    // held.
    d->mergeInputs = std::make_unique<Service::ImageInputs>(d->mergeImages);
    d->mergeInputs->Prepare(
        inputs, false, [this](int converted, int images) { emit MergeProgress(converted, images); },
        [this, files, path](const std::vector<Service::ImageInputs::Prepared>& prepared) {
            // An image that cannot be used is reported with the inputs that could not be read;
            // one too large or too complex says so.
            QVariantList urls;
            QStringList passwords, titles;
            QList<QUrl> unusable;
            // Relies on one prepared entry for each file, in the order of the files. The callback
            // keeps its own copies of the list and the path, as the parameters are references.
            for (int i = 0; i < files.size(); ++i) {
                const Service::ImageInputs::Prepared& input = prepared[static_cast<size_t>(i)];
                const QUrl url = files[i].url;
                // An input ends in one of three ways: reported here at once, put among the
                // unusable ones, or taken into the merge. Only the last adds to urls, passwords
                // and titles, and it adds to all three, so that one index means the same file in
                // each. If the second of three files fails, each list holds two entries, for the
                // first and the third.
                if (input.error == Converter::AbstractConverter::TooComplex) {
                    const QString reason = Translated("The file is too large or too complex to convert.");
                    ReportOpenFailure(url.toLocalFile(), url.fileName(QUrl::FullyDecoded) + "\n" + reason, reason);
                } else if (input.error) {
                    unusable << QUrl(url.toLocalFile());  // as the pages model reports what it could not read
                } else {
                    // An image is replaced by the PDF made of it, while its title below still
                    // comes from the image's own url, so the outline shows the name the user
                    // chose.
                    urls.append(Service::ImageInputs::IsImage(url.toLocalFile()) ? QUrl::fromLocalFile(input.path) : url);
                    passwords.append(files[i].password);
                    // Each input's outline comes along under an entry named by its file.
                    titles.append(url.fileName(QUrl::FullyDecoded));
                }
            }
            const bool merged = MergePages(path, urls, passwords, titles, unusable);
            d->mergeInputs.reset();
            emit MergeFinished(merged);
        });
    // True says only that the merge is under way; its result comes with MergeFinished.
    return true;
}

// There is no document to undo while the inputs are being prepared, since MergePages creates it
// only from their answer. No MergeFinished is emitted from here, and without a merge the call does
// nothing.
void ModelController::CancelMerge() { d->mergeInputs.reset(); }

bool ModelController::MergePages(const QString& path, const QVariantList& urls, const QStringList& passwords,
                                 const QStringList& titles, const QList<QUrl>& unusable) {
    // Failures in this method are logged under the name of MergeFiles, the command they belong to.
    const long long id = CreateSafely(*d->documentRegistry, "MergeFiles");
    if (id < 0)
        return false;
    const auto model = AddNewModel(static_cast<uint64_t>(id), path);
    if (!model) {
        ReportModelNotMade("MergeFiles", id, path);
        return false;
    }
    // Read before the unusable files are added, because a list that already holds files has its
    // report on the way. Adding them first also keeps AppendToModel from posting: with an empty
    // list and two unusable files, it finds the list filled and stays quiet, and the single report
    // is posted below. With no unusable files, AppendToModel posts for whatever it fails to
    // append.
    const bool reportPending = HasUnopenedFileUrls();
    d->unopenedFileUrls << unusable;
    AppendToModel(*model,
                  {{QStringLiteral("urls"), urls},
                   {QStringLiteral("passwords"), passwords},
                   {QStringLiteral("titles"), titles}},
                  (*model)->rowCount());
    if (!reportPending && !unusable.isEmpty())
        QMetaObject::invokeMethod(this, &ModelController::processUnopenedFiles, Qt::QueuedConnection);

    // Looked up afresh by id, so that a document removed during the append ends here and not
    // through an old pointer.
    const auto merged = GetModel(static_cast<int>(id));
    if (!merged) {
        LOG(ERROR) << Qualified("MergeFiles") << ": called for non-existent file with documentId " << id;
        return false;
    }
    // Nothing could be appended, so the document goes before any tab is announced. The posted
    // report of the failed files does not depend on it and still comes.
    if ((*merged)->rowCount() == 0) {
        RemoveModel(static_cast<uint64_t>(id));
        return false;
    }
    // Announced first, because the two signals after it name a tab that must exist by then.
    emit documentOpened(QUrl::fromLocalFile(path), static_cast<int>(id));
    emit fitToWidth(static_cast<int>(id));
    emit switchToFSP(static_cast<int>(id));
    try {
        // A failure here is only logged: the pages are in and the tab has been announced, so the
        // merge still counts as done.
        d->documentRegistry->GetController(id)->FinishMerge();
    } catch (const std::exception& e) {
        LOG(ERROR) << Qualified("MergeFiles") << ": " << e.what();
    }
    return true;
}

// Previews

// The document a preview is drawn from: the open one of that file, or the file opened for the
// preview (openedHere); a negative id when neither.
ModelController::PreviewSource ModelController::OpenForPreview(const QString& path, const char* caller) {
    PreviewSource source;
    // By the file, not its name: a document opened through a link or another spelling of its
    // path would else be read a second time, on this thread.
    for (const auto& [modelId, entry] : d->models) {
        // The plain comparison of paths comes first, and IsSameFile is asked only when the
        // spelling differs.
        if (entry.model->GetFilePath() == path || IsSameFile(entry.model->GetFilePath(), path)) {
            source.id = entry.model->getDocumentId();
            break;
        }
    }
    if (source.id < 0) {
        try {
            source.id = d->documentRegistry->Open(Util::ToIoPath(path)).first;
        } catch (const std::exception& e) {
            LOG(ERROR) << Qualified(caller) << ": " << e.what();
        }
        // Set only for a successful opening. It obliges the caller to close the id; a document
        // found among the models belongs to its tab and must be left open.
        source.openedHere = source.id >= 0;
    }
    if (source.id < 0)
        LOG(ERROR) << Qualified(caller) << ": Cannot open file: " << path.toStdString();
    return source;
}

// Answers through done, with a null image when there is nothing to show. In the failing cases done
// runs before this method returns, so the caller must be ready for it at once.
void ModelController::RequestDocumentPreview(const QString& path, std::function<void(QImage)> done) {
    const PreviewSource source = OpenForPreview(path, "RequestDocumentPreview");
    if (source.id < 0) {
        done({});
        return;
    }
    // Closed from the event loop: the answer comes from inside the document's own delivery.
    // The engine's job holds the answer; it must not hold the engine.
    const std::weak_ptr<IDocumentRegistry> weakRegistry = d->documentRegistry;
    // Used on every way out once a document is found, so one opened here is also closed when it
    // has no pages or the request throws. Neither this answer nor the timer refers to the
    // controller, so both still work after it is gone.
    const auto answer = [weakRegistry, source, done](const QImage& image) {
        if (source.openedHere)
            QTimer::singleShot(0, qApp, [weakRegistry, id = source.id] {
                if (const auto registry = weakRegistry.lock())
                    registry->Close(id);
            });
        done(image);
    };
    try {
        const auto view = d->documentRegistry->GetView(source.id);
        if (view->GetPageCount() > 0) {
            view->GetPage(0)->RequestFittedImage(kPreviewMaxSide, answer);
            // The engine now holds the answer; going on to the last line would call done a second
            // time.
            return;
        }
    } catch (const std::exception& e) {
        LOG(ERROR) << Qualified("RequestDocumentPreview") << ": " << e.what();
    }
    answer({});
}

// The blocking counterpart of RequestDocumentPreview: opening and rendering happen on the calling
// thread. The document can be closed directly, as no delivery of its own is running.
QImage ModelController::GetDocumentPreview(const QString& path) {
    const PreviewSource source = OpenForPreview(path, "GetDocumentPreview");
    const long long id = source.id;
    const bool openedHere = source.openedHere;
    if (id < 0) {
        return {};
    }
    QImage image;
    try {
        const auto view = d->documentRegistry->GetView(id);
        if (view->GetPageCount() > 0) {
            const auto page = view->GetPage(0);
            const auto known = page->GetPageInfo();
            // Page information the page already has is used as it is, and generated on the spot
            // only when there is none.
            const IPageView::PageInfo info = known ? *known : page->GeneratePageInfo();
            QSizeF size(info.width, info.height);
            // Sizes are only reduced, with both sides by the same factor: 2048 x 1536 is halved to
            // 1024 x 768, while 600 x 800 stays as it is.
            const double larger = std::max(size.width(), size.height());
            if (larger > kPreviewMaxSide)
                size *= kPreviewMaxSide / larger;
            image = page->RenderImage(size);
        }
    } catch (const std::exception& e) {
        LOG(ERROR) << Qualified("GetDocumentPreview") << ": " << e.what();
    }
    // Placed after the try block so that a failed rendering closes the document too. The view and
    // the page have gone out of scope by then.
    if (openedHere)
        d->documentRegistry->Close(id);
    return image;
}

// Signature

void ModelController::requestAddSignature(int documentId, int pageIndex, double imageCenterPositionX,
                                          double imageCenterPositionY) {
    emit AddSignatureInternal(documentId, pageIndex, imageCenterPositionX, imageCenterPositionY);
}

void ModelController::AddSignature(int documentId, int pageIndex, double x, double y) {
    auto* window = new UI::SignatureWindow(Zarvel::Util::SpontaneousDialog::GetMainWindow());
    connect(window, &UI::SignatureWindow::imageDialogRequested, this, &ModelController::imageDialogRequestedForSigning);
    // The dialog runs its own event loop, in which the document may be closed. That is why the
    // model is looked up only after the answer and not held across it.
    if (window->exec() == QDialog::Accepted) {
        if (PagesModel* model = Find(documentId, "AddSignature")) {
            const int objectIndex = model->AddImageObject(window->GetImage(), pageIndex, x, y);
            // A negative index means no object was added, so there is nothing to announce.
            if (objectIndex >= 0)
                emit signatureAdded(documentId, pageIndex, objectIndex);
        }
    }
    // Reached whether the dialog was accepted or not; the window is deleted once control is back
    // in the event loop.
    window->deleteLater();
}

// Saving

bool ModelController::SaveDocument(int documentId) {
    // A document with a file of its own is written back to it, and one that is still temporary is
    // sent through the Save As dialog. The result tells whether a save was started, not whether
    // the file has been written.
    PagesModel* model = Find(documentId, "SaveDocument");
    if (!model)
        return false;
    QWidget* parent = Zarvel::Util::SpontaneousDialog::GetMainWindow();
    if (!model->containsTempDoc()) {
        // Another program's version of the file is not overwritten without the user's word.
        if (model->File().ChangedSinceSynced() &&
            AskToSaveOverChangedFile(*d->interactions, model->GetFilePath(), false, parent) != SaveDecision::Save)
            return false;
        return TrackedSave(Statistics::SaveType::Save, "SaveDocument", [model](PagesModel::SaveDone done) {
            return model->SaveDocument(std::move(done));
        });
    }
    const QString path = model->GetFilePath();
    const QUrl startFolder = path.isEmpty() ? QUrl::fromLocalFile(DefaultDocumentsFolder())
                                            : QUrl::fromLocalFile(QFileInfo(path).path());
    QUrl chosen = getFilePathFromSaveDialog(startFolder);
    // Asks again as long as the name belongs to another open document. The loop ends with a free
    // name, with the user declining to choose another, or with a cancelled dialog, whose empty url
    // makes onSaveAs return false before any save is counted.
    while (!chosen.isEmpty() && model->File().IsFileOfAnother(chosen.toLocalFile())) {
        if (!AskForAnotherName(*d->interactions, chosen.toLocalFile(), parent))
            return false;
        chosen = getFilePathFromSaveDialog(startFolder);
    }
    return onSaveAs(documentId, chosen);
}

bool ModelController::onSaveAs(int documentId, QUrl path) {
    LOG(INFO) << "Saving current document as...";
    const QString localPath = path.toLocalFile();
    if (localPath.isEmpty()) {
        LOG(ERROR) << Qualified("onSaveAs") << ": The filepath is empty";
        return false;
    }
    if (!d->qmlEngine) {
        if (FLAGS_v >= 10)
            LOG(INFO) << Qualified("onSaveAs") << ": No valid engine registered.";
        return false;
    }
    PagesModel* model = Find(documentId, "onSaveAs");
    if (!model)
        return false;
    // Checked here too, because this method takes any path a caller passes, not only one that went
    // through the loop in SaveDocument. The refusal is an error message here, not a question.
    if (model->File().IsFileOfAnother(localPath)) {
        LOG(WARNING) << Qualified("onSaveAs") << ": the file is open in another tab; not saved";
        emit errorDialogRequested(PathInUseText(localPath));
        return false;
    }
    // The tab takes the new name through the model's DocumentSaved, once the file is written.
    return TrackedSave(Statistics::SaveType::SaveAs, "onSaveAs", [model, localPath](PagesModel::SaveDone done) {
        return model->SaveDocumentAs(localPath, std::move(done));
    });
}

// Reports one outcome for each attempt: the callback gives it when the save was started, and the
// end of this method reports a failure when start returned false or threw. A start that returns
// false must therefore not call its callback, or the attempt is counted twice. The guarded pointer
// lets a save finish after the controller is gone, without a report.
bool ModelController::TrackedSave(Statistics::SaveType type, const char* operation,
                                 const std::function<bool(std::function<void(bool)>)>& start) {
    QPointer<ModelController> alive(this);
    bool started = false;
    try {
        started = start([alive, type](bool saved) {
            if (alive)
                emit alive->TrackDocumentSaved(type, saved);
        });
    } catch (const std::exception& e) {
        LOG(ERROR) << Qualified(operation) << ": " << e.what();
    }
    if (!started)
        emit TrackDocumentSaved(type, false);
    return started;
}

// Gives made the url of a copy of the document, or an empty url when no copy could be made. A
// finished copy is not removed here; it stays in the folder held by the controller.
void ModelController::MakeTemporaryCopy(int documentId, std::function<void(const QUrl& copy)> made) {
    // Answered from the event loop, as a written copy is.
    const auto none = [&made] {
        // The posted call holds its own copy of made, since the captured reference ends with this
        // method. The application is its context, so the answer comes even if the controller has
        // gone meanwhile.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [made] { made({}); }, Qt::QueuedConnection);
    };
    PagesModel* model = Find(documentId, "MakeTemporaryCopy");
    if (!model)
        return none();
    // A copy of a document being written is made once the write has answered.
    QPointer<ModelController> alive(this);
    // True means that a save is running and has taken the callback. The whole method is then run
    // again by id, because the document may have been closed or renamed by that time. The outcome
    // of the save is ignored: a copy is wanted either way.
    if (model->AfterSave([alive, documentId, made](bool) {
            if (alive)
                alive->MakeTemporaryCopy(documentId, made);
            else
                made({});
        }))
        return;
    const QString path = model->GetFilePath();
    if (path.isEmpty()) {
        LOG(WARNING) << Qualified("MakeTemporaryCopy") << ": Path to current file is empty";
        return none();
    }
    if (!d->copiesFolder) {
        d->copiesFolder = Zarvel::Core::MakeWorkFolder(QStringLiteral("Copies"));
        // An unusable folder is dropped again, so that the next call tries to make one instead of
        // finding this one.
        if (!d->copiesFolder->IsValid()) {
            LOG(ERROR) << Qualified("MakeTemporaryCopy") << ": no private working folder";
            d->copiesFolder.reset();
            return none();
        }
    }
    // Each copy gets a folder of its own, so conversion still sees the document's file name.
    const QString folder = QDir(d->copiesFolder->Path()).filePath(QString::number(++d->copyCounter));
    // The folder is limited to its owner before any of the document is written into it, and is
    // given up if that cannot be done.
    if (!QDir().mkdir(folder) ||
        !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        LOG(ERROR) << Qualified("MakeTemporaryCopy") << ": cannot create a folder for the copy";
        Zarvel::Core::RemoveTree(folder);
        return none();
    }
    const QString copy = QDir(folder).filePath(QFileInfo(path).fileName());
    bool started = false;
    try {
        // True means that the callback will answer, and it removes the folder itself if the write
        // fails. When the copy was not started, the lines after the try block do both. The
        // callback holds only values, nothing of the controller.
        started = model->SaveTemporaryCopy(copy, [folder, copy, made](bool written) {
            if (!written)
                Zarvel::Core::RemoveTree(folder);
            made(written ? QUrl::fromLocalFile(copy) : QUrl());
        });
    } catch (const std::exception& e) {
        LOG(ERROR) << Qualified("MakeTemporaryCopy") << ": " << e.what();
    }
    if (!started) {
        Zarvel::Core::RemoveTree(folder);
        none();
    }
}

// An empty url means that no name was chosen; SaveDocument's loop and onSaveAs both stop on it.
QUrl ModelController::getFilePathFromSaveDialog(QUrl dir) {
    const QString chosen = d->interactions->GetSaveFileName(
        Zarvel::Util::SpontaneousDialog::GetMainWindow(), Translated("Save File As..."), dir.toLocalFile(),
        Translated("PDF documents (*.pdf)"));
    return chosen.isEmpty() ? QUrl() : QUrl::fromLocalFile(chosen);
}

// Other commands

void ModelController::printDocument(int documentId, Statistics::PrintParams::Source source) {
    PagesModel* model = Find(documentId, "printDocument");
    if (!model)
        return;
    LogOperation("printDocument", "Printing document...");
    // The model's worker, whose answer this is, goes with the model, which this controller outlives.
    model->Print([this, source](const PrintDialogParams& params) { emit TrackPrint(params, source); });
}

void ModelController::sendDocumentByEmail(int documentId) {
    const PagesModel* model = Find(documentId, "sendDocumentByEmail");
    if (!model)
        return;
    QString text;
    // Results 1 and 2 have a message; any other shows nothing. The texts are translated in the
    // context "MailClientLauncher", so Translated, which looks in the controller's own context,
    // would not find them.
    switch (d->interactions->SendDocument(model->GetFilePath())) {
    case 1:
        text = QCoreApplication::translate("MailClientLauncher",
                                           "Can't launch mail client. Try again or check system settings");
        break;
    case 2:
        text = QCoreApplication::translate("MailClientLauncher",
                                           "Can't open url: mailto. Try again or check system settings");
        break;
    default:
        break;
    }
    if (!text.isEmpty())
        emit errorDialogRequested(text);
}

void ModelController::showDocumentPropertiesWindow(int documentId) {
    const PagesModel* model = Find(documentId, "showDocumentPropertiesWindow");
    if (!model)
        return;
    DocumentProperties properties;
    properties.metadata = model->GetMetadata();
    properties.filePath = model->GetFilePath();
    properties.pageCount = model->GetPageCount();
    // The size shown is that of the first page, and a document without pages shows 0 x 0 without
    // asking for one. The casts below cut off fractions: 595.28 becomes 595.
    const QSizeF size = properties.pageCount > 0 ? model->GetPageSize(0) : QSizeF(0, 0);
    properties.pageSize = QSize(static_cast<int>(size.width()), static_cast<int>(size.height()));
    d->interactions->ShowProperties(properties);
}

}  // namespace Zarvel::PDF
