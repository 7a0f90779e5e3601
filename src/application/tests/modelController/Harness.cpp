/*
 * Runs a ModelController against a real document engine and lets a test script what a user would
 * answer and read back what happened. Calls to the engine go from the controller through
 * LiveDocuments, which keeps the set of open ids and can hold back or refuse results, and then to
 * the tap. Dialog questions land in ScriptedInteractions, and emitted signals become text lines in
 * one event list. Much of the work finishes on the event loop, so the helpers that open, save,
 * copy or merge pump events until the answer arrives or a timeout fails the test. MakeController
 * has to run before the helpers that use the controller.
 */
#include "Harness.h"

#include <QTest>

#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/Utils/ProductFolders.h>
#include <FontsProvider/SystemFonts.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <Slidara/PresentationController.h>
#include <TestSupport/PdfFixtures.h>

#include <QCoreApplication>
#include <QQmlContext>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <utility>

namespace Zarvel::PDF::Testing {

// The prompt is recorded first, then the hook runs, and the answer is taken last. A hook can
// therefore inspect the prompt or still change the script, and a prompt nested inside it takes the
// front entry before this one does.
std::optional<std::string> ScriptedInteractions::AskPassword(const QString& fileName, bool afterWrongPassword) {
    passwordPrompts.push_back(fileName);
    promptsAfterWrongPassword.push_back(afterWrongPassword);
    if (whilePrompting)
        whilePrompting();
    if (passwords.empty())
        return std::nullopt;
    auto answer = passwords.front();
    passwords.pop_front();
    return answer;
}

// Unlike passwords, the save answer is not used up: every question gets the current saveAnswer
// until the test changes it.
int ScriptedInteractions::AskSave(const QString& question, int buttons, QWidget*) {
    saveQuestions.emplace_back(question, buttons);
    return saveAnswer;
}

void ScriptedInteractions::ShowProperties(const DocumentProperties& properties) {
    shownProperties.push_back(properties);
}

// The same fileDialogAnswer is returned for each request. Left empty, it reads as a cancelled
// dialog, as with Qt's own file dialogs.
QString ScriptedInteractions::GetSaveFileName(QWidget*, const QString& caption, const QString& startPath,
                                              const QString& filter) {
    fileDialogs.push_back({caption, startPath, filter});
    return fileDialogAnswer;
}

int ScriptedInteractions::SendDocument(const QString& path) {
    sentPaths.push_back(path);
    return sendResult;
}

QList<QUrl> ScriptedInteractions::GetOpenFileUrls(QWidget* parent, const QString& caption, const QUrl& startFolder,
                                                  const QString& filters, QString* selectedFilter) {
    // The incoming filter is stored by value because the pointer may be null and its target may be
    // overwritten further down.
    openFilesRequests.push_back({parent, caption, startFolder, filters, selectedFilter ? *selectedFilter : QString()});
    if (openFilesAnswers.empty())
        return {};
    OpenFilesAnswer answer = openFilesAnswers.front();
    openFilesAnswers.pop_front();
    // An answer without a filter leaves the caller's preselected one as it was, like a user who
    // picks files without touching the filter box.
    if (selectedFilter && !answer.filter.isEmpty())
        *selectedFilter = answer.filter;
    return answer.urls;
}

LiveDocuments::LiveDocuments(std::shared_ptr<Zarvel::Test::EngineTapRegistry> tap_) : tap(std::move(tap_)) {}

// Every successful open or create passes through here, so the open set follows the engine. Ids
// from 0 up are documents: {7, false} adds 7, while {-1, true} adds nothing. The pair is handed
// back unchanged in both cases.
std::pair<long long, bool> LiveDocuments::Opened(std::pair<long long, bool> result) {
    if (result.first >= 0)
        open.insert(result.first);
    return result;
}

std::pair<long long, bool> LiveDocuments::Open(const ioPath& path, const std::string& password) {
    return Opened(tap->Open(path, password));
}
std::pair<long long, bool> LiveDocuments::Open(const ioPath& path) { return Opened(tap->Open(path)); }
namespace {
// Tickets of reads not answered yet, of every registry of the test.
std::set<int>& Reading() {
    static std::set<int> reading;
    return reading;
}
}  // namespace

int LiveDocuments::OpenInBackground(const ioPath& path, const std::string& password, OpenedCallback opened) {
    // The callback needs the ticket number, which is known only once the tap has returned. Both
    // sides share this int, and the callback reads it when the answer runs. This relies on the tap
    // answering after OpenInBackground has returned, not from inside it.
    auto ticket = std::make_shared<int>(0);
    *ticket = tap->OpenInBackground(path, password, [this, ticket, opened = std::move(opened)](const OpenOutcome& outcome) {
        // The outcome is copied into the closure because an answer may be held long after the
        // tap's reference has gone.
        auto answer = [this, ticket, opened, outcome] {
            // The ticket goes before the caller hears of the result, and the id is entered in the
            // open set before that too. The caller's callback thus sees this read as finished and
            // its document as open, and may start another read.
            Reading().erase(*ticket);
            Opened({outcome.id, outcome.needsPassword});
            opened(outcome);
        };
        // A held answer keeps its ticket in the reading set, so AnyReading stays true and Settle
        // does not return until the answer is released or cancelled.
        if (holdAnswers)
            heldAnswers.emplace_back(*ticket, std::move(answer));
        else
            answer();
    });
    Reading().insert(*ticket);
    return *ticket;
}
// Cancelling also drops an answer that has arrived but is still held; otherwise ReleaseAnswers
// would later call back for a request the controller has given up.
void LiveDocuments::CancelOpen(int ticket) {
    Reading().erase(ticket);
    tap->CancelOpen(ticket);
    heldAnswers.erase(std::remove_if(heldAnswers.begin(), heldAnswers.end(),
                                     [ticket](const auto& held) { return held.first == ticket; }),
                      heldAnswers.end());
}
void LiveDocuments::ReleaseAnswers() {
    // Holding ends before the answers run, so reads that finish from now on are answered directly
    // instead of being queued again.
    holdAnswers = false;
    // The list is moved out first because a callback may open or cancel documents and so change
    // heldAnswers, which would invalidate a loop over the member itself. Answers run in the order
    // they arrived.
    const auto held = std::exchange(heldAnswers, {});
    for (const auto& [ticket, answer] : held)
        answer();
}
bool LiveDocuments::AnyReading() { return !Reading().empty(); }
long long LiveDocuments::Create() {
    // The forced failure returns a negative id without reaching the tap, so no engine document is
    // made and the open set stays as it was.
    if (createFails)
        return -1;
    return Opened({tap->Create(), false}).first;
}
void LiveDocuments::Close(long long id) {
    open.erase(id);
    tap->Close(id);
}
std::shared_ptr<IDocumentView> LiveDocuments::GetView(long long id) { return tap->GetView(id); }
std::shared_ptr<IDocumentController> LiveDocuments::GetController(long long id) { return tap->GetController(id); }
std::shared_ptr<IUndoRedoController> LiveDocuments::GetUndoRedoController(long long id) {
    return tap->GetUndoRedoController(id);
}
bool LiveDocuments::ImportPages(long long source, long long target, const std::vector<uint32_t>& indexes,
                                uint32_t position) {
    return tap->ImportPages(source, target, indexes, position);
}
bool LiveDocuments::ImportAllPages(long long source, long long target, uint32_t position) {
    return tap->ImportAllPages(source, target, position);
}

bool LiveDocuments::AppendToMerge(long long source, long long target, const std::string& title) {
    return tap->AppendToMerge(source, target, title);
}

// Members are built in the order the header declares them, not the order written here. The sandbox
// must stay declared before settings, and tap before registry, since each is used to build the
// later one.
ControllerTest::ControllerTest()
    : tap(std::make_shared<Zarvel::Test::EngineTapRegistry>(
          std::make_shared<Core::DocumentRegistry>(std::make_shared<Fonts::LazySystemFontProviderFactory>()))),
      registry(std::make_shared<LiveDocuments>(tap)),
      settings(std::make_shared<Settings::SettingsController>(settingsSandbox.application(), settingsSandbox.product())),
      engine(std::make_unique<QQmlApplicationEngine>()) {}

// The controller is let go while the scripts, event list and QML engine it works with are still
// alive. Settling afterwards drains reads and posted events before those members are destroyed.
ControllerTest::~ControllerTest() {
    controller.reset();
    Settle();
}

// Builds the controller from the fixture's current members, so a test that wants another helper or
// setting in place from the start changes it before this call. The recorders are connected last:
// signals emitted during construction or while attaching to QML do not appear in events.
void ControllerTest::MakeController(bool withPresentation, bool attach) {
    if (withPresentation)
        presentation = std::make_shared<Presentation::PresentationController>(registry);
    controller = std::make_shared<ModelController>(nullptr, registry, settings, gsHelper,
                                                   std::make_shared<Fonts::LazySystemFontProviderFactory>(),
                                                   presentation, fileOpened, nullptr, nullptr);
    controller->SetInteractions(ui);
    if (attach)
        controller->AttachToQmlEngine(engine.get());

    // The handlers capture this raw pointer rather than a shared one, so a connection does not
    // keep its own controller alive.
    auto* c = controller.get();
    const auto record = [this](QString line) { events.append(line); };
    const auto path = [](const QUrl& url) { return url.toLocalFile(); };
    QObject::connect(c, &ModelController::documentOpened, [=](QUrl url, int id) {
        record(QString("documentOpened %1 %2").arg(path(url)).arg(id));
    });
    QObject::connect(c, &ModelController::documentOpenFailed, [=](QUrl url, QString text) {
        record(QString("documentOpenFailed %1 %2").arg(path(url), text));
    });
    QObject::connect(c, &ModelController::passwordRequested, [=](QUrl url, bool afterWrongPassword) {
        record("passwordRequested " + path(url) + (afterWrongPassword ? " after a wrong password" : ""));
        if (!answerPasswordPrompts)
            return;
        // As the windows' prompt does: answered later, from the event loop, by the script.
        QMetaObject::invokeMethod(
            c,
            [=] {
                // This queued call has the controller as its context, so Qt drops it if the
                // controller is destroyed first. Each prompt takes one script entry: with two
                // passwords scripted, a second passwordRequested for the same file gets the second
                // one, and a third is cancelled.
                const std::optional<std::string> typed = ui->AskPassword(url.fileName(QUrl::FullyDecoded), afterWrongPassword);
                if (typed)
                    c->openDocumentWithPassword({{"url", url}, {"password", QString::fromStdString(*typed)}});
                else
                    c->cancelPassword(url);
            },
            Qt::QueuedConnection);
    });
    QObject::connect(c, &ModelController::tabSwitchRequested, [=](QUrl url) { record("tabSwitchRequested " + path(url)); });
    QObject::connect(c, &ModelController::addToRecent, [=](QString file) { record("addToRecent " + file); });
    QObject::connect(c, &ModelController::removeRecent, [=](QUrl url) { record("removeRecent " + path(url)); });
    QObject::connect(c, &ModelController::selectChanged, [=](int id, int from, int count) {
        record(QString("selectChanged %1 %2 %3").arg(id).arg(from).arg(count));
    });
    QObject::connect(c, &ModelController::errorDialogRequested, [=](QString text) { record("errorDialogRequested " + text); });
    QObject::connect(c, &ModelController::fileExistsError, [=](QString text, QUrl, int index) {
        record(QString("fileExistsError %1 %2").arg(text).arg(index));
    });
    QObject::connect(c, &ModelController::allDocumentsOpened, [=] { record("allDocumentsOpened"); });
    QObject::connect(c, &ModelController::CloseDocumentRequested,
                     [=](int id) { record(QString("CloseDocumentRequested %1").arg(id)); });
    QObject::connect(c, &ModelController::refreshTabRequest,
                     [=](int id, QUrl url) { record(QString("refreshTabRequest %1 %2").arg(id).arg(path(url))); });
    QObject::connect(c, &ModelController::appendError, [=](QUrl url) { record("appendError " + url.toString()); });
    QObject::connect(c, &ModelController::appendErrors, [=](const QList<QUrl>& urls) {
        QStringList names;
        for (const QUrl& url : urls)
            names << url.toString();
        record("appendErrors " + names.join(" "));
    });
    QObject::connect(c, &ModelController::switchToFSP, [=](int id) { record(QString("switchToFSP %1").arg(id)); });
    QObject::connect(c, &ModelController::createNewFileError, [=] { record("createNewFileError"); });
    QObject::connect(c, &ModelController::TrackOpenGettingStarted, [=] { record("TrackOpenGettingStarted"); });
    // The save type is written as its enum number and the result as 1 or 0, so expected lines
    // depend on the order of the enum's values.
    QObject::connect(c, &ModelController::TrackDocumentSaved, [=](Statistics::SaveType type, bool ok) {
        record(QString("TrackDocumentSaved %1 %2").arg(static_cast<int>(type)).arg(ok));
    });
    QObject::connect(c, &ModelController::TrackError, [=](Statistics::ErrorType type) {
        record(QString("TrackError %1").arg(static_cast<int>(type)));
    });
    QObject::connect(c, &ModelController::TrackPrint, [=] { record("TrackPrint"); });
    QObject::connect(c, &ModelController::fitToWidth, [=](int id) { record(QString("fitToWidth %1").arg(id)); });
    QObject::connect(c, &ModelController::signatureAdded, [=](int id, int page, int object) {
        record(QString("signatureAdded %1 %2 %3").arg(id).arg(page).arg(object));
    });
    QObject::connect(c, &ModelController::imageDialogRequestedForSigning,
                     [=] { record("imageDialogRequestedForSigning"); });
    QObject::connect(c, &ModelController::switchToNormalModeRequested,
                     [=](int id) { record(QString("switchToNormalModeRequested %1").arg(id)); });
    QObject::connect(c, &ModelController::closeWindowFromPreviewModeRequested,
                     [=](int id) { record(QString("closeWindowFromPreviewModeRequested %1").arg(id)); });
    QObject::connect(c, &ModelController::slidaraEntered, [=](int id) { record(QString("slidaraEntered %1").arg(id)); });
    QObject::connect(c, &ModelController::pageRotationChanged, [=] { record("pageRotationChanged"); });
}

// A failed write marks the test as failed but does not stop it, and the path is returned either
// way.
QString ControllerTest::Pdf(const QString& name, int pages) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(Zarvel::Test::Fixtures::WriteNumberedPdf(path.toStdString(), pages));
    return path;
}

