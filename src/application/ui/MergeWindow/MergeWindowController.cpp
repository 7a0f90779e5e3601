/*
 * Collects files for a merge, hands them to the model controller and follows the run until it
 * finishes or is cancelled. A show call builds the window, empties the list and appends the given
 * files, and the window's signals then lead to appending, merging and cancelling. Every file is
 * checked before it enters the list, together with a password if it needs one. The merge reports
 * back through signals, which are heeded only while the merging flag is set. Success closes the
 * window, while a failure leaves it open with its list.
 */
#include <Foliandra/UI/MergeWindowController.h>

#include "QmlWindowHost.h"
#include "ShortenFileName.h"

#include <Foliandra/Model/IDocumentInteractions.h>
#include <Foliandra/Model/ModelController.h>
#include <Foliandra/QML/FilesListModel.h>
#include <Foliandra/Settings/FoldersSettings.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/Statistics/StatisticsController.h>
#include <Foliandra/UI/MergeWindow.h>
#include <Foliandra/Utils/Conversions.h>
#include <Converters/ContentCheck.h>
#include <Converters/ImageInputs.h>
#include <Pagiron/IDocumentRegistry.h>

#include <glog/logging.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>

#include <algorithm>

namespace Zarvel::PDF::UI {

namespace {

const QUrl ErrorDialogQmlUrl("qrc:/components/ErrorDialog.qml");
// Lower case, because AppendFiles lowers a file's suffix before the lookup: "Scan.PDF" is found as
// "pdf".
const QStringList MergeSupportedExtensions = {"pdf", "png", "jpg", "bmp", "jpeg", "tif", "tiff"};

QString Translate(const char* text) { return QCoreApplication::translate("MergeWindowController", text); }

std::string Qualified(const char* function) {
    return std::string("Zarvel::PDF::UI::MergeWindowController::") + function;
}

// The fill has to come first: after clear() the range is empty and nothing would be overwritten.
void Wipe(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

}  // namespace

class MergeWindowController::Impl {
public:
    // Null before the first show and again from the closing on, so every use outside the show path
    // tests it first.
    QPointer<MergeWindow> window;
    QPointer<QQmlApplicationEngine> engine;
    QML::FilesListModel filesModel;
    std::shared_ptr<ModelController> modelController;
    std::shared_ptr<IDocumentRegistry> documentRegistry;
    std::shared_ptr<Settings::SettingsController> settingsController;
    std::shared_ptr<Statistics::StatisticsController> statisticsController;
    std::shared_ptr<IDocumentInteractions> interactions = std::make_shared<DefaultDocumentInteractions>();
    // Every temporary document handed in, so a later one never strands an earlier one.
    QStringList tempDocPaths;
    // Set by the model's signal; cleared when the list runs empty or a new window is made.
    bool shuffled = false;
    // One entry for each batch that added a file, with a leading comma: a drop and then a browse
    // give ",drag,browse".
    QString addingMethods;
    // A merge runs; the formats of its files, for statistics.
    bool merging = false;
    // Taken when the merge starts, with a leading comma too, such as ",pdf,png".
    QString mergeFormats;
};

MergeWindowController::MergeWindowController(
    QQmlApplicationEngine* engine, const std::shared_ptr<ModelController>& modelController,
    const std::shared_ptr<IDocumentRegistry>& documentRegistry,
    const std::shared_ptr<Settings::SettingsController>& settingsController,
    const std::shared_ptr<Statistics::StatisticsController>& statisticsController, QObject* parent)
    : QObject(parent), impl(std::make_unique<Impl>()) {
    impl->engine = engine;
    impl->modelController = modelController;
    impl->documentRegistry = documentRegistry;
    impl->settingsController = settingsController;
    impl->statisticsController = statisticsController;
    // Once, not for every window: the model outlives them.
    connect(&impl->filesModel, &QML::FilesListModel::ItemsWereShuffled, this, [this] { impl->shuffled = true; });
    // An emptied list starts afresh, so the history of the removed files does not reach the
    // statistics of the next ones.
    connect(&impl->filesModel, &QML::FilesListModel::Empty, this, [this] {
        impl->shuffled = false;
        impl->addingMethods.clear();
    });
    if (modelController) {
        connect(modelController.get(), &ModelController::MergeProgress, this, [this](int converted, int images) {
            if (impl->merging && impl->window)
                impl->window->ShowMergeProgress(true, converted, images);
        });
        connect(modelController.get(), &ModelController::MergeFinished, this, [this](bool merged) {
            if (impl->merging)
                OnMergeFinished(merged);
        });
    }
}

// A window still open goes first: its QML shows this controller's list.
MergeWindowController::~MergeWindowController() { delete impl->window; }

// Must not be null, as AppendFiles calls it unchecked. Password prompts use the new object at
// once, but an open window keeps the one it was built with.
void MergeWindowController::SetInteractions(std::shared_ptr<IDocumentInteractions> interactions) {
    impl->interactions = std::move(interactions);
}

QML::FilesListModel& MergeWindowController::Files() { return impl->filesModel; }

void MergeWindowController::ShowWindow(QWidget* parent) { ShowWindowAndAppendFiles({}, parent); }

void MergeWindowController::ShowWindowAndAppendFiles(const QList<QUrl>& urls, QWidget* parent) {
    if (impl->window) {
        impl->window->raise();
        impl->window->activateWindow();
        return;
    }
    // Creating the window clears the list, so the files can be appended only afterwards. They are
    // checked before show(), so a password prompt can come up ahead of the window.
    CreateMergeWindow(parent);
    AppendFiles(urls, Statistics::MergeDocsParams::None);
    impl->window->show();
    emit MergeWindowShown();
}

void MergeWindowController::ShowWindowAndAppendTempFile(const QUrl& url, QWidget* parent) {
    ShowWindowAndAppendFiles({url}, parent);
    // Recorded even if an open window was only raised and the file not added: the copy is still
    // deleted when that window closes.
    SetTempDoc(url);
}

void MergeWindowController::CreateMergeWindow(QWidget* parent) {
    Reset();
    auto* window = new MergeWindow(impl->engine, &impl->filesModel, impl->settingsController, impl->interactions,
                                   parent);
    impl->window = window;
    // From the closing on, a show call makes a new window.
    OnFirstClosing(window, &MergeWindow::MergeWindowClosing, this, [this] {
        // A merge still running reads the files, the temporary one too.
        CancelMerge();
        // Cleared before the signal below, so that a listener calling ShowWindow gets a new window
        // rather than raising the closing one.
        impl->window = nullptr;
        RemoveTempDoc();
        emit MergeWindowClosing();
    });
    connect(window, &MergeWindow::MergeFilesRequested, this, &MergeWindowController::MergeFiles);
    connect(window, &MergeWindow::CancelMergeRequested, this, &MergeWindowController::CancelMerge);
    connect(window, &MergeWindow::AppendFilesRequested, this, &MergeWindowController::AppendFiles);
}

MergeWindowController::FileOpenStatus MergeWindowController::CheckFile(const ioPath& path) {
    // An image is decoded only in the conversion sandbox, when merged; here its signature is read.
    const QString file = QString::fromStdString(path.utf8string());
    if (Service::ImageInputs::IsImage(file))
        return Converter::CheckContent(file).valid ? FileOpenStatus::Valid : FileOpenStatus::Invalid;
    // Tried without a password and closed at once, so the check leaves no document open. A
    // negative id means that it did not open.
    const auto [id, needsPassword] = impl->documentRegistry->Open(path);
    if (id >= 0)
        impl->documentRegistry->Close(id);
    if (needsPassword)
        return FileOpenStatus::PasswordRequired;
    return id >= 0 ? FileOpenStatus::Valid : FileOpenStatus::Invalid;
}

// Adds the files that pass CheckFile, in the order given, asking for passwords on the way. One
// rejected file does not stop the rest.
void MergeWindowController::AppendFiles(const QList<QUrl>& urls, Statistics::MergeDocsParams::AddingMethodType method) {
    if (!impl->documentRegistry) {
        LOG(ERROR) << Qualified("AppendFiles") << ": Null pointer to document registry!";
        return;
    }
    const int before = impl->filesModel.rowCount();
    for (const QUrl& url : urls) {
        const QFileInfo file(url.toLocalFile());
        // Missing files and other extensions are passed over without a message; only a file that
        // fails its check gets a dialog.
        if (!file.exists() || !MergeSupportedExtensions.contains(file.suffix().toLower()))
            continue;
        const ioPath path = Util::ToIoPath(file.filePath());
        switch (CheckFile(path)) {
        case FileOpenStatus::Valid:
            impl->filesModel.AppendFile({url, {}});
            break;
        case FileOpenStatus::Invalid:
            ShowInvalidFileMessage(file);
            break;
        case FileOpenStatus::PasswordRequired:
            // Asked again until the password opens the file or the user cancels.
            for (bool wrong = false;; wrong = true) {
                // No value means that the user cancelled: this file is left out and the outer loop
                // goes on with the next one.
                std::optional<std::string> password = impl->interactions->AskPassword(file.fileName(), wrong);
                if (!password)
                    break;
                const long long id = impl->documentRegistry->Open(path, *password).first;
                if (id >= 0) {
                    impl->documentRegistry->Close(id);
                    // The merge gets the password from this entry, so it is stored before the
                    // local string is wiped.
                    impl->filesModel.AppendFile({url, QString::fromStdString(*password)});
                    Wipe(*password);
                    break;
                }
                Wipe(*password);
            }
            break;
        }
    }
    // A batch that added nothing leaves no trace in the statistics. Three dropped files of which
    // one is accepted add a single ",drag".
    if (impl->filesModel.rowCount() == before)
        return;
    if (method == Statistics::MergeDocsParams::Drag)
        impl->addingMethods += ",drag";
    else if (method == Statistics::MergeDocsParams::Browse)
        impl->addingMethods += ",browse";
}

// Starts the merge and returns; the result comes later through OnMergeFinished. An empty list or a
// second request during a run is ignored.
void MergeWindowController::MergeFiles() {
    if (!impl->modelController) {
        LOG(ERROR) << Qualified("MergeFiles") << ": Null pointer to model controller!";
        return;
    }
    const QList<OpeningFileInfo> files = impl->filesModel.GetFiles();
    if (files.isEmpty() || impl->merging)
        return;
    QString formats;
    for (const OpeningFileInfo& file : files)
        formats += "," + QFileInfo(file.url.toLocalFile()).suffix();
    // The merged document goes beside the first file; a temporary document lives in a private
    // folder that goes when the program ends, so its merge goes to the documents folder.
    const QString first = files.front().url.toLocalFile();
    QString folder;
    // Only the first file decides: "/home/a/x.pdf" gives "/home/a", wherever the others lie.
    if (impl->tempDocPaths.contains(first)) {
        // Stands in when there is no settings controller; it must live until the folder has been
        // read from it below.
        Settings::FoldersSettings fallback;
        Settings::FoldersSettings* folders =
            impl->settingsController ? impl->settingsController->getFoldersSettings() : &fallback;
        folder = QDir(folders->getDocumentsFolder().toLocalFile()).absolutePath();
    } else {
        folder = QFileInfo(first).absolutePath();
    }
    // False means that the merge did not start, so it is reported here as a failure.
    if (!impl->modelController->MergeFiles(files, folder)) {
        OnMergeFinished(false);
        return;
    }
    impl->merging = true;
    impl->mergeFormats = formats;
    if (impl->window)
        impl->window->ShowMergeProgress(true);
}

void MergeWindowController::OnMergeFinished(bool merged) {
    // Cleared before close() below, whose closing handler calls CancelMerge: with the flag down
    // that call does nothing to the finished merge.
    impl->merging = false;
    if (impl->window)
        impl->window->ShowMergeProgress(false);
    if (!merged) {
        LOG(ERROR) << Qualified("MergeFiles") << ": Failed to merge files!";
        ShowErrorDialog(Translate("Failed to merge files!"));
        return;
    }
    // Reported before close(), since a listener that reopens the window on closing would have
    // Reset empty these values.
    if (impl->statisticsController)
        impl->statisticsController->trackMergeDocs(impl->addingMethods, impl->mergeFormats, impl->shuffled);
    if (impl->window)
        impl->window->close();
}

void MergeWindowController::CancelMerge() {
    if (!impl->merging)
        return;
    // Lowered before the call below, so that a finish signal sent in answer to the cancel is
    // ignored and shows no error dialog.
    impl->merging = false;
    // The pointer needs no test: merging is set only after MergeFiles has checked it.
    impl->modelController->CancelMerge();
    if (impl->window)
        impl->window->ShowMergeProgress(false);
}

void MergeWindowController::SetTempDoc(const QUrl& url) { impl->tempDocPaths << url.toLocalFile(); }

void MergeWindowController::RemoveTempDoc() {
    // The list is emptied first, so a path is tried once; a file that cannot be deleted is logged
    // and not tried again.
    const QStringList paths = std::exchange(impl->tempDocPaths, {});
    for (const QString& path : paths) {
        // A URL that is not a local file leaves an empty path, which is skipped, and a file
        // already gone is no error.
        if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path))
            LOG(ERROR) << Qualified("RemoveTempDoc") << ": Unable to delete file " << path.toStdString();
    }
}

