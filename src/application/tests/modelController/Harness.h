#pragma once

#include <Foliandra/GettingStarted/IGSHelper.h>
#include <Foliandra/Model/IDocumentInteractions.h>
#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Statistics/IStatisticProvider.h>
#include <Foliandra/View/DocumentProperties.h>
#include <Pagiron/IDocumentRegistry.h>
#include <TestSupport/EngineTapRegistry.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/SettingsSandbox.h>
#include <TestSupport/TempDir.h>

#include <QQmlApplicationEngine>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Zarvel::PDF::Presentation {
class PresentationController;
}
namespace Zarvel::PDF::Settings {
class SettingsController;
}

namespace Zarvel::PDF::Testing {

// The files as a list of local-file URLs.
QVariantList Urls(const QStringList& paths);

// The id of an opening statistics map; -1 when nothing was opened.
int OpenIdOf(const QVariantMap& map);

// Answers the controller's dialogs from a script and records every question.
class ScriptedInteractions : public IDocumentInteractions {
public:
    std::optional<std::string> AskPassword(const QString& fileName, bool afterWrongPassword) override;
    int AskSave(const QString& question, int buttons, QWidget* parent) override;
    void ShowProperties(const DocumentProperties& properties) override;
    QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                            const QString& filter) override;
    int SendDocument(const QString& path) override;
    QString GetExistingDirectory(const QString&, const QString&) override { return {}; }
    void ShowInFileManager(const ioPath&) override {}
    QList<QUrl> GetOpenFileUrls(QWidget* parent, const QString& caption, const QUrl& startFolder,
                                const QString& filters, QString* selectedFilter) override;

    // Typed passwords in order; nullopt rejects the prompt; an empty script rejects.
    std::deque<std::optional<std::string>> passwords;
    // Runs inside the password prompt, as the event loop of a modal dialog would.
    std::function<void()> whilePrompting;
    std::vector<QString> passwordPrompts;
    // Whether each prompt said that the password before was wrong.
    std::vector<bool> promptsAfterWrongPassword;

    int saveAnswer = Cancelled;
    std::vector<std::pair<QString, int>> saveQuestions;

    QString fileDialogAnswer;
    struct FileDialog {
        QString caption, startPath, filter;
    };
    std::vector<FileDialog> fileDialogs;

    int sendResult = 0;
    std::vector<QString> sentPaths;

    std::vector<DocumentProperties> shownProperties;

    // The open-file dialog: each call takes the next answer (none cancels); a non-empty
    // filter answer becomes the confirmed filter.
    struct OpenFilesAnswer {
        QList<QUrl> urls;
        QString filter;
    };
    std::deque<OpenFilesAnswer> openFilesAnswers;
    struct OpenFilesRequest {
        QWidget* parent;
        QString caption;
        QUrl startFolder;
        QString filters, selectedFilter;
    };
    std::vector<OpenFilesRequest> openFilesRequests;
};

class RecordingFileOpened : public Statistics::IFileOpenedTrackable {
public:
    void SetTracker(const Tracking::ApplicationTrackerPtr&) override {}
    void TrackFileOpened(const QVariantMap& infoOpening) override { maps.push_back(infoOpening); }
    std::vector<QVariantMap> maps;
};

class FixedGsHelper : public IGSHelper {
public:
    bool IsGettingStartedAvailable() const override { return available; }
    ioPath GetFolderPath() const override { return folder; }
    ioPath GetPathToFile() const override { return folder; }
    bool DoesFileExistsInDocuments() const override { return false; }
    void CopyGettingStartedToDocuments() override {}
    bool available = false;
    ioPath folder;
};

// Sits between the controller and the engine tap: knows which engine documents are open and
// makes Create fail on demand (the real engine cannot be made to).
class LiveDocuments : public IDocumentRegistry {
public:
    explicit LiveDocuments(std::shared_ptr<Zarvel::Test::EngineTapRegistry> tap);

