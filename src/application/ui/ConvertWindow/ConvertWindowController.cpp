/*
 * Runs the conversion window from file list to finished results. Files handed in are checked and
 * appended to one list model, whose suffixes then narrow the source and target boxes. A conversion
 * request goes to the converter, and its signals come back as status text, page counts, error
 * messages and result files. The controller outlives its windows, so its state is wiped whenever a
 * new window is made. Box texts are kept as untranslated keys, which the format maps and the
 * converter use, and are translated only when read.
 */
#include <Foliandra/UI/ConvertWindowController.h>

#include "QmlWindowHost.h"
#include "ShortenFileName.h"

#include <Converters/ContentCheck.h>
#include <Foliandra/Logs/GuiLogsController.h>
#include <Foliandra/Model/ConvertController.h>
#include <Foliandra/Model/IDocumentInteractions.h>
#include <Foliandra/QML/FilesListModel.h>
#include <Foliandra/Settings/FoldersSettings.h>
#include <Foliandra/Statistics/ConvertationStatisticsController.h>
#include <Foliandra/UI/ConvertWindow.h>

#include <glog/logging.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QTimer>

#include <map>
#include <set>

namespace Zarvel::PDF::UI {

namespace {

// Created in this order: the texts before the maps that copy them.
const QString ConvertFromPlaceholder = "Convert from";
// ConvertFiles refuses to start while the target text equals this one, so it doubles as the
// "nothing chosen" state.
const QString ConvertToPlaceholder = "Convert to";
// Stands for a mixed list. Its extension list below is empty, so no suffix lookup ends on it.
const QString DifferentFormatsName = "Different formats";
const QString PdfFormatName = "PDF";
// Decides which files are accepted. An extension added here also needs a family in
// SourceFormatExtensions, otherwise UpdateComboboxesForFiles finds none and leaves the boxes as
// they were.
const QStringList SupportedSourceExtensions = {"pdf", "doc", "docx", "odt", "rtf", "xls",  "xlsx", "ods",
                                               "ppt", "pptx", "odp", "jpg", "jpeg", "png", "bmp",  "tiff",
                                               "tif", "epub", "html", "txt", "djvu", "djv"};
// Source family → its lower-case extensions. "Convert from" lists "pdf" and sorts first, so a
// walk by suffix finds a PDF under the placeholder.
const std::map<QString, QStringList> SourceFormatExtensions = {
    {ConvertFromPlaceholder, {"pdf"}},
    {PdfFormatName, {"pdf"}},
    {"Word", {"doc", "docx", "odt", "rtf"}},
    {"Excel", {"xls", "xlsx", "ods"}},
    {"PPT", {"ppt", "pptx", "odp"}},
    {"JPEG, PNG, BMP, TIFF", {"jpg", "jpeg", "png", "bmp", "tiff", "tif"}},
    {"EPUB", {"epub"}},
    {"HTML", {"html"}},
    {"TXT", {"txt"}},
    {"DJVU", {"djvu", "djv"}},
    {DifferentFormatsName, {}},
};
// Sources that can become each target. The placeholder's row is the full list that
// ReloadComboboxes offers.
const std::map<QString, QStringList> SourcesByTarget = {
    {ConvertToPlaceholder,
     {PdfFormatName, "Word", "Excel", "PPT", "JPEG, PNG, BMP, TIFF", "EPUB", "HTML", "TXT", "DJVU",
      DifferentFormatsName}},
    {PdfFormatName,
     {"Word", "Excel", "PPT", "JPEG, PNG, BMP, TIFF", "EPUB", "HTML", "TXT", "DJVU", DifferentFormatsName}},
    {"Word", {PdfFormatName}},
    {"JPEG", {PdfFormatName}},
    {"PNG", {PdfFormatName}},
    {"BMP", {PdfFormatName}},
    {"EPUB", {PdfFormatName}},
    {"HTML", {PdfFormatName}},
    {"TXT", {PdfFormatName}},
};
// Targets open to each source. Apart from PDF and the placeholder, a source has PDF as its single
// target, which is why the handlers below can pick the first entry for the user.
const std::map<QString, QStringList> TargetsBySource = {
    {ConvertFromPlaceholder, {PdfFormatName, "Word", "JPEG", "PNG", "BMP", "EPUB", "HTML", "TXT"}},
    {PdfFormatName, {"Word", "JPEG", "PNG", "BMP", "EPUB", "HTML", "TXT"}},
    {"Word", {PdfFormatName}},
    {"Excel", {PdfFormatName}},
    {"PPT", {PdfFormatName}},
    {"JPEG, PNG, BMP, TIFF", {PdfFormatName}},
    {"EPUB", {PdfFormatName}},
    {"HTML", {PdfFormatName}},
    {"TXT", {PdfFormatName}},
    {"DJVU", {PdfFormatName}},
    {DifferentFormatsName, {PdfFormatName}},
};

// In milliseconds, so two minutes.
constexpr int HeavyFileInterval = 120000;

// Looks the key up in this class's translation context. Qt returns the key itself when there is no
// translation, so the keys must be readable English.
QString Translate(const QString& key) {
    return QCoreApplication::translate("ConvertWindowController", key.toUtf8().constData());
}

// Takes what follows the last dot, in lower case to match the tables: "Report.v2.PDF" gives "pdf".
// A URL that is not a local file gives an empty suffix.
QString Suffix(const QUrl& url) { return QFileInfo(url.toLocalFile()).suffix().toLower(); }

}  // namespace

// State shared by the public methods and the converter's signal handlers.
class ConvertWindowController::Impl {
public:
    // Turns null by itself when the window is destroyed, and is set to null earlier, when the
    // window starts closing.
    QPointer<ConvertWindow> window;
    // Borrowed, and passed on to each new window.
    QQmlApplicationEngine* engine = nullptr;
    std::shared_ptr<QML::GuiLogsController> guiLogsController;
    // May be null: files are then added without a check, and ConvertFiles does nothing.
    std::shared_ptr<Convertation::ConverterController> converterController;
    // May be null, so it is tested before each use that calls into it.
    std::shared_ptr<Convertation::ConvertationStatisticsController> statisticsController;
    // Asks for the target folder and shows results. The default stays until SetInteractions
    // replaces it.
    std::shared_ptr<IDocumentInteractions> interactions = std::make_shared<DefaultDocumentInteractions>();
    QML::FilesListModel* filesModel = nullptr;
    // Untranslated key, used for lookups in the format maps.
    QString sourceComboboxText;
    QString destComboboxText;
    // Untranslated keys in the order shown, because the index that comes from the window points
    // into this list.
    QStringList sourceComboboxModel;
    QStringList destComboboxModel;
    // Files that have reported progress at least once. When the set is as large as the list, the
    // status text changes.
    std::set<QUrl> filesWithConvertationProgress;
    std::set<QUrl> filesWithDownloadProgress;
    // Pages done and pages of each file that reports them.
    std::map<QUrl, std::pair<int, int>> pages;
    // Results in the order they arrived. StopAndRecheck finishes a request only if there are some.
    QList<QUrl> convertedFiles;
    // Sources of the current request that ended in an error: their rows stay in the list.
    std::set<QUrl> failedFiles;
    // Sources of the current request that gave results.
    std::set<QUrl> convertedSources;
    QString progressStatus;
    // Set when the rows are reordered, reset when the list empties, and passed to the statistics
    // with a request.
    bool filesShuffled = false;
    bool convertationRunning = false;
    // Runs from the moment the last listed file reports conversion progress. An error, a result or
    // the download phase stops it.
    QTimer heavyFileTimer;
    // Every temporary document handed in, so a later one never strands an earlier one.
    QStringList tempDocPaths;
    // The documents folder comes from the settings once given; the default one until then.
    Settings::FoldersSettings* foldersSettings = nullptr;
};

// The converter has to be stored before SetupConvertationController runs, since that method
// connects to the stored one.
ConvertWindowController::ConvertWindowController(
    QQmlApplicationEngine* engine, std::shared_ptr<Convertation::ConverterController> converterController,
    std::shared_ptr<QML::GuiLogsController> guiLogsController,
    std::shared_ptr<Convertation::ConvertationStatisticsController> statisticsController, QObject* parent)
    : QObject(parent), impl(std::make_unique<Impl>()) {
    impl->engine = engine;
    impl->guiLogsController = std::move(guiLogsController);
    impl->converterController = std::move(converterController);
    impl->statisticsController = std::move(statisticsController);
    impl->filesModel = new QML::FilesListModel(this);
    // The model is handed to QML by model(). This keeps the QML garbage collector from deleting
    // it; the controller, as its parent, does that.
    QQmlEngine::setObjectOwnership(impl->filesModel, QQmlEngine::CppOwnership);
    // QML looks up the return type of model() by the name it is declared with.
    qRegisterMetaType<QML::FilesListModel*>("QML::FilesListModel*");

    connect(impl->filesModel, &QML::FilesListModel::ItemsWereShuffled, this, [this] { impl->filesShuffled = true; });
    connect(impl->filesModel, &QML::FilesListModel::Empty, this, [this] {
        // An empty list starts afresh: its order counts as untouched again, and the boxes, which
        // may have been narrowed to one entry, get their full lists back.
        impl->filesShuffled = false;
        ReloadComboboxes();
        emit modelEmpty();
    });
    // AppendFiles only emits FilesAdded, and this connection is what brings the boxes in line with
    // the files.
    connect(this, &ConvertWindowController::FilesAdded, this, &ConvertWindowController::UpdateComboboxesForFiles);
    impl->heavyFileTimer.setSingleShot(true);
    impl->heavyFileTimer.setInterval(HeavyFileInterval);
    // Changes the status text only; the conversion goes on.
    connect(&impl->heavyFileTimer, &QTimer::timeout, this, [this] {
        impl->progressStatus = Translate("HeavyFileDownloadProgress");
        emit progressStatusChanged();
    });
    ReloadComboboxes();
    SetupConvertationController();
}

// A window still open goes first: its QML reads this controller.
ConvertWindowController::~ConvertWindowController() { delete impl->window; }

// Must not be null: ConvertFiles and OpenConvertedFiles call it without a test.
void ConvertWindowController::SetInteractions(std::shared_ptr<IDocumentInteractions> interactions) {
    impl->interactions = std::move(interactions);
}

// The pointer is borrowed and must stay valid while it is set. With null, ConvertFiles uses a
// default FoldersSettings.
void ConvertWindowController::SetFoldersSettings(Settings::FoldersSettings* folders) {
    impl->foldersSettings = folders;
}

// Replaces HeavyFileInterval for this controller, in milliseconds.
void ConvertWindowController::SetHeavyFileInterval(int milliseconds) {
    impl->heavyFileTimer.setInterval(milliseconds);
}

QML::FilesListModel* ConvertWindowController::model() const { return impl->filesModel; }

void ConvertWindowController::ShowWindow(QWidget* parent) { ShowWindowAndAppendFiles({}, parent); }

// An open window keeps its list and gets the files added to it. A new one starts from an empty
// list and is filled before it is shown, so it appears with its boxes already set.
void ConvertWindowController::ShowWindowAndAppendFiles(const QList<QUrl>& urls, QWidget* parent) {
    if (impl->window) {
        AppendFiles(urls);
        impl->window->raise();
        impl->window->activateWindow();
        return;
    }
    CreateConvertWindow(parent);
    AppendFiles(urls);
    impl->window->show();
    emit ConvertWindowShown();
}

void ConvertWindowController::ShowWindowAndAppendTempFile(const QUrl& url, QWidget* parent) {
    ShowWindowAndAppendFiles({url}, parent);
    // The path is noted even if AppendFiles refused the file, so the document is still deleted
    // when the window closes.
    SetTempDoc(url);
}

void ConvertWindowController::CreateConvertWindow(QWidget* parent) {
    // Drops what the previous window left. Clear is silent and empties the texts, so the setters
    // in ReloadComboboxes see a change and emit.
    Clear();
    ReloadComboboxes();
    auto* window = new ConvertWindow(impl->engine, this, impl->guiLogsController.get(),
                                     impl->statisticsController.get(), parent);
    impl->window = window;
    // From the closing on, a show call makes a new window.
    OnFirstClosing(window, &ConvertWindow::ConvertWindowClosing, this, [this] {
        impl->window = nullptr;
        // Temporary documents go with the window they were opened for, before listeners hear of
        // the closing.
        RemoveTempDoc();
        emit ConvertWindowClosing();
    });
    connect(window, &ConvertWindow::ConvertFilesRequested, this, &ConvertWindowController::ConvertFiles);
    connect(window, &ConvertWindow::AppendFilesByDropRequested, this, &ConvertWindowController::AppendFilesByDrag);
    connect(window, &ConvertWindow::AppendFilesByFileExplorerRequested, this,
            &ConvertWindowController::AppendFilesByFileExplorer);
    connect(window, &ConvertWindow::CancelConvertationRequested, this, &ConvertWindowController::CancelConvertation);
    connect(window, &ConvertWindow::OpenConvertedFilesRequested, this, &ConvertWindowController::OpenConvertedFiles);
    connect(window, &ConvertWindow::HandleSourceComboboxItemSelectRequested, this,
            &ConvertWindowController::HandleSourceComboboxItemSelected);
    connect(window, &ConvertWindow::HandleDestComboboxItemSelectRequested, this,
            &ConvertWindowController::HandleDestComboboxItemSelected);
}

// One supported file is enough: "a.xyz" with "b.DOCX" gives true. An empty list gives false.
bool ConvertWindowController::isFilesContainsSupportedExt(const QList<QUrl>& urls) const {
    for (const QUrl& url : urls) {
        if (SupportedSourceExtensions.contains(Suffix(url)))
            return true;
    }
    return false;
}

QString ConvertWindowController::GetSourceComboboxText() const { return Translate(impl->sourceComboboxText); }

// Expects a key, not translated text. Staying quiet on an equal value spares QML a needless
// update.
void ConvertWindowController::SetSourceComboboxText(const QString& text) {
    if (impl->sourceComboboxText == text)
        return;
    impl->sourceComboboxText = text;
    emit sourceComboboxTextChanged();
}

QString ConvertWindowController::GetDestComboboxText() const { return Translate(impl->destComboboxText); }

void ConvertWindowController::SetDestComboboxText(const QString& text) {
    if (impl->destComboboxText == text)
        return;
    impl->destComboboxText = text;
    emit destComboboxTextChanged();
}

// Keeps the order and length, so an index in the translated list is valid in the list of keys.
static QStringList Translated(const QStringList& keys) {
    QStringList texts;
    for (const QString& key : keys)
        texts << Translate(key);
    return texts;
}

QStringList ConvertWindowController::GetSourceComboboxModel() const { return Translated(impl->sourceComboboxModel); }

void ConvertWindowController::SetSourceComboboxModel(const QStringList& entries) {
    if (impl->sourceComboboxModel == entries)
        return;
    impl->sourceComboboxModel = entries;
    emit sourceComboboxModelChanged();
}

QStringList ConvertWindowController::GetDestComboboxModel() const { return Translated(impl->destComboboxModel); }

void ConvertWindowController::SetDestComboboxModel(const QStringList& entries) {
    if (impl->destComboboxModel == entries)
        return;
    impl->destComboboxModel = entries;
    emit destComboboxModelChanged();
}

QString ConvertWindowController::GetProgressStatus() const { return Translate(impl->progressStatus); }

void ConvertWindowController::SetProgressStatus(const QString& status) {
    if (impl->progressStatus == status)
        return;
    impl->progressStatus = status;
    emit progressStatusChanged();
}

bool ConvertWindowController::IsConvertationRunning() const { return impl->convertationRunning; }

// Emits only on a real change, so StopAndRecheck and HandleConvertationFinished can both report
// the end without a second signal.
void ConvertWindowController::SetConvertationRunning(bool running) {
    if (impl->convertationRunning == running)
        return;
    impl->convertationRunning = running;
    emit convertationRunningChanged(running);
}

// Puts both boxes back to their placeholders and full lists. The list signals come after both
// lists are assigned, so a listener that reads either one sees the new state.
void ConvertWindowController::ReloadComboboxes() {
    SetSourceComboboxText(ConvertFromPlaceholder);
    SetDestComboboxText(ConvertToPlaceholder);
    const auto sources = SourcesByTarget.find(ConvertToPlaceholder);
    if (sources == SourcesByTarget.end())
        return;
    impl->sourceComboboxModel = sources->second;
    const auto targets = TargetsBySource.find(ConvertFromPlaceholder);
    if (targets == TargetsBySource.end())
        return;
    impl->destComboboxModel = targets->second;
    emit destComboboxModelChanged();
    emit sourceComboboxModelChanged();
}

void ConvertWindowController::HandleSourceComboboxItemSelected(int index) {
    // The index comes from the window; one outside the current list is ignored.
    if (index < 0 || index >= impl->sourceComboboxModel.size())
        return;
    const QString source = impl->sourceComboboxModel.at(index);
    SetSourceComboboxText(source);
    const auto targets = TargetsBySource.find(source);
    if (targets == TargetsBySource.end())
        return;
    const QStringList& list = targets->second;
    // With a single possible target there is nothing to choose, so "Word" sets "PDF" at once.
    // "PDF" has seven targets and puts the target box back to its placeholder.
    if (source != PdfFormatName && list.size() <= 1)
        SetDestComboboxText(list.value(0));
    else
        SetDestComboboxText(ConvertToPlaceholder);
    impl->destComboboxModel = list;
    emit destComboboxModelChanged();
}

void ConvertWindowController::HandleDestComboboxItemSelected(int index) {
    if (index < 0 || index >= impl->destComboboxModel.size())
        return;
    const QString target = impl->destComboboxModel.at(index);
    SetDestComboboxText(target);
    // Every target other than PDF can only be made from a PDF, so the source follows: "EPUB" sets
    // "PDF". PDF has many sources, so choosing it leaves the source open.
    SetSourceComboboxText(target == PdfFormatName ? ConvertFromPlaceholder : PdfFormatName);
}

// Runs after files are added. It either settles on "Different formats" to PDF, or finds the family
// of the first file and offers that family's targets.
void ConvertWindowController::UpdateComboboxesForFiles() {
    const auto current = SourceFormatExtensions.find(impl->sourceComboboxText);
    if (current == SourceFormatExtensions.end())
        return;
    const QStringList& extensions = current->second;
    const QList<QUrl> urls = impl->filesModel->GetUrls();
    if (urls.isEmpty())
        return;
    // The first file sets the measure for the rest of the list.
    const QString first = Suffix(urls.front());
    for (const QUrl& url : urls) {
        const QString suffix = Suffix(url);
        // A suffix passes if the current source lists it or if it equals the first file's. With
        // "Word" chosen, "a.docx" and "b.rtf" pass, while a "c.png" after them ends the loop with
        // "Different formats".
        if (extensions.contains(suffix) || suffix == first)
            continue;
        SetSourceComboboxText(DifferentFormatsName);
        SetDestComboboxText(PdfFormatName);
        // With files in the list the box holds one entry, so no source can be picked that
        // contradicts them.
        impl->sourceComboboxModel = QStringList{DifferentFormatsName};
        emit sourceComboboxModelChanged();
        impl->destComboboxModel = QStringList{PdfFormatName};
        emit destComboboxModelChanged();
        return;
    }
    // Goes through the map in key order and stops at the first family that lists the suffix:
    // "xlsx" stops at "Excel".
    auto family = SourceFormatExtensions.begin();
    while (family != SourceFormatExtensions.end() && !family->second.contains(first))
        ++family;
    if (family == SourceFormatExtensions.end())
        return;
    // A PDF is found under the placeholder's key, so that key has to be turned back into the real
    // format name.
    const bool pdf = family->first == ConvertFromPlaceholder;
    const QString source = pdf ? PdfFormatName : family->first;
    SetSourceComboboxText(source);
    impl->sourceComboboxModel = QStringList{source};
    emit sourceComboboxModelChanged();
    const auto targets = TargetsBySource.find(source);
    if (targets == TargetsBySource.end())
        return;
    const QStringList& list = targets->second;
    if (pdf) {
        // A target already chosen that a PDF can become stays.
        if (!list.contains(impl->destComboboxText))
            SetDestComboboxText(ConvertToPlaceholder);
    } else {
        // Families other than PDF have one target, so it is chosen right away.
        SetDestComboboxText(list.value(0));
    }
    impl->destComboboxModel = list;
    emit destComboboxModelChanged();
}

// Checks files one by one, so a refused file does not keep the others out. A path that does not
// exist is passed over.
void ConvertWindowController::AppendFiles(const QList<QUrl>& urls) {
    QStringList unsupported;
    for (const QUrl& url : urls) {
        const QFileInfo file(url.toLocalFile());
        if (!file.exists())
            continue;
        // A file handed in is added or named in a message, never dropped without a word.
        if (!SupportedSourceExtensions.contains(file.suffix().toLower())) {
            unsupported << ShortenFileName(file.fileName());
            continue;
        }
        // 0 lets the file in and 2 leads to a message. Without a converter each supported file
        // counts as 0.
        const int result = impl->converterController ? impl->converterController->CheckFile(url) : 0;
        if (result == 2) {
            const QString name = ShortenFileName(file.fileName());
            // Tested first, because missing read permission explains the failure better than a
            // guess about broken content.
            if (!CanBeRead(file.filePath())) {
                emit showErrorMessage(Translate("Cannot add file: %1.\nYou have no permission to read it.").arg(name));
                continue;
            }
            QString message = Translate("Cannot add file: %1.\nFile possibly may be broken.").arg(name);
            // Adds the reason found in the content, if there is one, on a line of its own.
            if (const QString problem = Converter::CheckContent(file.filePath()).problem; !problem.isEmpty())
                message += "\n" + problem;
            emit showErrorMessage(message);
        } else if (result == 0) {
            impl->filesModel->append(url);
        }
    }
    // Unsupported files share one message, such as "Cannot add a.zip, b.iso: ...", instead of one
    // each.
    if (!unsupported.isEmpty())
        emit showErrorMessage(Translate("Cannot add %1: this format cannot be converted.").arg(unsupported.join(", ")));
    // Depends on the list having rows, not on this call having added some, so the boxes are worked
    // out again even when nothing new came in.
    if (impl->filesModel->rowCount() > 0)
        emit FilesAdded();
}

void ConvertWindowController::AppendFilesByDrag(const QList<QUrl>& urls) { AppendFilesBy(urls, ",drag"); }

void ConvertWindowController::AppendFilesByFileExplorer(const QList<QUrl>& urls) { AppendFilesBy(urls, ",browse"); }

// Compares the row count before and after, so a drop or selection in which no file was accepted
// leaves the statistics alone.
void ConvertWindowController::AppendFilesBy(const QList<QUrl>& urls, const QString& method) {
    const int before = impl->filesModel->rowCount();
    AppendFiles(urls);
    if (impl->filesModel->rowCount() != before && impl->statisticsController)
        impl->statisticsController->AppendAddingMethod(method);
}

// Checks the target, fills in the statistics, asks for a folder and only then starts the
// converter. The answers arrive later in the handlers made by SetupConvertationController.
void ConvertWindowController::ConvertFiles(bool isMergeNeeded) {
    if (impl->destComboboxText == ConvertToPlaceholder) {
        emit showErrorMessage(Translate("Invalid extension for convertation."));
        return;
    }
    const QList<QUrl> urls = impl->filesModel->GetUrls();
    if (urls.isEmpty() || !impl->converterController)
        return;
    qint64 size = 0;
    for (const QUrl& url : urls)
        size += QFileInfo(url.toLocalFile()).size();
    if (impl->statisticsController) {
        auto& statistics = *impl->statisticsController;
        statistics.SetFromFormat(impl->sourceComboboxText);
        statistics.SetToFormat(impl->destComboboxText);
        statistics.SetMergeFilesChecked(isMergeNeeded);
        statistics.SetShuffled(impl->filesShuffled);
        // Bytes to thousands of bytes, rounded down: 1999 gives 1.
        statistics.SetFilesSize(size / 1000);
        statistics.SetFilesCount(urls.size());
    }
    // A temporary document lives in a private folder that goes when the program ends: never
    // offer that folder for the results.
    const QString firstPath = urls.front().toLocalFile();
    QString startFolder;
    if (impl->tempDocPaths.contains(firstPath)) {
        // Declared outside the choice below because the pointer may refer to it.
        Settings::FoldersSettings fallback;
        auto* folders = impl->foldersSettings ? impl->foldersSettings : &fallback;
        startFolder = folders->getDocumentsFolder().toLocalFile();
    } else {
        // Other files start the dialog in the first file's own folder, with symbolic links
        // resolved.
        startFolder = QFileInfo(firstPath).absoluteDir().canonicalPath();
    }
    const QString folder = impl->interactions->GetExistingDirectory(Translate("Convert to directory"), startFolder);
    // No folder means the dialog was cancelled, so nothing is started and the list stays.
    if (folder.isEmpty())
        return;
    // Page counts of an earlier request would otherwise be added to the new totals. The other
    // per-request state is reset on the converter's ConvertFilesRequested signal.
    impl->pages.clear();
    emit pagesProgressChanged();
    // Hands over the untranslated target key, so the converter gets the same format name in each
    // language.
    impl->converterController->ConvertFiles(urls, impl->destComboboxText, QUrl::fromLocalFile(folder), isMergeNeeded);
}

// Called after each error and each result. Callers must record the failure or the result first,
// because this call may already end the request and build its summary. Needs a converter, which
// holds for the handlers that call it.
void ConvertWindowController::StopAndRecheck() {
    impl->heavyFileTimer.stop();
    SetConvertationRunning(impl->converterController->ConvertationInProgress());
    // The last report of a request that made results shows them, whether it is one of them
    // or an error.
    if (!impl->convertationRunning && !impl->convertedFiles.isEmpty())
        HandleConvertationFinished();
}

void ConvertWindowController::SetupConvertationController() {
    auto* converter = impl->converterController.get();
    // Without a converter there is nothing to listen to, so the handlers below can use it
    // untested.
    if (!converter)
        return;
    using Convertation::ConverterController;
    connect(converter, &ConverterController::FileConvertationProgress, this, [this](const QUrl& file, double) {
        // Only a file's first report counts. With three rows, the third different file to report
        // changes the status; repeated reports stop here.
        if (!impl->filesWithConvertationProgress.insert(file).second)
            return;
        if (static_cast<int>(impl->filesWithConvertationProgress.size()) != impl->filesModel->rowCount())
            return;
        impl->progressStatus = Translate("FileConvertationProgress");
        emit progressStatusChanged();
        // Waiting starts once the listed files have all begun, not at the request.
        impl->heavyFileTimer.start();
    });
    connect(converter, &ConverterController::FilePagesConverted, this, [this](const QUrl& file, int done, int total) {
        // A later report replaces the earlier one for the same file, so the sums count each file
        // once.
        impl->pages[file] = {done, total};
        emit pagesProgressChanged();
    });
    connect(converter, &ConverterController::FileDownloadProgress, this, [this](const QUrl& file, double) {
        if (!impl->filesWithDownloadProgress.insert(file).second)
            return;
        if (static_cast<int>(impl->filesWithDownloadProgress.size()) != impl->filesModel->rowCount())
            return;
        impl->progressStatus = Translate("FileDownloadProgress");
        emit progressStatusChanged();
        // Once the files have all reached the download phase, the long-running notice no longer
        // applies.
        impl->heavyFileTimer.stop();
    });
    // A file's failure stays marked on its row until it converts.
    const auto fileFailed = [this](const QUrl& file, const QString& message) {
        // Recorded before StopAndRecheck: if this is the last report, the summary must already
        // name the file and its row must stay.
        impl->failedFiles.insert(file);
        StopAndRecheck();
        emit showErrorMessage(message);
    };
    // Makes a handler from a message with one %1, filled with the file name without its folder and
    // with percent codes decoded: "my%20file.doc" reads "my file.doc".
    const auto fileError = [fileFailed](const char* message) {
        return [fileFailed, message](const QUrl& file) {
            fileFailed(file, Translate(message).arg(file.fileName(QUrl::FullyDecoded)));
        };
    };
    // For errors that name no file: no row is marked as failed.
    const auto error = [this](const char* message) {
        return [this, message] {
            StopAndRecheck();
            emit showErrorMessage(Translate(message));
        };
    };
    // Both values go in with one arg call, so a "%2" inside a file name is not taken for a
    // placeholder.
    const auto failedBecause = [](const QUrl& file, const QString& problem) {
        return Translate("Convertation of %1 failed.\n%2").arg(file.fileName(QUrl::FullyDecoded), problem);
    };
    connect(converter, &ConverterController::Failed, this, fileError("Convertation of %1 failed"));
    connect(converter, &ConverterController::FileInvalidOrEncrypted, this,
            [fileFailed, failedBecause](const QUrl& file) {
                // Only a PDF can be encrypted; another file says what is wrong with its content.
                const QString problem = Converter::CheckContent(file.toLocalFile()).problem;
                // The general text is used for a PDF or when the content check finds nothing. A
                // broken "a.docx" with a known problem gets that problem as its second line.
                fileFailed(file,
                           Suffix(file) == "pdf" || problem.isEmpty()
                               ? Translate("Invalid extension for convertation %1 failed.\nFile encrypted or invalid.")
                                     .arg(file.fileName(QUrl::FullyDecoded))
                               : failedBecause(file, problem));
            });
    connect(converter, &ConverterController::FileTooComplex, this, [fileFailed, failedBecause](const QUrl& file) {
        fileFailed(file, failedBecause(file, Translate("The file is too large or too complex to convert.")));
    });
    connect(converter, &ConverterController::NotEnoughDiskSpace, this,
            fileError("Not enough disk space to convert %1"));
    connect(converter, &ConverterController::InvalidExtension, this, error("Invalid extension for convertation."));
    connect(converter, &ConverterController::ConvertServiceUnavailable, this, error("Service not available now."));
    connect(converter, &ConverterController::FailedToMergeFiles, this, error("Failed to merge files."));
    connect(converter, &ConverterController::UnsupportedFormat, this,
            fileError("Cannot convert %1: the converter for this format is not installed on this computer."));
    const auto results = [this](const QList<QUrl>& files) {
        // Added first, since StopAndRecheck finishes only a request that has results.
        impl->convertedFiles << files;
        StopAndRecheck();
    };
    connect(converter, &ConverterController::ConvertationFinished, this,
            [this, results](const QUrl& source, const QUrl& result) {
                // A source that converts is no longer a failure, so the summary must not name it
                // and its row may go.
                impl->failedFiles.erase(source);
                impl->convertedSources.insert(source);
                results({result});
            });
    connect(converter, &ConverterController::ImageConvertationFinished, this,
            [this, results](const QUrl& source, const QList<QUrl>& files) {
                impl->failedFiles.erase(source);
                // One source may give many images but counts once: ten images from one PDF still
                // read as one file converted.
                impl->convertedSources.insert(source);
                results(files);
            });
    // A merge reports no source, so neither the failed nor the converted sources change here.
    connect(converter, &ConverterController::MergeFinished, this,
            [results](const QUrl& result) { results({result}); });
    connect(converter, &ConverterController::ConvertFilesRequested, this, [this] {
        // Results left from an earlier request would make StopAndRecheck treat a request in which
        // everything failed as one with results.
        impl->failedFiles.clear();
        impl->convertedSources.clear();
        impl->convertedFiles.clear();
        SetConvertationRunning(true);
        impl->progressStatus = Translate("ConvertationStarted");
        emit progressStatusChanged();
    });
}

// Ends a request that made at least one result: writes the summary, then takes the files that did
// not fail off the list.
void ConvertWindowController::HandleConvertationFinished() {
    SetConvertationRunning(false);
    // A job in which some files failed ends saying so, naming them in the list's order (any
    // that are not listed after them); each failure has had its own message.
    const QList<QUrl> urls = impl->filesModel->GetUrls();
    QList<QUrl> failedInOrder;
    for (const QUrl& url : urls) {
        // Skips a URL already taken, so a file listed twice is named once.
        if (impl->failedFiles.count(url) && !failedInOrder.contains(url))
            failedInOrder << url;
    }
    for (const QUrl& url : impl->failedFiles) {
        if (!failedInOrder.contains(url))
            failedInOrder << url;
    }
    QStringList failed;
    for (const QUrl& url : failedInOrder)
        failed << url.fileName(QUrl::FullyDecoded);
    // With two sources converted and "c.doc" failed, the text is "2 of 3 files converted", then
    // "Not converted: c.doc" on the next line.
    impl->progressStatus =
        impl->failedFiles.empty()
            ? Translate("FileConverted")
            : Translate("%1 of %2 files converted.\nNot converted: %3")
                  .arg(QString::number(impl->convertedSources.size()),
                       QString::number(impl->convertedSources.size() + impl->failedFiles.size()), failed.join(", "));
    emit progressStatusChanged();
    // The rows of files that failed stay, so they can be looked at or tried again.
    for (int row = urls.size() - 1; row >= 0; --row) {
        // Going from the last row up keeps the remaining indexes in step with the copied list:
        // removing row 2 leaves rows 0 and 1 where they were.
        if (!impl->failedFiles.count(urls[row]))
            impl->filesModel->remove(row);
    }
}

bool ConvertWindowController::HasConvertedFiles() const { return !impl->convertedFiles.isEmpty(); }

// Sums over the files that report pages: 3 of 10 and 5 of 5 give 8 here and 15 in GetPagesTotal.
int ConvertWindowController::GetPagesDone() const {
    int done = 0;
    for (const auto& entry : impl->pages)
        done += entry.second.first;
    return done;
}

int ConvertWindowController::GetPagesTotal() const {
    int total = 0;
    for (const auto& entry : impl->pages)
        total += entry.second.second;
    return total;
}

bool ConvertWindowController::HasFailedFiles() const { return !impl->failedFiles.empty(); }

// The first result decides for the whole request. PDFs are passed on together to be opened in the
// program; for other formats the file manager shows the first result.
void ConvertWindowController::OpenConvertedFiles() {
    if (impl->convertedFiles.isEmpty()) {
        LOG(ERROR) << "Zarvel::PDF::UI::ConvertWindowController::OpenConvertedFiles: List of converted files is empty.";
        return;
    }
    const QUrl& first = impl->convertedFiles.front();
    if (Suffix(first) == "pdf") {
        emit OpenDocuments(impl->convertedFiles);
        return;
    }
    impl->interactions->ShowInFileManager(ioPath(first.toLocalFile().toStdString()));
}

void ConvertWindowController::SetTempDoc(const QUrl& url) { impl->tempDocPaths << url.toLocalFile(); }

// The list is emptied before the deletion starts, so a second call has nothing to do. Files
// already gone are skipped, and one that cannot be deleted is logged and not tried again.
void ConvertWindowController::RemoveTempDoc() {
    const QStringList paths = std::exchange(impl->tempDocPaths, {});
    for (const QString& path : paths) {
        if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path))
            LOG(ERROR) << "Zarvel::PDF::UI::ConvertWindowController::RemoveTempDoc: Unable to delete file "
                       << path.toStdString();
    }
}

