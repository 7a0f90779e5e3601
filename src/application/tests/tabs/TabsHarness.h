#pragma once

#include <Foliandra/Model/ISaveStrategy.h>
#include <Foliandra/Model/PagesModel.h>
#include <QmlTestSupport/QmlTestKit.h>
#include <TestSupport/EngineTapRegistry.h>
#include <TestSupport/TempDir.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace Zarvel::PDF::Testing {

// Save questions answered from a script; each question may run an action first (a tab that
// arrives while the question is open).
class ScriptedSaveStrategy : public ISaveStrategy {
public:
    struct Answer {
        SaveDecision decision = SaveDecision::Cancel;
        std::string path;  // for AskSavePath
        std::function<void()> during;
    };
    struct Question {
        bool saveAs;
        std::string currentPath;  // the file the question names
        Invoker::Type invoker;
        bool overChangedFile = false;  // the question names another program's change
        bool readOnly = false;         // the message says the file is read-only
    };

    SaveDecision AskToSave(const ioPath& path, Invoker::Type invoker) override;
    SaveDecision AskToSaveOverChangedFile(const ioPath& path, Invoker::Type invoker) override;
    SaveDecision AskToSaveReadOnlyFileAs(const ioPath& path, Invoker::Type invoker) override;
    SaveAsAnswer AskSavePath(const ioPath& currentPath, Invoker::Type invoker) override;
    bool ReportPathInUse(const ioPath& path) override {
        pathsInUse.push_back(path.utf8string());
        return chooseAnotherName;
    }

    std::deque<Answer> answers;  // an empty script answers Cancel
    std::vector<Question> questions;
    std::vector<std::string> pathsInUse;
    bool chooseAnotherName = true;  // the answer to a refused Save As

private:
    Answer Next();
};

// Real documents over small generated PDFs, and a QML engine whose root context holds the
// controllers the tab page listens to.
class TabsHarness {
public:
    TabsHarness();
    ~TabsHarness();

    // A document of the given pages in a file of that name; it has no changes.
    PagesModel* Open(const QString& fileName, int pages = 1);
    // A new document without a file.
    PagesModel* NewDocument();
    // Gives the document a change that saving writes.
    static void Change(PagesModel& model);
    // Delivers posted reports (a save clears the changes once they arrive).
    static void Settle();
    // Waits in the event loop until no model's background write runs, then settles.
    void FinishSaves();
    QString PathOf(const QString& fileName) const { return dir.filePath(fileName); }
    PagesModel* Model(long long id, const QString& path);

    Zarvel::Test::QmlTestEngine engine;
    Zarvel::Test::TempDir dir;
    // The real engine; the tap makes a save fail on demand (tests run as root).
    std::shared_ptr<Zarvel::Test::EngineTapRegistry> registry;
    std::vector<std::unique_ptr<PagesModel>> models;
    QObject* modelController = nullptr;
    QObject* windowsController = nullptr;
    QObject* applicationController = nullptr;
};

}  // namespace Zarvel::PDF::Testing
