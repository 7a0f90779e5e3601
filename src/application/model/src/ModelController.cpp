/*
 * Owns a PagesModel for each open document, keyed by document id, and takes a file from its path
 * to a tab. Open, reload and append requests share one queue: TakeOpenQueue starts one read at a
 * time, OpenInBackground checks the file and hands it to the registry, and Answered sends the
 * outcome on to the code for that kind of request. A running read or an unanswered password prompt
 * holds the queue. Results and failures leave as signals, while the models themselves are
 * published to QML as context properties.
 */
#include "ModelControllerImpl.h"

#include <AppUtils/StartupTrace.h>
#include <Foliandra/GettingStarted/IGSHelper.h>
#include <Foliandra/Model/ClipboardWrapper.h>
#include <Foliandra/Model/DocumentFile.h>
#include <Foliandra/Model/IDocumentInteractions.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/Statistics/IStatisticProvider.h>
#include <Foliandra/Statistics/OpeningInfo.h>
#include <Foliandra/Utils/Conversions.h>
#include <Foundation/Secret.h>
#include <Pagiron/ImageLimits.h>
#include <Pagiron/IDocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <QtUtils/SpontaneousDialog.h>
#include <Slidara/PresentationController.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QQmlContext>
#include <QScreen>
#include <QVector>

#include <algorithm>
#include <exception>