QString ControllerTest::Sized(const QString& name, double width, double height) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(Zarvel::Test::Fixtures::WriteNumberCodedPdf(path.toStdString(), {{width, height, 0}}));
    return path;
}

QString ControllerTest::Encrypted(const QString& name, const std::string& userPassword, unsigned permissions) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(Zarvel::Test::Fixtures::WriteEncryptedPdf(path.toStdString(), 2, userPassword, "owner-secret", permissions));
    return path;
}

QVariantMap ControllerTest::Open(const QString& path, const QString& password) {
    QVariantMap request{{"url", QUrl::fromLocalFile(path)}};
    // Without a password the key is left out altogether, so the request does not carry an empty
    // one.
    if (!password.isEmpty())
        request.insert("password", password);
    // The count is taken before the request so that an answer given inside openDocument is counted
    // too. With 3 maps recorded, the wait is for a fourth, and the newest map is returned.
    const size_t before = fileOpened->maps.size();
    controller->openDocument(request);
    EXPECT_TRUE(WaitForAnswers(before + 1));
    return fileOpened->maps.empty() ? QVariantMap() : fileOpened->maps.back();
}

// The count is a total since the fixture was built, not since this call. Waiting runs the event
// loop, which is what delivers background answers and scripted passwords.
bool ControllerTest::WaitForAnswers(size_t answered) {
    return QTest::qWaitFor([&] { return fileOpened->maps.size() >= answered; }, 5000);
}

