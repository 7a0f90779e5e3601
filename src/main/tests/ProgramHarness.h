#pragma once

#include "Program.h"
#include "ProgramParts.h"

#include <Foliandra/View/ApplicationWindow.h>

#include <Customization/CustomizationManager.h>
#include <TestSupport/RecordingTracker.h>
#include <Tracking/ApplicationTrackerFactory.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Zarvel::PDF::Testing {

// The built-in customization, except for the cloud host once a test sets one: a test's server
// listens only once the application object exists, after the customization has been read.
class CloudHostCustomization : public App::CustomizationManager {
public:
    CloudHostCustomization();
    std::string GetValue(const std::string& key, const std::string& defaultValue = {}) const override;
    std::string host;
};

// One composed program per test process, over the test's sandbox, with a recording tracker
// and usage statistics allowed so that every statistics event can be seen.
class ProgramTest : public ::testing::Test {
public:
    // Lets the event loop run until the condition holds or `ms` have passed.
    static bool RunUntil(const std::function<bool()>& condition, int ms = 10000);

protected:
    ProgramTest();
    ~ProgramTest() override;
    // A process composes the program once: in a run of several such cases the first one runs
    // and the others skip (ctest runs each case in a process of its own). Fixtures that
    // override this call it first and stop when IsSkipped().
    void SetUp() override;

    // Builds the program with these arguments after the program's path; false when it ended
    // as a second instance.
    bool Start(const QStringList& arguments = {});
    // Runs in Start once the application object is made, before the rest is composed; a
    // loopback cloud server can be started and named in `customization` here.
    virtual void BeforeCompose() {}
    ProgramParts& P() { return program->Parts(); }
    UI::ApplicationWindow* Window() const;
    // A numbered PDF in a folder of the test's own.
    QString WritePdf(const QString& name, int pages = 3) const;

    Zarvel::Test::RecordingTracker* tracker = nullptr;
    std::shared_ptr<CloudHostCustomization> customization;
    std::unique_ptr<Program> program;

private:
    Tracking::ApplicationTrackerPtr trackerHandle;
    std::unique_ptr<Tracking::ApplicationTrackerFactory::ScopedOverride> trackerOverride;
    std::vector<QByteArray> argumentBytes;
    std::vector<char*> argumentPointers;
    int argc = 0;
};

// One connection of the main program: its sender's signal and the receiver's effect.
struct ConnectionRow {
    const char* connection;
    std::function<void()> emitSignal;
    std::function<bool()> effect;
};
// Emits each row's signal in turn and waits for its effect. Generous: an earlier row may leave
// the GUI thread busy (the default-application query).
void ExpectEveryEffect(const std::vector<ConnectionRow>& rows);

// The built program, as a second start would run it.
QString DoxentaProgram();

// Makes `folder` the program folder, with links to these entries of the built program's.
void UseProgramFolder(const QString& folder, const QStringList& entries);

}  // namespace Zarvel::PDF::Testing