// Leaves the temporary paths and the merging flag alone, because the closing handler deals with
// both.
void MergeWindowController::Reset() {
    impl->shuffled = false;
    impl->addingMethods.clear();
    impl->filesModel.clear();
}

void MergeWindowController::ShowInvalidFileMessage(const QFileInfo& file) {
    const QString name = ShortenFileName(file.fileName());
    // CheckFile gives the same Invalid for a damaged and an unreadable file, so the read
    // permission is tested here to choose the text.
    ShowErrorDialog(CanBeRead(file.filePath())
                        ? Translate("Cannot add file: %1.\nFile possibly may be broken.").arg(name)
                        : Translate("Cannot add file: %1.\nYou have no permission to read it.").arg(name));
}

void MergeWindowController::ShowErrorDialog(const QString& text) {
    // Without the QML engine no dialog can be made, and the message is dropped.
    if (!impl->engine)
        return;
    QQmlComponent component(impl->engine, ErrorDialogQmlUrl);
    // The dialog reads markup: a file name must stay text, only the line break is markup.
    const QString description = text.toHtmlEscaped().replace('\n', "<br>");
    // The created object belongs to the caller and outlives the local component, which is why it
    // is given a parent below.
    QObject* dialog = component.createWithInitialProperties(
        {{"descriptionText", description}, {"dialogType", 0}}, impl->engine->rootContext());
    // Null when the QML could not be loaded or created; the component holds the reason.
    if (dialog == nullptr) {
        LOG(ERROR) << Qualified("ShowErrorDialog") << ": " << component.errorString().toStdString();
        return;
    }
    // Goes with the window, or with this controller when there is none.
    dialog->setParent(impl->window ? static_cast<QObject*>(impl->window.data()) : this);
}

}  // namespace Zarvel::PDF::UI
