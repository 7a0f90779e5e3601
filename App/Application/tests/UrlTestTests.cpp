/*
 * Checks the test mode that walks the links of chosen locales, writes them to a dump file, opens
 * them in the browser one after another or logs them. Most tests build a registry from arguments,
 * start its lifetime manager, and compare the files, recorded timers and opened links with what
 * the links manager gives. Others call the locale picker or the URL test directly, to pass paths
 * and rows of their own. Switching locale changes state shared with the services, so several tests
 * also check that the earlier locale is back.
 */
#include "TestModeRegistry.h"

#include "Testing/DummytTestLocales.h"
#include "Testing/UrlTest.h"

#include <Foundation/URLKeys.h>

#include <TestSupport/LogCapture.h>
#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/TempDir.h>
#include <TestSupport/UrlRecorder.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace Zarvel;
using namespace Zarvel::App;
using namespace Zarvel::App::TestMode;

namespace {

using Zarvel::Test::LogCapture;
using Zarvel::Test::UrlRecorder;

// The marker text keeps a missing or unreadable file apart from an empty one, which some tests
// expect as a valid result.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The dump lines a run over these locales should write, asked of the links manager itself
// with each locale set on both managers.
QByteArray ExpectedDump(Services& services, const std::list<std::string>& locales) {
    const std::string kept = services.lookAndFeel->locale;
    QByteArray lines;
    for (const std::string& locale : locales) {
        // The field is assigned directly instead of calling SetLocale, so the recorded list of
        // locale switches holds only those made by the code under test.
        services.lookAndFeel->locale = locale;
        services.sandbox.customization()->SetCurrentLocale(locale);
        for (const auto& [key, name] : URLKeyNames) {
            const QString url = services.links->GetUrl(key);
            // A key without a link in this locale gets no line at all, as with CHANGELOG_URL in
            // fr_FR.
            if (!url.isEmpty()) {
                lines += QByteArray::fromStdString(locale + ";" + name + ";") + url.toUtf8() + ";\n";
            }
        }
    }
    services.lookAndFeel->locale = kept;
    services.sandbox.customization()->SetCurrentLocale(kept);
    return lines;
}

class UrlTestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Removes the whole folder, not just the file, because one test puts a directory where the
        // dump file belongs. The dump then also has to manage without an existing folder.
        QDir(QFileInfo(DumpPath()).absolutePath()).removeRecursively();
    }
};

TEST_F(UrlTestTest, TheLocaleOptionPicksTheManagersLocalesWithRussianGermanAndEnglishFirst) {
    struct Case {
        QStringList arguments;
        std::list<std::string> expected;
    };
    // The fake offers es_ES, ru_RU, fr_FR and en_US. Names are matched exactly, so in "en_US,
    // ru_RU" the second one keeps its leading space and is dropped. de_DE is dropped because the
    // manager does not offer it, and when the option is repeated the last value wins.
    const Case cases[] = {
        {{"--test-custom-locales=fr_FR,en_US,ru_RU"}, {"ru_RU", "en_US", "fr_FR"}},
        {{}, {"ru_RU", "en_US", "es_ES", "fr_FR"}},
        {{"--test-custom-locales", "en_US, ru_RU"}, {"en_US"}},
        {{"--test-custom-locales="}, {}},
        {{"--test-custom-locales=xx_XX"}, {}},
        {{"--test-custom-locales=de_DE,es_ES"}, {"es_ES"}},
        {{"--test-custom-locales=en_US", "--test-custom-locales=fr_FR"}, {"fr_FR"}},
    };
    const auto lookAndFeel =
        std::make_shared<Zarvel::Test::FakeLookAndFeel>(std::list<std::string>{"es_ES", "ru_RU", "fr_FR", "en_US"}, "es_ES");
    const DummytTestLocales locales;
    for (const Case& row : cases) {
        QCommandLineParser parser;
        parser.addOptions(locales.Options());
        // The parser takes the first entry for the program name and skips it, so the list needs
        // one before the real arguments.
        parser.parse(QStringList{"Doxenta"} + row.arguments);
        EXPECT_EQ(locales.GetTestLocales(parser, lookAndFeel), row.expected) << row.arguments.join(' ').toStdString();
    }
}