namespace Zarvel::PDF {

namespace {

// The name under which QML finds a model. It is built from the path, so a model has to be
// unpublished with exactly the path it was published with.
QString PropertyName(const QString& path) { return QStringLiteral("pagesModel_") + path; }

// A failed save names its file and says why; the file itself is as it was. The error box shows
// styled text, so the name is escaped.
QString SaveFailureText(const QString& path, const QString& problem) {
    const QString general = Translated("Can't save changes to this file.\nTry to save to another\nfile or folder.");
    const QString name = QFileInfo(path).fileName().toHtmlEscaped();
    if (name.isEmpty())
        return general;
    // The two-argument arg() fills both places in one pass, so a file name that itself contains
    // "%2" is not filled in with the problem text.
    const QString what = problem.isEmpty() ? Translated("\"%1\" was not saved.").arg(name)
                                           : Translated("\"%1\" was not saved: %2.").arg(name, problem.toHtmlEscaped());
    return what + QStringLiteral("\n") + general;
}

}  // namespace

ModelController::ModelController(
    const std::shared_ptr<const App::ILookAndFeelManager>& lookAndFeelManager,
    const std::shared_ptr<IDocumentRegistry>& documentRegistry,
    const std::shared_ptr<const Settings::SettingsController>& settingsController,
    const std::shared_ptr<const IGSHelper>& gsHelper, const std::shared_ptr<IFontProviderFactory>& fontProviderFactory,
    const std::shared_ptr<Presentation::PresentationController>& presentationController,
    const std::shared_ptr<Statistics::IFileOpenedTrackable>& fileOpenedTrackable,
    const std::shared_ptr<Statistics::ITextOperationTrackable>& textOperationTrackable,
    const std::shared_ptr<Statistics::IImageOperationTrackable>& imageOperationTrackable, QObject* parent)
    : QObject(parent),
      d(std::make_unique<Impl>(lookAndFeelManager, documentRegistry, settingsController, presentationController,
                               gsHelper)) {
    // Set from the start, and SetInteractions falls back to the same default on null, so the
    // pointer is never null.
    d->interactions = std::make_shared<DefaultDocumentInteractions>();
    d->fileOpenedTrackable = fileOpenedTrackable;
    d->textOperationTrackable = textOperationTrackable;
    d->imageOperationTrackable = imageOperationTrackable;
    d->fontProviderFactory = fontProviderFactory;
    qRegisterMetaType<ModelController*>("modelControllerPointer");
    ClipboardWrapper::Instance().SetTextOperationTrackable(textOperationTrackable);
    ClipboardWrapper::Instance().SetImageOperationTrackable(imageOperationTrackable);

    // With a zero interval the timer fires on the next turn of the event loop. TakeOpenQueue uses
    // it to let waiting events run between two reads.
    d->nextOpen.setSingleShot(true);
    d->nextOpen.setInterval(0);
    connect(&d->nextOpen, &QTimer::timeout, this, &ModelController::TakeOpenQueue);
    // The signature window starts from the event loop, after the QML call has returned.
    connect(this, &ModelController::AddSignatureInternal, this, &ModelController::AddSignature, Qt::QueuedConnection);
    if (auto* presentation = d->presentationController.get()) {
        // The changes mark is kept on entry and put back in OnPresentationLeft; the two calls
        // belong together.
        connect(presentation, &Presentation::PresentationController::SlidaraEntered, this, [this](int id) {
            if (PagesModel* model = Find(id, "slidaraEntered"))
                model->KeepChangesMark();
            emit slidaraEntered(id);
        });
        connect(presentation, &Presentation::PresentationController::SwitchToNormalModeRequested, this,
                [this](int id, int page) { OnPresentationLeft(id, page, false); });
        connect(presentation, &Presentation::PresentationController::CloseWindowRequested, this,
                [this](int id, int page) { OnPresentationLeft(id, page, true); });
    }
    connect(&d->pagesClipboard, &PagesClipboard::EmptyChanged, this, &ModelController::isPagesClipboardEmptyChanged);
    // The first callback tells the collector whether opening is still under way: a file being
    // read, a password awaited or requests queued. The second passes the collected lines on.
    d->openFailures = std::make_unique<OpenFailures>(
        [this] { return d->openingTicket != 0 || d->awaitingPassword || !d->openQueue.empty(); },
        [this](const QStringList& lines) { emit openFailuresReported(lines); });
}

ModelController::~ModelController() {
    if (d->openingTicket) {
        // The callback of a running read captures this controller, so the read is cancelled before
        // the members go. Stopping the cursor balances the Start made in OpenInBackground.
        d->documentRegistry->CancelOpen(d->openingTicket);
        d->busyCursor.Stop();
    }
    // The clipboard announces its end; nobody may hear it from a controller being destroyed.
    disconnect(&d->pagesClipboard, nullptr, this, nullptr);
    // Each model closes its engine document while the registry is still held.
    d->models.clear();
}

// Has to run before the first document is opened. Without an engine AddNewModel makes no model,
// and the file just read is closed again and reported as unreadable.
void ModelController::AttachToQmlEngine(QQmlApplicationEngine* engine) {
    d->qmlEngine = engine;
    engine->rootContext()->setContextProperty(QStringLiteral("modelController"), this);
    qRegisterMetaType<QVector<int>>("QVector<int>");
}

void ModelController::SetInteractions(std::shared_ptr<IDocumentInteractions> interactions) {
    d->interactions = interactions ? std::move(interactions) : std::make_shared<DefaultDocumentInteractions>();
}

// The quiet lookup, for callers to whom a closed document is a normal case; Find is the one that
// logs. The pointer stays owned by the map and is good only until RemoveModel.
std::optional<PagesModel*> ModelController::GetModel(int documentId) const {
    const auto it = d->models.find(Key(documentId));
    if (it == d->models.end())
        return std::nullopt;
    return it->second.model.get();
}

// A negative document id in the clipboard stands for no pages held.
bool ModelController::IsPagesClipboardEmpty() const { return d->pagesClipboard.GetDocumentId() < 0; }

// For calls that expect the document to be open. An unknown id is logged under the given operation
// name and null comes back, so callers test the result.
PagesModel* ModelController::Find(int documentId, const char* operation) const {
    const auto it = d->models.find(Key(documentId));
    if (it != d->models.end())
        return it->second.model.get();
    LOG(ERROR) << Qualified(operation) << ": called for non-existent file with documentId " << documentId;
    return nullptr;
}

// Goes through the same queue as requests from QML, so the document need not be open when this
// returns.
void ModelController::OpenDocument(const QString& path) {
    openDocument({{QStringLiteral("url"), QUrl::fromLocalFile(path)}});
}

void ModelController::OpenDocument(const QString& path, const QString& method) {
    openDocument({{QStringLiteral("url"), QUrl::fromLocalFile(path)}, {QStringLiteral("method"), method}});
}

// Only asks for the close: the model stays in the map until the request is carried out. Paths are
// compared as plain strings, and an unknown path does nothing.
void ModelController::CloseDocument(const QString& path) {
    for (const auto& [id, entry] : d->models) {
        if (entry.model->GetFilePath() == path) {
            // A receiver may remove the model while the signal is being delivered, which would end
            // the iterator in use; hence the return straight after it.
            emit CloseDocumentRequested(static_cast<int>(id));
            return;
        }
    }
}

namespace {

// What the system says of a file that cannot be read, in the user's words.
QString ReasonOf(FileProblem problem) {
    // None ends in the text about a bad or corrupted PDF. HandleFileOpenError relies on this for
    // files that were read but could not be used.
    switch (problem) {
    case FileProblem::Missing: return Translated("This file may have been moved or deleted.");
    case FileProblem::Folder: return Translated("It is a folder, not a file.");
    case FileProblem::NotAFile: return Translated("It is not a regular file.");
    case FileProblem::NoPermission: return Translated("You have no permission to read this file.");
    case FileProblem::None: break;
    }
    return Translated("File is not in PDF format or corrupted.");
}

}  // namespace

// Returns the local path, or an empty string once the refusal has been fully reported, so the
// caller has nothing more to tell the user. A URL that is not a local file yields an empty path
// and counts as missing.
QString ModelController::FileToOpen(const QVariantMap& infoOpening) {
    const QString localPath = infoOpening.value(QStringLiteral("url")).toUrl().toLocalFile();
    const FileProblem problem =
        localPath.isEmpty() ? FileProblem::Missing : ProblemOpening(QFile::encodeName(localPath).toStdString());
    if (problem != FileProblem::None) {
        if (FLAGS_v >= 30)
            LOG(INFO) << Qualified("OpenDocument") << ": File " << localPath.toStdString() << " doesn't exist";
        ReportOpenFailure(localPath, ReasonOf(problem));
        // A file that is there but kept from this user stays in the list.
        if (problem != FileProblem::NoPermission)
            emit removeRecent(QUrl::fromLocalFile(localPath));
        emit TrackError(Statistics::ErrorType::Recent);
        return {};
    }
    const QFileInfo file(localPath);
    LOG(INFO) << "Opening file path: " << localPath.toStdString() << " File size: " << static_cast<qint64>(file.size())
              << " bytes";
    App::MarkStartupStep("document opening");
    return localPath;
}

// The order of the tests matters. Any kind of request may need a password, so that comes first and
// the request keeps its reload or append target for the retry. Reloads and appends come before the
// size test because they report failure in their own way; only a request for a new tab reaches the
// last two branches.
void ModelController::Answered(OpenRequest request, const QString& localPath, long long id, bool needsPassword,
                               bool tooLarge, FileProblem problem, bool triedPassword) {
    if (needsPassword) {
        AskForPassword(std::move(request), triedPassword);
    } else if (request.reloadOf) {
        Reloaded(*request.reloadOf, localPath, id, problem);
    } else if (request.appendTo) {
        Appended(request, localPath, id);
    } else if (tooLarge) {
        ReportTooLarge(localPath);
        TrackOpened(request, request.infoOpening);
    } else {
        TrackOpened(request, Opened(request.infoOpening, localPath, id, problem));
    }
}

void ModelController::AskForPassword(OpenRequest request, bool afterWrongPassword) {
    // Counted as a request that stopped for its password; its retry is counted again.
    TrackOpened(request, request.infoOpening);
    // The password that failed is dropped, so the stored request cannot carry it into the retry.
    request.infoOpening.remove(QStringLiteral("password"));
    // Copied now, because the request is moved from on the next line.
    const QUrl url = request.Url();
    // Stored before the signal goes out: a receiver may answer or cancel at once, and both look
    // for the waiting request. Until it is reset, TakeOpenQueue takes nothing.
    d->awaitingPassword = std::move(request);
    emit passwordRequested(url, afterWrongPassword);
}

// Turns a finished read into a tab. The map comes back unchanged when no new tab was made, and
// with "documentId" and "openedTabs" added when one was; TrackOpened passes it on to the
// statistics.
QVariantMap ModelController::Opened(QVariantMap infoOpening, const QString& localPath, long long id,
                                    FileProblem problem) {
    const QFileInfo file(localPath);
    // The file passed its check before the read but may have changed since, for example by being
    // deleted, so the read brings its own reason.
    if (id < 0 && problem != FileProblem::None) {
        ReportOpenFailure(localPath, ReasonOf(problem));
        emit TrackError(Statistics::ErrorType::AddUnsupportedFile);
        return infoOpening;
    }
    if (id < 0) {
        HandleFileOpenError(localPath);
        return infoOpening;
    }
    // A file the engine repaired down to nothing cannot be shown or edited: it is unreadable.
    if (d->documentRegistry->GetView(id)->GetPageCount() <= 0) {
        LOG(INFO) << Qualified("OpenDocument") << ": the document has no pages: " << localPath.toStdString();
        d->documentRegistry->Close(id);
        HandleFileOpenError(localPath);
        return infoOpening;
    }

    // An input without a file of its own (an image) is compared by where it came from.
    const QString enginePath = Util::ToQString(d->documentRegistry->GetView(id)->GetFilePath());
    const ioPath openedPath = Util::ToIoPath(enginePath.isEmpty() ? localPath : enginePath);
    // A model with a temporary document is known by its source, any other by its file path. If
    // picture.png is opened twice, the second read has no engine path and is compared as
    // picture.png, which matches the source path of the first; its tab is then brought forward.
    for (const auto& [modelId, entry] : d->models) {
        const QString known = entry.model->containsTempDoc() ? entry.sourcePath : entry.model->GetFilePath();
        if (!known.isEmpty() && Util::ToIoPath(known) == openedPath) {
            LOG(INFO) << Qualified("OpenDocument") << ": Document is already opened: " << openedPath.utf8string();
            emit tabSwitchRequested(QUrl::fromLocalFile(entry.model->GetFilePath()));
            // No model has taken the new document yet, so it is closed by hand. Once AddNewModel
            // succeeds, closing is the model's task.
            d->documentRegistry->Close(id);
            return infoOpening;
        }
    }

    // A document without an engine path gets a PDF name in the documents folder, so photo.png
    // becomes photo.pdf there. It is only a name at this point: nothing is written here.
    const QString documentPath =
        enginePath.isEmpty() ? UniquePath(DefaultDocumentsFolder() + file.completeBaseName() + QStringLiteral(".pdf"))
                             : enginePath;
    App::MarkStartupStep("document opened");
    const auto model = AddNewModel(static_cast<uint64_t>(id), documentPath, localPath);
    if (!model) {
        ReportModelNotMade("OpenDocument", id, documentPath);
        return infoOpening;
    }
    App::MarkStartupStep("document model");
    // The tab is announced before anything addresses it. Fitting to width comes next and the saved
    // state last, so that the state is applied on top of the fit.
    emit documentOpened(QUrl::fromLocalFile(documentPath), static_cast<int>(id));
    App::MarkStartupStep("document tab");
    emit fitToWidth(static_cast<int>(id));
    (*model)->restoreDocState();
    // The recent list gets the file the user chose, which for an image is the image and not the
    // PDF name made for it.
    emit addToRecent(localPath, (*model)->File().Identity());
    infoOpening.insert(QStringLiteral("documentId"), static_cast<qlonglong>(id));
    // Counts the tabs besides this one: with two documents already open the map now holds three,
    // and 2 is reported.
    infoOpening.insert(QStringLiteral("openedTabs"), static_cast<qulonglong>(d->models.size() - 1));
    return infoOpening;
}

void ModelController::ReportTooLarge(const QString& path) {
    LOG(WARNING) << Qualified("ReportTooLarge") << ": too large or too complex to open: " << path.toStdString();
    const QString reason = Translated("The file is too large or too complex to open.");
    // The signal text carries the file name above the reason. The collector is given the path
    // separately, so it gets the reason alone.
    ReportOpenFailure(path, QFileInfo(path).fileName() + QStringLiteral("\n") + reason, reason);
    emit TrackError(Statistics::ErrorType::AddUnsupportedFile);
}

// Makes, stores, publishes and connects the model of a document that has been read. Nothing is
// returned if there is no engine, the id already has a model or the constructor throws; the caller
// then deals with the document through ReportModelNotMade.
std::optional<PagesModel*> ModelController::AddNewModel(uint64_t documentId, const QString& path,
                                                        const QString& sourcePath) {
    if (!d->qmlEngine) {
        if (FLAGS_v >= 10)
            LOG(INFO) << Qualified("AddNewModel") << ": No valid engine registered.";
        return std::nullopt;
    }
    // Checked before the model exists: a second model of an id would close the first one's document.
    if (d->models.count(documentId))
        return std::nullopt;

    std::unique_ptr<PagesModel> created;
    try {
        created = std::make_unique<PagesModel>(documentId, path, d->lookAndFeelManager, d->documentRegistry,
                                               d->settingsController->GetDocumentStateSettings(),
                                               d->fileOpenedTrackable, d->textOperationTrackable,
                                               d->imageOperationTrackable, d->fontProviderFactory, this);
    } catch (const std::exception& e) {
        LOG(ERROR) << Qualified("AddNewModel") << ": " << e.what();
        return std::nullopt;
    }
    PagesModel* model = created.get();
    // The path is stored as the published one too. It has to follow each later change of the
    // context property, since Unpublish looks the property up by it.
    d->models.emplace(documentId, ModelEntry{std::move(created), sourcePath, path});
    d->qmlEngine->rootContext()->setContextProperty(PropertyName(path), model);

    const auto screens = QGuiApplication::screens();
    if (!screens.isEmpty()) {
        QScreen* screen = screens.first();
        // The screen that holds the whole main window is used. A window lying across two screens
        // fits in neither, and the first screen serves instead, as it does when there is no main
        // window.
        if (const QMainWindow* window = Zarvel::Util::SpontaneousDialog::GetMainWindow()) {
            for (QScreen* candidate : screens) {
                if (candidate->geometry().contains(window->geometry())) {
                    screen = candidate;
                    break;
                }
            }
        }
        // PDF lengths are in points, 72 to the inch, so a screen of 96 logical dots per inch gives
        // a multiplier of about 1.33.
        model->SetDotsPerInchMultiplier(screen->logicalDotsPerInch() / 72.0);
        model->SetScreenScaleFactor(screen->devicePixelRatio());
        LOG(INFO) << Qualified("AddNewModel") << ": Physical screen scale set: " << screen->devicePixelRatio();
    }

    connect(model, &PagesModel::unknownError, this, [this] {
        emit errorDialogRequested(Translated("An error has occurred while processing the file."));
        emit TrackError(Statistics::ErrorType::OtherError);
    });
    connect(model, &PagesModel::fileExistsError, this, [this](const QString& filePath, const QUrl& url, int idx) {
        QString name = QUrl::fromLocalFile(filePath).fileName();
        // Names over 30 characters are cut to the first 20, three dots and the suffix:
        // "annual-report-of-the-whole-team.pdf" becomes "annual-report-of-the...pdf".
        if (name.size() > 30)
            name = name.left(20) + QStringLiteral("...") + QFileInfo(filePath).suffix();
        emit fileExistsError(name + Translated(" already exists"), url, idx);
    });
    connect(model, &PagesModel::pagesInserted, this, &ModelController::selectChanged);
    connect(model, &PagesModel::printError, this, &ModelController::printError);
    connect(model, &PagesModel::printJobLost, this, &ModelController::errorDialogRequested);
    connect(model, &PagesModel::linkNotOpened, this, &ModelController::errorDialogRequested);
    // Collected here until they are fetched one by one with TakeFirstUnopenedFileUrl.
    connect(model, &PagesModel::appendError, this,
            [this](const QString& filePath) { d->unopenedFileUrls.append(QUrl(filePath)); });
    connect(model, &PagesModel::unsupportedFormatError, this,
            [this](const QString& filePath, const QString& text) { ReportOpenFailure(filePath, text); });
    connect(model, &PagesModel::fileSaveError, this, [this, model](const QString& problem) {
        emit errorDialogRequested(SaveFailureText(model->GetFilePath(), problem));
    });
    connect(model, &PagesModel::DocumentSaved, this, [this, documentId](const ioPath& savedPath) {
        // After Save As (from QML or the tabs' save rule) QML finds the model under its new name
        // only, and the tab and the window title name the new file.
        const auto it = d->models.find(documentId);
        if (it != d->models.end() && d->qmlEngine) {
            ModelEntry& entry = it->second;
            const QString current = entry.model->GetFilePath();
            // A plain save leaves the path as it was and skips this block. After a change of path
            // the old name is withdrawn, the new one published and the tab told, in that order.
            if (current != entry.publishedPath) {
                Unpublish(entry.publishedPath, entry.model.get());
                d->qmlEngine->rootContext()->setContextProperty(PropertyName(current), entry.model.get());
                entry.publishedPath = current;
                emit refreshTabRequest(static_cast<int>(documentId), QUrl::fromLocalFile(current));
            }
        }
        emit DocumentSaved(savedPath);
    });
    return model;
}

// Finds a path no open model uses; files on disk are not looked at. If photo.pdf is taken, "photo
// (2).pdf" is tried, then "photo (3).pdf" and so on. The empty candidate makes the loop build at
// least one name.
QString ModelController::UniquePath(const QString& path) const {
    const auto taken = [this](const QString& candidate) {
        const ioPath wanted = Util::ToIoPath(candidate);
        for (const auto& [id, entry] : d->models)
            if (Util::ToIoPath(entry.model->GetFilePath()) == wanted)
                return true;
        return false;
    };
    if (!taken(path))
        return path;
    const QString stem = path.endsWith(QStringLiteral(".pdf")) ? path.chopped(4) : path;
    QString candidate;
    for (int n = 2; candidate.isEmpty() || taken(candidate); ++n)
        candidate = stem + QStringLiteral(" (%1).pdf").arg(n);
    return candidate;
}

// Withdraws a context property only while it still points to the given model. Without an engine it
// does nothing.
void ModelController::Unpublish(const QString& path, const PagesModel* model) {
    // Another model may have been published under the same name since.
    QQmlContext* context = d->qmlEngine ? d->qmlEngine->rootContext() : nullptr;
    if (context && context->contextProperty(PropertyName(path)).value<QObject*>() == model)
        context->setContextProperty(PropertyName(path), static_cast<QObject*>(nullptr));
}

// The property is withdrawn before the erase, because the erase destroys the model and QML would
// be left with a name for a dead object. An unknown id is ignored.
void ModelController::RemoveModel(uint64_t documentId) {
    const auto it = d->models.find(documentId);
    if (it == d->models.end())
        return;
    Unpublish(it->second.publishedPath, it->second.model.get());
    d->models.erase(it);
}

void ModelController::HandleFileOpenError(const QString& path) {
    ReportOpenFailure(path, ReasonOf(FileProblem::None));
    emit TrackError(Statistics::ErrorType::AddUnsupportedFile);
}

// Each failure goes two ways: at once as a signal for this file, and to the collector, which
// gathers the reasons of a whole run of files.
void ModelController::ReportOpenFailure(const QString& path, const QString& description, const QString& reason) {
    emit documentOpenFailed(QUrl::fromLocalFile(path), description);
    d->openFailures->Add(path, reason);
}

void ModelController::openFailuresSeen() { d->openFailures->Seen(); }

// Follows each refusal by AddNewModel, whatever its cause, although the log line speaks only of an
// existing document.
void ModelController::ReportModelNotMade(const char* operation, long long documentId, const QString& path) {
    LOG(INFO) << Qualified(operation) << ": Document with documentId " << documentId << " exists";
    d->documentRegistry->Close(documentId);
    HandleFileOpenError(path);
}

bool ModelController::HasUnopenedFileUrls() const { return !d->unopenedFileUrls.isEmpty(); }

// The list must not be empty, since takeFirst requires an element; ask HasUnopenedFileUrls first.
QUrl ModelController::TakeFirstUnopenedFileUrl() { return d->unopenedFileUrls.takeFirst(); }

bool ModelController::IsGettingStarted(const QString& path) const {
    if (!d->gsHelper || !d->gsHelper->IsGettingStartedAvailable())
        return false;
    return path.contains(Util::ToQString(d->gsHelper->GetFolderPath()));
}

void ModelController::OnPresentationLeft(int documentId, int pageIndex, bool closeWindow) {
    // The presentation can end after its document was closed, so a missing model is logged and
    // neither window signal is sent.
    const auto model = GetModel(documentId);
    if (!model) {
        LOG(ERROR) << Qualified("OnPresentationLeft") << ": Closed presentation for already closed document or for non-existent file with documentId "
                   << documentId;
        return;
    }
    // The presentation's page turns were taken back: so is their unsaved-changes mark.
    (*model)->RestoreChangesMark();
    // The normal view moves to the page the presentation ended on before the window is closed or
    // switched back.
    emit (*model)->showDestination(pageIndex, 0, 0);
    if (closeWindow)
        emit closeWindowFromPreviewModeRequested(documentId);
    else
        emit switchToNormalModeRequested(documentId);
}

void ModelController::enterPreviewMode(int documentId) {
    if (!d->presentationController) {
        LOG(INFO) << Qualified("enterPreviewMode") << ": presentation mode is not available";
        return;
    }
    if (PagesModel* model = Find(documentId, "enterPreviewMode")) {
        // Pending page-object edits are written first: the presentation shows them, and its
        // rollback then takes back only its own page turns.
        model->applyChangesToPdf();
        d->presentationController->EnterSlidara(documentId, model->GetCurrentPageIndex());
    }
}

void ModelController::closePreviewMode() {
    if (!d->presentationController) {
        LOG(INFO) << Qualified("closePreviewMode") << ": presentation mode is not available";
        return;
    }
    d->presentationController->CloseSlidara();
}

// Opening documents

void ModelController::openDocuments(QVariantMap infoOpening) {
    // "urls" is taken out of the map, so each request carries a single "url" together with the
    // options common to the list.
    const QList<QUrl> urls = Util::VariantToUrlList(infoOpening.take(QStringLiteral("urls")));
    for (const QUrl& url : urls) {
        infoOpening.insert(QStringLiteral("url"), url);
        d->openQueue.push_back(OpenRequest(infoOpening, true));
    }
    // The marker queued behind the files makes allDocumentsOpened follow the last of them, even if
    // one stops for a password. An empty list queues the marker alone and is still answered by
    // that signal.
    OpenRequest end;
    end.endOfList = true;
    d->openQueue.push_back(std::move(end));
    TakeOpenQueue();
}

// Wrapped as a list of one, so a single file takes the same path and also ends with
// allDocumentsOpened.
void ModelController::openDocument(QVariantMap infoOpening) {
    const QVariant url = infoOpening.take(QStringLiteral("url"));
    infoOpening.insert(QStringLiteral("urls"), QVariantList{url});
    openDocuments(infoOpening);
}

void ModelController::openDocumentWithPassword(QVariantMap infoOpening) {
    // One owner of the password from here on, whoever asked: the request shares it, never copies.
    const auto password = infoOpening.find(QStringLiteral("password"));
    // A password given as text is replaced in the map by a secret handle; one that already is a
    // handle is left alone.
    if (password != infoOpening.end() && password->userType() != qMetaTypeId<Core::Secret::Handle>())
        *password = QVariant::fromValue(Core::Secret::Take(password->toString().toStdString()));
    OpenRequest request(std::move(infoOpening));
    // The answer to the prompt goes on with the request that asked (a new tab or a reload).
    if (d->awaitingPassword && d->awaitingPassword->Url() == request.Url()) {
        // The waiting request knows whether it is a reload, an append or part of a list, so it is
        // the one that goes on and only the password is taken from the answer. It is reset here
        // because TakeOpenQueue does nothing while a request waits.
        OpenRequest waiting = std::move(*d->awaitingPassword);
        d->awaitingPassword.reset();
        waiting.infoOpening.insert(QStringLiteral("password"), request.infoOpening.value(QStringLiteral("password")));
        request = std::move(waiting);
    }
    // Before the files that came after it: the retry keeps the file's place in the order.
    d->openQueue.push_front(std::move(request));
    TakeOpenQueue();
}

// A cancel for a URL other than the awaited one is ignored. A dropped append is reported as not
// appended, while a new tab or a reload is given up without a failure message; either way the
// queue moves on.
void ModelController::cancelPassword(QUrl filePath) {
    if (!d->awaitingPassword || d->awaitingPassword->Url() != filePath)
        return;
    LOG(INFO) << Qualified("cancelPassword") << ": no password given for " << filePath.toLocalFile().toStdString();
    if (d->awaitingPassword->appendTo)
        NotAppended(filePath.toLocalFile());
    d->awaitingPassword.reset();
    TakeOpenQueue();
}

// Runs the queue until a read starts or nothing is left. It is called after each request is added
// and after each read ends; a call made while it is already running returns at once, since the
// running loop will take the new request.
void ModelController::TakeOpenQueue() {
    // A request that a report of this loop starts joins the queue and is taken here.
    if (d->takingQueue || d->awaitingPassword)
        return;
    d->takingQueue = true;
    // A started read sets the ticket and ends the loop; its callback calls back in here. A file
    // refused at once sets no ticket, so the loop goes straight on to the next.
    while (!d->openingTicket && !d->openQueue.empty()) {
        // Set only while a finished read's callback calls in here. The next file then waits for
        // the timer, so the interface can react between files; an end marker starts no read and is
        // handled without the wait.
        if (d->readWaitsForLoop && !d->openQueue.front().endOfList) {
            d->nextOpen.start();
            break;
        }
        // Taken off the queue before it is handled, because the handling can add requests to the
        // same queue.
        const OpenRequest request = std::move(d->openQueue.front());
        d->openQueue.pop_front();
        if (request.endOfList && request.appendTo)
            AppendEnded(*request.appendTo);
        else if (request.endOfList)
            emit allDocumentsOpened();
        else
            OpenInBackground(request);
    }
    // Cleared before the idle notice, so that a request started in response to it is taken and not
    // turned away.
    d->takingQueue = false;
    if (!d->openingTicket && d->openQueue.empty()) {
        d->openFailures->Idle();
        EndStartupFilesIfSent();
    }
}

// Startup files go through three states: None, Expected once they are announced, Sent once all
// have been handed over, and back to None when the queue has run dry. Starting again before that
// is ignored.
void ModelController::ExpectStartupFiles() {
    if (d->startupFiles != Impl::StartupFiles::None)
        return;
    d->startupFiles = Impl::StartupFiles::Expected;
    emit openingStartupFilesChanged();
}

// Without this call the state stays Expected, even if the queue runs dry meanwhile, because more
// files may still come.
void ModelController::StartupFilesSent() {
    if (d->startupFiles != Impl::StartupFiles::Expected)
        return;
    d->startupFiles = Impl::StartupFiles::Sent;
    // Files refused at once (or none taken) leave nothing being read.
    if (!d->openingTicket && !d->awaitingPassword && d->openQueue.empty())
        EndStartupFilesIfSent();
}

bool ModelController::IsOpeningStartupFiles() const { return d->startupFiles != Impl::StartupFiles::None; }

// Does nothing unless the state is Sent. The signal goes out on the way into Expected and on the
// way back to None, not at Sent, where IsOpeningStartupFiles keeps its answer.
void ModelController::EndStartupFilesIfSent() {
    if (d->startupFiles != Impl::StartupFiles::Sent)
        return;
    d->startupFiles = Impl::StartupFiles::None;
    emit openingStartupFilesChanged();
}

// Checks the file and starts its read. Each refusal returns without a ticket, which is how
// TakeOpenQueue knows that it may go on.
void ModelController::OpenInBackground(const OpenRequest& request) {
    const QString localPath =
        request.appendTo ? request.Url().toLocalFile() : FileToOpen(request.infoOpening);
    // An append does not use FileToOpen, which would drop the file from the recent list and report
    // a failed opening. The same check of the file is made here and ends in NotAppended.
    if (request.appendTo &&
        (localPath.isEmpty() || ProblemOpening(QFile::encodeName(localPath).toStdString()) != FileProblem::None)) {
        NotAppended(localPath);
        return;
    }
    // FileToOpen has already told the user; only the attempt is left to count.
    if (localPath.isEmpty()) {
        TrackOpened(request, request.infoOpening);
        return;
    }
    // The headers alone, so an image beyond the limits is refused at once.
    if (CheckImageFile(Util::ToIoPath(localPath).utf8string(), d->documentRegistry->GetImageLimits()) ==
        ImageVerdict::TooLarge) {
        ReportTooLarge(localPath);
        TrackOpened(request, request.infoOpening);
        return;
    }
    // The user may go on, and close the window, while the file is read.
    d->busyCursor.Start();
    static const std::string kNoPassword;
    const QVariant typed = request.infoOpening.value(QStringLiteral("password"));
    // The password may arrive as a handle or as plain text. Text is put into a secret here, so the
    // callback can wipe both kinds in the same way.
    Core::Secret::Handle password = typed.value<Core::Secret::Handle>();
    if (!password && !typed.toString().isEmpty())
        password = Core::Secret::Take(typed.toString().toStdString());
    // The callback holds the handle, which keeps the password alive for the whole read. The ticket
    // stays nonzero until the answer comes and holds back every other request.
    d->openingTicket = d->documentRegistry->OpenInBackground(
        Util::ToIoPath(localPath), password ? password->Text() : kNoPassword,
        [this, request, localPath, password](const IDocumentRegistry::OpenOutcome& outcome) {
            // The read has used it: a wrong one is asked for anew.
            if (password)
                password->Wipe();
            // Cleared before the outcome is handled, so the queue is free again for whatever
            // Answered sets off.
            d->openingTicket = 0;
            d->busyCursor.Stop();
            // The last argument says that a password was tried, which lets the prompt tell a wrong
            // password from a first request.
            Answered(request, localPath, outcome.id, outcome.needsPassword, outcome.tooLarge, outcome.problem,
                     static_cast<bool>(password));
            // Holds only for this one call, so later calls from outside start their reads
            // directly.
            d->readWaitsForLoop = true;
            TakeOpenQueue();
            d->readWaitsForLoop = false;
        });
}

// Takes both the request and the result: the request tells what kind of opening it was, the result
// carries the document id if there was success.
void ModelController::TrackOpened(const OpenRequest& request, const QVariantMap& result) {
    // Reading a document again is no opening of a file; an appended file counts once it is in.
    if (request.reloadOf || request.appendTo)
        return;
    if (d->fileOpenedTrackable)
        d->fileOpenedTrackable->TrackFileOpened(Statistics::ToStatisticsOpeningInfo(result));
    if (request.fromList && IsGettingStarted(request.infoOpening.value(QStringLiteral("url")).toUrl().toLocalFile()))
        emit TrackOpenGettingStarted();
}

void ModelController::reloadDocument(int documentId) {
    PagesModel* old = Find(documentId, "reloadDocument");
    // A model with a temporary document is left alone, as Opened likewise knows it by its source
    // and not by its file path.
    if (!old || old->containsTempDoc())
        return;
    LOG(INFO) << Qualified("reloadDocument") << ": reading " << old->GetFilePath().toStdString() << " again";
    // In turn after the requests before it, and its password asked for as any open's.
    OpenRequest request({{QStringLiteral("url"), QUrl::fromLocalFile(old->GetFilePath())}});
    // Steers the answer into Reloaded. No end marker is queued, so a reload does not set off
    // allDocumentsOpened.
    request.reloadOf = documentId;
    d->openQueue.push_back(std::move(request));
    // The tab's QML that asks goes with the old model: the call it is in returns first.
    QMetaObject::invokeMethod(this, &ModelController::TakeOpenQueue, Qt::QueuedConnection);
}

// Puts a newly read document in the place of an open one, under a new id. Until the new model
// exists the old one is left in place, so a failed read costs the user nothing.
void ModelController::Reloaded(int documentId, const QString& path, long long id, FileProblem problem) {
    const auto oldEntry = d->models.find(Key(documentId));
    if (oldEntry == d->models.end()) {
        // Its tab was closed while the file was read or its password asked for.
        LOG(INFO) << Qualified("reloadDocument") << ": the document was closed meanwhile: " << path.toStdString();
        if (id >= 0)
            d->documentRegistry->Close(id);
        return;
    }
    if (id >= 0 && d->documentRegistry->GetView(id)->GetPageCount() <= 0) {
        d->documentRegistry->Close(id);
        // A document without pages is treated like a failed read from here on, and with no problem
        // given it gets the text about a corrupted file.
        id = -1;
    }
    if (id < 0) {
        // The document stays as it was, its notice with it.
        ReportOpenFailure(path, ReasonOf(problem));
        return;
    }
    PagesModel* old = oldEntry->second.model.get();
    // The view state is saved from the old model now and read back by the new one at the end,
    // which carries it over the exchange.
    old->saveDocState();
    const uint64_t oldKey = Key(documentId);
    const auto model = AddNewModel(static_cast<uint64_t>(id), path, oldEntry->second.sourcePath);
    if (!model) {
        ReportModelNotMade("reloadDocument", id, path);
        return;
    }
    // The tab takes the new model before the old one goes, as when a tab closes.
    emit documentReloaded(documentId, static_cast<int>(id));
    // The new model was published under the same path and has replaced the old one there.
    // Unpublish sees another object under that name and leaves it, so QML keeps the new model
    // while the old one is destroyed.
    RemoveModel(oldKey);
    emit fitToWidth(static_cast<int>(id));
    (*model)->restoreDocState();
}

}  // namespace Zarvel::PDF
