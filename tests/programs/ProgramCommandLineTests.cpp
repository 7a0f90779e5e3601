// Every program of the build answers "--help" with its usage and refuses an unknown option,
// before it makes anything: not a file in its folder, its home or its XDG folders.
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <map>
#include <string>

namespace {

// The programs, each with the first line of its usage. Benchmarks are built only on request.
struct Program {
    // The first line of the help text without its line break, which the test adds before
    // comparing.
    const char* usage;
    bool benchmark = false;
};
// Checked in both directions: a row not marked as a benchmark must have been built, and a built
// program must have a row. A new program therefore needs an entry here under the name that the
// build's list gives it.
const std::map<std::string, Program> kPrograms = {
    {"Doxenta", {"Usage: Doxenta [FILE...]"}},
    {"Assocora", {"Usage: Assocora"}},
    {"Linkora", {"Usage: Linkora LINK"}},
    {"RouterApplication", {"Usage: RouterApplication"}},
    {"ConverterSandbox", {"Usage: ConverterSandbox INPUT INPUT-FORMAT OUTPUT OUTPUT-FORMAT FOLDER TITLE [\"FIRST COUNT\"]"}},
    {"folvane_convert_and_wait", {"Usage: folvane_convert_and_wait SOFFICE SOURCE DESTINATION"}},
    {"ConverterGuard", {"Usage: ConverterGuard ADDRESS-SPACE-BYTES CPU-SECONDS PROGRAM [ARGUMENTS...]"}},
    {"crashwell_test_child", {"Usage: crashwell_test_child FOLDER FAULT [no-logs]"}},
    {"folvane_pdf_fixture", {"Usage: folvane_pdf_fixture OUTPUT [PAGES]"}},
    {"folvane_print_queue", {"Usage: folvane_print_queue [--out DIR] -- COMMAND ARGS..."}},
    {"FolvaneSplashArt", {"Usage: FolvaneSplashArt OUT.gif"}},
    {"FoliandraIconRenderer", {"Usage: FoliandraIconRenderer MANIFEST SVG-FOLDER OUTPUT-FOLDER QRC-FILE"}},
    {"FoliandraAccountSnapshot", {"Usage: FoliandraAccountSnapshot OUT"}},
    {"FoliandraContentViewSnapshot",
     {"Usage: FoliandraContentViewSnapshot [--scenario NAME] [--pdf FILE] [--width W] [--height H] OUT.png"}},
    {"FoliandraConversionSnapshot", {"Usage: FoliandraConversionSnapshot [--scenario NAME] OUT.png"}},
    {"FoliandraLookSnapshot", {"Usage: FoliandraLookSnapshot --scenario NAME OUT.png"}},
    {"FoliandraPageSnapshot",
     {"Usage: FoliandraPageSnapshot [--pdf FILE] [--scenario STEPS] [--before BEFORE.png] OUT.png"}},
    {"FoliandraScreenshots", {"Usage: FoliandraScreenshots [FOLDER]"}},
    {"close_memory", {"Usage: close_memory [--file PATH | --pages N] [--tabs T] [--rounds R]", true}},
    {"cloud_refresh", {"Usage: cloud_refresh [--documents N] [--megabytes M] [--rounds R]", true}},
    {"conversion", {"Usage: conversion [--pages N | --file PDF]", true}},
    {"fuzz_seeds", {"Usage: fuzz_seeds FOLDER", true}},
    {"many_documents", {"Usage: many_documents [--settle SECONDS] [FILE...]", true}},
    {"page_turn", {"Usage: page_turn --file PDF [--turns N] [--width W] [--height H]", true}},
    {"pages_model", {"Usage: pages_model [--pages N]", true}},
    {"presentation", {"Usage: presentation [--turns N] [TEXT.pdf]", true}},
    {"print", {"Usage: print [--pages N] [--file PDF]", true}},
    {"render_vs_mutool", {"Usage: render_vs_mutool [--file PATH | --pages N] [--threads N]", true}},
    {"search_vs_mutool", {"Usage: search_vs_mutool [--file PATH | --pages N] [--word WORD]", true}},
    {"search_vs_mutool_child", {"Usage: search_vs_mutool_child search|text FILE THREADS WORD", true}},
    {"splash", {"Usage: splash [ROUNDS]", true}},
    {"startup", {"Usage: startup --file PDF [--runs N] [--program PATH] [--shot PNG] [--peers]", true}},
    {"view_data", {"Usage: view_data [--pages N] [--window W]", true}},
};

// The build's programs, by name, from the list the build writes.
std::map<std::string, QString> BuiltPrograms() {
    std::map<std::string, QString> programs;
    QFile list(QStringLiteral(FOLVANE_PROGRAM_LIST));
    // A fatal assertion cannot be used in a function that returns a value. If the list does not
    // open, the map stays empty and the caller's check for "Doxenta" ends the test.
    EXPECT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text)) << FOLVANE_PROGRAM_LIST;
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // A line counts only with exactly a name and a path, split by a tab. The empty piece after
        // the last line break has one field and is passed over.
        if (fields.size() == 2) {
            programs[fields.at(0).toStdString()] = QFile::decodeName(fields.at(1));
        }
    }
    return programs;
}