// Leaves the rows and earlier results alone, so the same files can be converted again.
void ConvertWindowController::CancelConvertation() {
    if (impl->converterController)
        impl->converterController->CancelConvertation();
    impl->progressStatus.clear();
    SetConvertationRunning(false);
}

// Wipes the state without a signal from the controller; CreateConvertWindow announces the new
// state through ReloadComboboxes. Paths of temporary documents are kept, as RemoveTempDoc still
// needs them.
void ConvertWindowController::Clear() {
    const bool wasBlocked = blockSignals(true);
    // The model's own signals are not blocked, and its Empty handler fills the box texts and
    // lists. Clearing the model first lets the lines below empty them again.
    impl->filesModel->clear();
    impl->sourceComboboxText.clear();
    impl->destComboboxText.clear();
    impl->sourceComboboxModel.clear();
    impl->destComboboxModel.clear();
    impl->filesWithConvertationProgress.clear();
    impl->filesWithDownloadProgress.clear();
    impl->pages.clear();
    impl->convertedFiles.clear();
    impl->failedFiles.clear();
    impl->convertedSources.clear();
    impl->progressStatus.clear();
    impl->filesShuffled = false;
    impl->convertationRunning = false;
    // Restores the earlier setting, so a caller that had blocked signals itself keeps them
    // blocked.
    blockSignals(wasBlocked);
}

}  // namespace Zarvel::PDF::UI
