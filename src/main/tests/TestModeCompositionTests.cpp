/*
 * Composes the real program to check its test mode: the dump of the built-in links, the moment at
 * which registered tests start, and the refusal of contradictory SSL options. The dump case goes
 * through the harness's Start, which constructs and composes in one go. The others construct the
 * program themselves, one to register a probe between the two steps and one because construction
 * itself must throw.
 */
#include "ProgramHarness.h"

#include "Constants.h"

#include <Foundation/URLKeys.h>

#include <QCommandLineParser>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>

#include <algorithm>
#include <list>
#include <set>
#include <string>

using namespace Zarvel;
using namespace Zarvel::PDF;
using Zarvel::PDF::Testing::ProgramTest;

namespace {

// The locales the URL test walks without "--test-custom-locales".
const std::set<std::string> kDefaultTestLocales{"en_US", "de_DE", "ru_RU", "es_ES", "fr_FR", "it_IT", "ja_JP",
                                                "nl_NL", "pl_PL", "pt_BR", "tr_TR", "ko_KR", "zh_CN", "zh_TW"};

class TestModeCompositionTest : public ProgramTest {};

TEST_F(TestModeCompositionTest, DumpingUrlsWritesEveryBuiltInLinkOfEachLocaleOfTheProgram) {
    ASSERT_TRUE(Start({"--test-dump-urls"}));
    // The folder follows the application's name, known once the program is made.
    const QString dump =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/Doxenta-url-dump.csv";

    std::list<std::string> locales;
    // Keeps the locales that the program offers and the default set also names, in the program's
    // order, since the dump is compared byte for byte.
    for (const std::string& locale : P().lookAndFeel->GetLocales()) {
        if (kDefaultTestLocales.count(locale)) {
            locales.push_back(locale);
        }
    }
    ASSERT_FALSE(locales.empty()) << "the program has no interface locale to dump";
    // Moves these three to the front and keeps the order within both groups: de_DE, es_ES, ru_RU
    // becomes de_DE, ru_RU, es_ES.
    std::stable_partition(locales.begin(), locales.end(),
                          [](const std::string& l) { return l == "ru_RU" || l == "de_DE" || l == "en_US"; });
    QByteArray expected;
    for (const std::string& locale : locales) {
        for (const auto& [key, name] : URLKeyNames) {
            // The built-in links are the same in every language.
            expected += QByteArray::fromStdString(locale + ";" + name + ";") + P().links->GetUrl(key).toUtf8() + ";\n";
        }
    }
    // Read at once, without a wait: the dump has to be complete when Start returns.
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << dump.toStdString();
    EXPECT_EQ(file.readAll().toStdString(), expected.toStdString());
}

// Records, at the tests' start, whether the extensions had started and the application had
// announced its start.
struct StartProbe : public virtual App::ITest {
    // Both pointers are borrowed. The test sets them before Compose, as OnStart follows them
    // without a check.
    ProgramParts* parts = nullptr;
    QSignalSpy* applicationStarted = nullptr;
    bool started = false;
    bool extensionsHadStarted = false;
    // Starts at -1, so a probe that never ran cannot pass for one that counted zero announcements.
    int announcedBefore = -1;
    void ApplyOptions(QCommandLineParser&) override {}
    void OnStart(QCommandLineParser&) override {
        started = true;
        // The installed-application extension stores the program folder in its onStart.
        extensionsHadStarted = !parts->productSettings->GetString("Path", "").empty();
        announcedBefore = applicationStarted->count();
    }
    QList<QCommandLineOption> Options() const override { return {}; }
};

// Made without composing, so that a probe is registered before the start.
class TestModeStartTest : public ProgramTest {
protected:
    int argc = 1;
    // Seven letters and the closing null fill the eight bytes. It is a writable array because argv
    // takes char*, which a string literal does not convert to.
    char name[8] = "Doxenta";
    char* argv[2] = {name, nullptr};
};

TEST_F(TestModeStartTest, TheTestsStartAfterTheExtensionsAndBeforeTheApplicationAnnouncesItsStart) {
    program = std::make_unique<Program>(argc, argv,
                                        std::make_shared<App::CustomizationManager>(ioPath(Constants::kCustomizationFile)));
    // The probe reads a stored "Path" as the sign that the extensions have started. That holds
    // only if the setting is still empty after construction, which is checked here.
    ASSERT_TRUE(P().productSettings->GetString("Path", "").empty());
    QSignalSpy applicationStarted(P().app.get(), &DoxentaApplication::ApplicationStarted);
    auto probe = std::make_shared<StartProbe>();
    probe->parts = &P();
    probe->applicationStarted = &applicationStarted;
    P().testing->addTest(probe);

    ASSERT_TRUE(program->Compose());
    ASSERT_TRUE(probe->started);
    EXPECT_TRUE(probe->extensionsHadStarted);
    EXPECT_EQ(probe->announcedBefore, 0);
    // The probe saw a count of 0 and the count is now 1, so the announcement came after the tests'
    // start and came once.
    EXPECT_EQ(applicationStarted.count(), 1);
}

TEST_F(TestModeStartTest, ContradictorySslOptionsStopTheProgramBeforeAnySettingsFile) {
    char disable[] = "--test-ssl-disable";
    char enable[] = "--test-ssl-enable";
    char* arguments[] = {name, disable, enable, nullptr};
    // The program's name and two options; the closing null is not counted.
    argc = 3;
    try {
        program = std::make_unique<Program>(
            argc, arguments, std::make_shared<App::CustomizationManager>(ioPath(Constants::kCustomizationFile)));
        FAIL() << "the composition went on";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Invalid options combination: test-ssl-disable and test-ssl-enable");
    }
    // The constructor threw, so make_unique returned nothing to assign and the pointer keeps its
    // null.
    EXPECT_EQ(program, nullptr);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDirIterator settings(config, {"*.ini"}, QDir::Files, QDirIterator::Subdirectories);
    // The message is evaluated only when the check fails, so next() is called only when there is
    // an entry to name.
    EXPECT_FALSE(settings.hasNext()) << settings.next().toStdString();
}

}  // namespace