TEST_F(UrlTestTest, TheDumpHoldsEveryLocalesLinksAndTheLocaleInUseIsBackAfterwards) {
    for (const std::string refused : {"", "fr_FR"}) {
        SCOPED_TRACE(refused);
        Services services;
        services.lookAndFeel->refused = refused;
        LogCapture log;
        // The locales are visited as ru_RU, then fr_FR. In the second pass the run therefore fails
        // halfway, with ru_RU already set, and the checks after the branch show that es_ES is
        // restored even when an exception leaves the dump.
        Registry registry({"--test-dump-urls", "--test-custom-locales=fr_FR,ru_RU"}, &services);
        if (refused.empty()) {
            registry.lifetime->start();
            EXPECT_EQ(ReadAll(DumpPath()).toStdString(), ExpectedDump(services, {"ru_RU", "fr_FR"}).toStdString());
            EXPECT_TRUE(ReadAll(DumpPath()).contains("ru_RU;CHANGELOG_URL;https://www.zarvel.example/ru/changes;\n"));
            EXPECT_FALSE(ReadAll(DumpPath()).contains("fr_FR;CHANGELOG_URL"));
            EXPECT_EQ(log.count(google::GLOG_WARNING, "Cannot find url CHANGELOG_URLfor module Doxenta"), 1) << log.dump();
            // Two switches for the dumped locales and a last one back to the locale that was in
            // use.
            EXPECT_EQ(services.lookAndFeel->setLocales, (std::vector<std::string>{"ru_RU", "fr_FR", "es_ES"}));
        } else {
            EXPECT_THROW(registry.lifetime->start(), std::runtime_error);
        }
        EXPECT_EQ(services.lookAndFeel->locale, "es_ES");
        EXPECT_EQ(services.sandbox.customization()->GetCurrentLocale(), "es_ES");
        EXPECT_TRUE(registry.scheduled.empty()) << "dumping alone opens nothing";
    }
}

TEST_F(UrlTestTest, AwkwardUrlsAreQuotedMissingFoldersMadeAndNoLocaleGivesAnEmptyFile) {
    // Adds a link containing both the field separator and quotation marks. In the dump such a
    // field is wrapped in quotes and each inner quote is doubled, so a="b" becomes a=""b"".
    Services services(kLinksIni + "[Links.fr_FR]\nFAQ_URL=\"https://www.zarvel.example/fr;a=\\\"b\\\"\"\n", "en_US");
    Zarvel::Test::TempDir dir;
    UrlTest test(services.sandbox.customization(), services.lookAndFeel, services.links, {});

    // Neither "new" nor "folder" exists yet inside the temporary directory.
    const QString quoted = dir.filePath("new/folder/dump.csv");
    test.DumpUrls(quoted.toStdString(), {"fr_FR"}, false, 0);
    const QByteArray dump = ReadAll(quoted);
    EXPECT_TRUE(dump.contains("fr_FR;FAQ_URL;\"https://www.zarvel.example/fr;a=\"\"b\"\"\";\n")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("fr_FR;FAQ_URL_menu;https://www.zarvel.example/folvane/faq;\n")) << "plain fields stay";

    // Forgets the switches of the first dump, so that the final check sees the second one alone.
    services.lookAndFeel->setLocales.clear();
    const QString empty = dir.filePath("empty.csv");
    // With old text in the file, an empty result proves that the dump truncates it even when there
    // is no locale to write.
    dir.writeFile("empty.csv", "old content");
    test.DumpUrls(empty.toStdString(), {}, false, 0);
    EXPECT_EQ(ReadAll(empty), "");
    EXPECT_EQ(services.lookAndFeel->locale, "en_US");
    EXPECT_EQ(services.lookAndFeel->setLocales, std::vector<std::string>{"en_US"}) << "only the kept locale again";
}