    std::pair<long long, bool> Open(const ioPath& path, const std::string& password) override;
    std::pair<long long, bool> Open(const ioPath& path) override;
    int OpenInBackground(const ioPath& path, const std::string& password, OpenedCallback opened) override;
    void CancelOpen(int ticket) override;
    // A file of any of the test's registries is being read in the background.
    static bool AnyReading();
    long long Create() override;
    void Close(long long id) override;
    std::shared_ptr<IDocumentView> GetView(long long id) override;
    std::shared_ptr<IDocumentController> GetController(long long id) override;
    std::shared_ptr<IUndoRedoController> GetUndoRedoController(long long id) override;
    bool ImportPages(long long source, long long target, const std::vector<uint32_t>& indexes,
                     uint32_t position) override;
    bool ImportAllPages(long long source, long long target, uint32_t position) override;
    bool AppendToMerge(long long source, long long target, const std::string& title) override;
    ImageLimits GetImageLimits() const override { return tap->GetImageLimits(); }

    std::set<long long> open;
    bool createFails = false;
    // Background reads keep their answers until ReleaseAnswers: a read as long as a case likes.
    bool holdAnswers = false;
    void ReleaseAnswers();

private:
    std::pair<long long, bool> Opened(std::pair<long long, bool> result);
    std::vector<std::pair<int, std::function<void()>>> heldAnswers;  // by ticket
    std::shared_ptr<Zarvel::Test::EngineTapRegistry> tap;
};

// A controller over the real engine with a QML engine, sandboxed settings, scripted dialogs
// and a record of the signals it emits ("documentOpened <path> <id>", …).
class ControllerTest : public ::testing::Test {
protected:
    ControllerTest();
    ~ControllerTest() override;

    void MakeController(bool withPresentation = false, bool attach = true);

    // Fixture files in the test's folder; returns the path.
    QString Pdf(const QString& name, int pages = 2);
    QString Sized(const QString& name, double width, double height);
    QString Encrypted(const QString& name, const std::string& userPassword, unsigned permissions);

    // Opens through the QML road; the statistics map of the request.
    QVariantMap Open(const QString& path, const QString& password = {});
    // Waits until this many requests were answered (each ends in one statistics map): files
    // are read in the background, and their answers come from the event loop.
    bool WaitForAnswers(size_t answered);
    int OpenId(const QString& path);
    PagesModel* Model(int id);
    QVariant Published(const QString& path);
    QStringList Events(const QString& prefix = {}) const;
    // The recorded answers of saves (TrackDocumentSaved), once as many as asked for have come.
    QStringList SaveAnswers(int count = 1) const;
    // A copy made by MakeTemporaryCopy, once it answered; empty when none was made.
    QUrl TemporaryCopy(int documentId);
    static void Settle();
    // A password prompt is answered from ui's script (none: closed), later, from the event
    // loop; tests that answer themselves, and the windows' own prompt, turn it off.
    bool answerPasswordPrompts = true;
    // Merges and waits for the end: whether the merged document was made and shown.
    bool Merge(const QList<OpeningFileInfo>& files, const QString& basePath);
    QString DocumentsFolder() const;

    Zarvel::Test::TempDir dir;
    Zarvel::Test::SettingsSandbox settingsSandbox;
    Zarvel::Test::LogCapture log;
    std::shared_ptr<Zarvel::Test::EngineTapRegistry> tap;
    std::shared_ptr<LiveDocuments> registry;
    std::shared_ptr<Settings::SettingsController> settings;
    std::shared_ptr<FixedGsHelper> gsHelper = std::make_shared<FixedGsHelper>();
    std::shared_ptr<RecordingFileOpened> fileOpened = std::make_shared<RecordingFileOpened>();
    std::shared_ptr<ScriptedInteractions> ui = std::make_shared<ScriptedInteractions>();
    std::shared_ptr<Presentation::PresentationController> presentation;
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::shared_ptr<ModelController> controller;
    QStringList events;
};

}  // namespace Zarvel::PDF::Testing