struct Answer {
    // Also the value for a program that crashed, which keeps a crash apart from the expected codes
    // 0 and 2.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

TEST(ProgramCommandLineTest, EveryProgramAnswersHelpAndRefusesAnUnknownOptionMakingNothing) {
    const std::map<std::string, QString> built = BuiltPrograms();
    // Without this an empty list would let the loop over the built programs pass with nothing run.
    ASSERT_GT(built.count("Doxenta"), 0u);
    for (const auto& [name, program] : kPrograms) {
        EXPECT_TRUE(program.benchmark || built.count(name)) << name << " is not built";
    }

    // A profile of its own, empty: whatever a program makes shows there.
    Zarvel::Test::TempDir root;
    // Used twice: these folders are created here, and the listing below leaves out exactly these
    // names, so what a program adds is all that shows.
    const QStringList folders = {"work", "home", "config", "data", "cache", "runtime", "tmp"};
    for (const QString& folder : folders) {
        ASSERT_TRUE(QDir().mkpath(root.filePath(folder)));
        // Owner access only, as the XDG rules ask for the runtime folder. Qt can warn on stderr
        // about other permissions there, and the help run has to leave stderr empty.
        QFile::setPermissions(root.filePath(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Starts from the real environment, so the programs keep settings such as the library path,
    // and then points the six variables below into the empty profile.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [variable, folder] : std::map<QString, QString>{{"HOME", "home"},
                                                                    {"XDG_CONFIG_HOME", "config"},
                                                                    {"XDG_DATA_HOME", "data"},
                                                                    {"XDG_CACHE_HOME", "cache"},
                                                                    {"XDG_RUNTIME_DIR", "runtime"},
                                                                    {"TMPDIR", "tmp"}}) {
        environment.insert(variable, root.filePath(folder));
    }
    const auto run = [&](const QString& file, const QString& argument) {
        QProcess process;
        process.setProcessEnvironment(environment);
        // "work" has no variable of its own; it is the current folder, so a file made under a
        // relative name lands there and is found.
        process.setWorkingDirectory(root.filePath("work"));
        process.start(file, {argument});
        EXPECT_TRUE(process.waitForFinished(30000)) << file.toStdString() << " " << argument.toStdString();
        // An exit code means something only after a normal exit, so a crash is reported as -1
        // instead.
        return Answer{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   process.readAllStandardOutput(), process.readAllStandardError()};
    };

    // What the runs left in the profile, which is then emptied again.
    const auto made = [&root, &folders] {
        // Entries are listed relative to the root and at any depth. A program that wrote
        // config/app/a.ini would give "config/app" and "config/app/a.ini", while "config" itself
        // is left out.
        QStringList entries;
        QDirIterator it(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = QDir(root.path()).relativeFilePath(it.next());
            if (!folders.contains(entry)) {
                entries << entry;
            }
        }
        // Removal follows the listing, so that a finding is reported against the program that
        // caused it. The folders themselves stay, because the environment still names them for the
        // next run.
        for (const QString& folder : folders) {
            QDir dir(root.filePath(folder));
            for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                QFileInfo(dir.filePath(entry)).isDir() ? QDir(dir.filePath(entry)).removeRecursively()
                                                       : dir.remove(entry);
            }
        }
        return entries;
    };

    // Walks what was built rather than the table, so a benchmark that was not built is simply not
    // run.
    for (const auto& [name, file] : built) {
        SCOPED_TRACE(name);
        const auto row = kPrograms.find(name);
        ASSERT_NE(row, kPrograms.end()) << "a program without a usage here: give it one and a row";
        // The line break makes the whole first line count: without it "Usage: Linkora LINK" would
        // also accept a line that goes on after LINK.
        const QByteArray usageLine = QByteArray(row->second.usage) + '\n';

        const Answer help = run(file, "--help");
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.out.startsWith(usageLine)) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("\n  -h, --help")) << help.out.toStdString();
        // Help is an answer, not an error, so it goes to stdout alone and the code is 0.
        EXPECT_EQ(help.err, QByteArray());

        const Answer wrong = run(file, "--no-such-option");
        EXPECT_EQ(wrong.exitCode, 2);
        EXPECT_EQ(wrong.out, QByteArray());
        // The refusal is one line with the program's name, followed by the same text that "--help"
        // printed. For Linkora it begins "Linkora: unknown option --no-such-option", and stdout
        // stays empty.
        EXPECT_EQ(wrong.err, QByteArray(name.c_str()) + ": unknown option --no-such-option\n" + help.out);
        // Called once after both runs, so it covers the help and the refusal together and clears
        // the profile for the next program.
        EXPECT_EQ(made(), QStringList()) << "made by a program that only had to answer";
    }
}

}  // namespace
