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

ProgramTest::ProgramTest() {
    tracker = new Zarvel::Test::RecordingTracker;
    trackerHandle = tracker;
    trackerOverride = std::make_unique<Tracking::ApplicationTrackerFactory::ScopedOverride>(trackerHandle);
}

ProgramTest::~ProgramTest() { program.reset(); }

bool ProgramTest::Start(const QStringList& arguments) {
    auto customization = std::make_shared<App::CustomizationManager>(ioPath(Constants::kCustomizationFile));
    {
        const auto application = std::make_shared<App::ApplicationSettingsManager>(customization);
        App::ProductSettingsManager(customization, application).SetBool("sendStatistics", true);
    }
    argumentBytes = {QByteArray("Doxenta")};
    for (const QString& argument : arguments) {
        argumentBytes.push_back(argument.toUtf8());
    }
    for (QByteArray& bytes : argumentBytes) {
        argumentPointers.push_back(bytes.data());
    }
    argumentPointers.push_back(nullptr);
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
    QDir().mkpath(QFileInfo(folder + "/" + name).absolutePath());
    const QString path = folder + "/" + name;
    EXPECT_TRUE(Zarvel::Test::Fixtures::WriteNumberedPdf(path.toStdString(), pages)) << path.toStdString();
    return path;
}

RecordingAccount::RecordingAccount(std::function<void()> onDestroyed) : onDestroyed(std::move(onDestroyed)) {}

RecordingAccount::~RecordingAccount() {
    if (onDestroyed) {
        onDestroyed();
    }
}

void RecordingAccount::Login(std::unique_ptr<LoginInfo> info) {
    const auto* byCode = dynamic_cast<const LoginByOTP*>(info.get());
    codes.push_back(byCode ? byCode->code : "not by code");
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