QVariantList Urls(const QStringList& paths) {
    QVariantList urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

// The key is checked first because a missing value would convert to 0, which could pass for a real
// document id.
int OpenIdOf(const QVariantMap& map) { return map.contains("documentId") ? map.value("documentId").toInt() : -1; }

int ControllerTest::OpenId(const QString& path) { return OpenIdOf(Open(path)); }

PagesModel* ControllerTest::Model(int id) {
    const auto model = controller->GetModel(id);
    return model ? *model : nullptr;
}

QVariant ControllerTest::Published(const QString& path) {
    return engine->rootContext()->contextProperty("pagesModel_" + path);
}

// Matching is by plain prefix, so "appendError" also picks up "appendErrors" lines; a trailing
// space tells them apart. The empty default matches every line.
QStringList ControllerTest::Events(const QString& prefix) const {
    QStringList chosen;
    for (const QString& line : events)
        if (line.startsWith(prefix))
            chosen.append(line);
    return chosen;
}

// The count covers the whole test: after one save has been recorded, waiting for the next takes a
// count of 2. All save lines so far are returned, even if there are more than asked for.
QStringList ControllerTest::SaveAnswers(int count) const {
    EXPECT_TRUE(QTest::qWaitFor([&] { return Events("TrackDocumentSaved").size() >= count; }, 60000))
        << "a save did not answer";
    return Events("TrackDocumentSaved");
}

QUrl ControllerTest::TemporaryCopy(int documentId) {
    // The optional separates "no answer yet" from an answer with an empty URL. It is shared with
    // the callback so that an answer arriving after the timeout still has somewhere to write.
    auto made = std::make_shared<std::optional<QUrl>>();
    controller->MakeTemporaryCopy(documentId, [made](const QUrl& copy) { *made = copy; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return made->has_value(); }, 60000)) << "the copy did not answer";
    return made->value_or(QUrl());
}