TEST_F(UrlTestTest, AnUnopenableDumpShowsTheErrorAndTheLogIsStillHandled) {
    // A directory with the dump file's own name makes opening the file fail.
    ASSERT_TRUE(QDir().mkpath(DumpPath()));
    Zarvel::Test::TempDir dir;
    const QString logPath = dir.filePath("urls.log");
    Services services;
    Registry registry({"--test-open-urls", "--test-log-urls=" + logPath}, &services);
    Zarvel::Test::ModalDialogDriver driver;
    QString title, text;
    driver.onNext([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        EXPECT_EQ(box->buttons().size(), 1);
        box->button(QMessageBox::Ok)->click();
    });
    registry.lifetime->start();
    EXPECT_TRUE(driver.handled());
    EXPECT_EQ(title, "Config test error");
    EXPECT_EQ(text, "Can't open file to dump: " + DumpPath());
    // The file is opened before the first locale switch, so a failure leaves the locale untouched
    // and schedules no openings.
    EXPECT_TRUE(services.lookAndFeel->setLocales.empty());
    EXPECT_TRUE(registry.scheduled.empty());
    QDesktopServices::openUrl(QUrl("https://www.zarvel.example/logged"));
    // The log option is still carried out after the error box: the link went to the log file.
    EXPECT_EQ(ReadAll(logPath), "https://www.zarvel.example/logged\n");
}

TEST_F(UrlTestTest, OpeningsAreDueOneAfterAnotherFromTenSeconds) {
    struct Case {
        QStringList arguments;
        int stepMs;  // -1: nothing scheduled
    };
    // Without a delay option the step is 1000 ms. Text that is no number counts as 0, so all
    // openings then fall due together at 10000 ms.
    const Case cases[] = {
        {{"--test-open-urls"}, 1000},
        {{"--test-dump-urls"}, -1},
        {{"--test-open-urls", "--test-open-urls-delay=0"}, 0},
        {{"--test-open-urls", "--test-open-urls-delay", "abc"}, 0},
        {{"--test-open-urls", "--test-open-urls-delay=250"}, 250},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        QFile::remove(DumpPath());
        Services services;
        Registry registry(row.arguments + QStringList{"--test-custom-locales=ru_RU"}, &services);
        registry.lifetime->start();
        EXPECT_EQ(ReadAll(DumpPath()).toStdString(), ExpectedDump(services, {"ru_RU"}).toStdString()) << "the dump is written either way";
        if (row.stepMs < 0) {
            EXPECT_TRUE(registry.scheduled.empty());
            continue;
        }
        // In ru_RU every key has a link, so there are as many openings as keys.
        ASSERT_EQ(registry.scheduled.size(), URLKeyNames.size());
        for (size_t k = 0; k < registry.scheduled.size(); ++k) {
            // With a step of 250 the first opening is due at 10000, the second at 10250 and the
            // third at 10500.
            EXPECT_EQ(registry.scheduled[k].delayMs, 10000 + static_cast<int>(k) * row.stepMs) << k;
            EXPECT_NE(registry.scheduled[k].context, nullptr);
        }
    }

    // A second run goes on from where the first stopped.
    Services services;
    std::vector<int> due;
    UrlTest test(services.sandbox.customization(), services.lookAndFeel, services.links,
                 [&](int delayMs, QObject*, std::function<void()>) { due.push_back(delayMs); });
    const std::vector<UrlTest::Row> rows{{"FAQ_URL", "https://a.example/"}, {"HOMEPAGE_URL", "https://b.example/"}};
    // The due time is kept in the object between calls. The first run takes 10000 and 10500, so
    // the second begins at 11000 instead of falling on top of it.
    test.OpenUrls(rows, 500);
    test.OpenUrls(rows, 500);
    EXPECT_EQ(due, (std::vector<int>{10000, 10500, 11000, 11500}));
}

