/*
 * Composes the whole program inside a test process and gives the tests helpers for driving it. The
 * fixture's constructor installs the recording tracker; Start then stores the statistics setting,
 * lays out argv, constructs the program, runs the BeforeCompose hook and composes. Fixture and
 * program share one customization object, so a host set in that hook reaches later lookups. Window
 * reads from the program's parts, so it needs a Start that got as far as constructing the program.
 */
#include "ProgramHarness.h"

#include "Constants.h"

#include <Foundation/AppLocations.h>
#include <Settings/SettingsManager.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/Sandbox.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTest>

namespace Zarvel::PDF::Testing {

CloudHostCustomization::CloudHostCustomization()
    : App::CustomizationManager(ioPath(Constants::kCustomizationFile)) {}

std::string CloudHostCustomization::GetValue(const std::string& key, const std::string& defaultValue) const {
    if (key == "Links/ZARVEL_CLOUD_HOST_URL" && !host.empty()) {
        return host;
    }
    return App::CustomizationManager::GetValue(key, defaultValue);
}

ProgramTest::ProgramTest() {
    tracker = new Zarvel::Test::RecordingTracker;
    trackerHandle = tracker;
    trackerOverride = std::make_unique<Tracking::ApplicationTrackerFactory::ScopedOverride>(trackerHandle);
}

// Members are destroyed in reverse order of declaration, which would end the argument buffers and
// the tracker override before the program. The explicit reset ends the program first.
ProgramTest::~ProgramTest() { program.reset(); }

void ProgramTest::SetUp() {
    static bool composedBefore = false;
    if (composedBefore)
        GTEST_SKIP() << "composes the program, which one process does only once: run this case alone";
    composedBefore = true;
}

bool ProgramTest::Start(const QStringList& arguments) {
    customization = std::make_shared<CloudHostCustomization>();
    {
        const auto application = std::make_shared<App::ApplicationSettingsManager>(customization);
        App::ProductSettingsManager(customization, application).SetBool("sendStatistics", true);
    }
    argumentBytes = {QByteArray("Doxenta")};
    for (const QString& argument : arguments) {
        argumentBytes.push_back(argument.toUtf8());
    }
    // The non-const data() detaches each array, so these point to writable buffers the fixture
    // owns. They are taken once the list is complete, because the program receives the raw
    // pointers.
    for (QByteArray& bytes : argumentBytes) {
        argumentPointers.push_back(bytes.data());
    }
    argumentPointers.push_back(nullptr);
    // Counted from the byte arrays, so the closing null is left out: one argument gives argc 2 and
    // three pointers.
    argc = static_cast<int>(argumentBytes.size());
    program = std::make_unique<Program>(argc, argumentPointers.data(), customization);
    BeforeCompose();
    return program->Compose();
}

UI::ApplicationWindow* ProgramTest::Window() const { return program->Parts().windows->GetLastActiveWindow(); }

bool ProgramTest::RunUntil(const std::function<bool()>& condition, int ms) {
    return QTest::qWaitFor(condition, ms);
}

QString ProgramTest::WritePdf(const QString& name, int pages) const {
    const QString folder = QString::fromStdString(Zarvel::Test::Sandbox::Root()) + "/documents";
    // Makes the parent of the file, so a name may hold subfolders: "a/b.pdf" creates documents/a.
    QDir().mkpath(QFileInfo(folder + "/" + name).absolutePath());
    const QString path = folder + "/" + name;
    EXPECT_TRUE(Zarvel::Test::Fixtures::WriteNumberedPdf(path.toStdString(), pages)) << path.toStdString();
    return path;
}

void ExpectEveryEffect(const std::vector<ConnectionRow>& rows) {
    for (const ConnectionRow& row : rows) {
        row.emitSignal();
        EXPECT_TRUE(ProgramTest::RunUntil(row.effect, 20000)) << row.connection;
    }
}

QString DoxentaProgram() { return QStringLiteral(FOLVANE_DOXENTA_PROGRAM); }

void UseProgramFolder(const QString& folder, const QStringList& entries) {
    const QString built = QFileInfo(DoxentaProgram()).absolutePath();
    for (const QString& entry : entries) {
        EXPECT_TRUE(QFile::link(built + "/" + entry, folder + "/" + entry)) << entry.toStdString();
    }
    Zarvel::Core::AppLocations::GetLocations().SetProgramFolder(ioPath(folder.toStdString()));
}

}  // namespace Zarvel::PDF::Testing