void ControllerTest::Settle() {
    // Files are read on the engine's thread: their answers, and the reads they start, first.
    do {
        EXPECT_TRUE(QTest::qWaitFor([] { return !LiveDocuments::AnyReading(); }, 10000)) << "a read never ended";
        // Handling one event may post another, hence several rounds. If one of them starts a read,
        // as a scripted password can, the outer loop waits for that read and goes round again.
        for (int round = 0; round < 8; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    } while (LiveDocuments::AnyReading());
}

bool ControllerTest::Merge(const QList<OpeningFileInfo>& files, const QString& basePath) {
    // The spy is in place before the merge starts, so an end signalled from inside MergeFiles is
    // caught as well.
    QSignalSpy finished(controller.get(), &ModelController::MergeFinished);
    if (!controller->MergeFiles(files, basePath))
        return false;
    // The wait is skipped if the signal has already come, because wait() looks for a new emission
    // and would sit out its 30 seconds. False is returned for a merge that was refused, timed out
    // or ended unsuccessfully; of these only the timeout fails the test here.
    if (finished.isEmpty() && !finished.wait(30000)) {
        ADD_FAILURE() << "the merge did not end";
        return false;
    }
    return finished.front().front().toBool();
}

// The path ends in a slash so that a file name can be appended directly. The folder is only named
// here, not created.
QString ControllerTest::DocumentsFolder() const {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/" + Util::kProductFolderName + "/";
}

}  // namespace Zarvel::PDF::Testing