TEST_F(UrlTestTest, ADueRowReachesTheDesktopUnlessItsTestIsGone) {
    UrlRecorder browser("https");
    Services services;
    {
        Registry registry({"--test-open-urls", "--test-custom-locales=ru_RU"}, &services);
        registry.lifetime->start();
        ASSERT_FALSE(registry.scheduled.empty());
        // The recorded functions are called by hand, which opens two chosen rows without waiting
        // out their delays.
        registry.scheduled.front().function();
        registry.scheduled[5].function();
    }
    EXPECT_EQ(browser.urls(), (QList<QUrl>{QUrl("https://www.zarvel.example/folvane/faq"),
                                           QUrl("https://www.zarvel.example/folvane")}));

    // Through Qt's own timers: a registry destroyed before its rows fire opens nothing.
    QPointer<QObject> context;
    {
        auto lifetime = std::make_shared<LifetimeManager>();
        Testing testing(lifetime, {"Doxenta", "--test-open-urls", "--test-custom-locales=ru_RU"},
                        [&](int, QObject* owner, std::function<void()> function) {
                            // Every row passes its context here and the last one stays. QPointer
                            // turns null when the object is destroyed, which the check after the
                            // block relies on.
                            context = owner;
                            // Qt discards a single-shot timer whose context object is destroyed
                            // before it fires. The delay of 0 still needs a pass of the event
                            // loop, and none happens inside this block.
                            QTimer::singleShot(0, owner, std::move(function));
                        });
        testing.initialize(services.sandbox.customization(), services.lookAndFeel, services.links);
        lifetime->start();
        ASSERT_TRUE(context);
    }
    EXPECT_FALSE(context) << "the timers' context went with the test";
    // Runs the event loop long enough for any surviving timer to fire. The count of 2 comes from
    // the rows opened by hand above.
    QTest::qWait(50);
    EXPECT_EQ(browser.urls().size(), 2);
}

TEST_F(UrlTestTest, TheLogTakesEveryWebLinkAndAnUnopenableLogLeavesLinksAlone) {
    Zarvel::Test::TempDir dir;
    const QString logPath = dir.filePath("urls.log");
    // The second link carries a query and a fragment, to show that the log keeps the address
    // whole.
    const QList<QUrl> links{QUrl("http://a.example/x"), QUrl("https://b.example/y?q=1#f")};
    {
        UrlRecorder browser("https");
        Services services;
        // Built after the recorder so that its handlers replace the recorder's; links then go to
        // the log and not to the browser.
        Registry registry({"--test-log-urls", logPath}, &services);
        registry.lifetime->start();
        QDesktopServices::openUrl(links[0]);
        EXPECT_EQ(ReadAll(logPath), "http://a.example/x\n") << "flushed at once";
        QDesktopServices::openUrl(links[1]);
        EXPECT_EQ(ReadAll(logPath), "http://a.example/x\nhttps://b.example/y?q=1#f\n");
        EXPECT_TRUE(browser.urls().isEmpty());
    }
    {
        UrlRecorder browser("https");
        Services services;
        LogCapture log;
        // The path names an existing directory, which cannot be opened as a file. No log handler
        // takes over in that case, so the link below still reaches the recorder.
        Registry registry({"--test-log-urls=" + dir.path()}, &services);
        registry.lifetime->start();
        EXPECT_EQ(log.count(google::GLOG_WARNING, "cannot open the URL log file " + dir.path().toStdString()), 1)
            << log.dump();
        QDesktopServices::openUrl(links[1]);
        EXPECT_EQ(browser.urls(), QList<QUrl>{links[1]});
    }
}

}  // namespace
