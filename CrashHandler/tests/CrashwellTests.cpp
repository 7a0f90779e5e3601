/*
 * Tests the crash filter from outside: Child starts a program that installs the filter and faults,
 * and the tests then check how it died, what it wrote to standard error and which reports it left
 * in the crash folder. One parameterised suite covers the kinds of fault; single tests cover the
 * exact first line, runs without logs, normal and live runs, corrupt files and pipes planted under
 * a copy's name. A child must be waited for before its report is taken. The last test formats
 * records directly, without a child.
 */
#include <Crashwell/CrashFilter.h>
#include <Crashwell/CrashSender.h>
#include <Crashwell/SEHInformation.h>

#include <TestSupport/HostileFolders.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace Zarvel;

namespace {

// A file that cannot be opened reads as empty, so a search in it fails as an ordinary expectation.
std::string Read(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// A missing folder gives an empty list, just as an empty one does.
QStringList FilesIn(const std::string& folder) {
    return QDir(QString::fromStdString(folder)).entryList(QDir::Files);
}

// Starts the test child with an argument list; its output goes to files beside the crash folder.
struct Child {
    pid_t pid = -1;
    int stdinFd = -1;
    int stdoutFd = -1;

    Child(const Zarvel::Test::TempDir& dir, const std::vector<std::string>& arguments, bool pipes = false) {
        // The pointers in argv point into these strings, so the list must be complete before they
        // are collected and must outlive the spawn.
        std::vector<std::string> all = {CRASHWELL_TEST_CHILD, dir.filePathUtf8("crash")};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string err = dir.filePathUtf8("stderr.txt");
        // The file is truncated for each child, so a second child in the same directory replaces
        // the first one's output.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        if (pipes) {
            // The child keeps only the descriptors duplicated onto its standard input and output.
            // If it also inherited the write end of its own input, closing the parent's end would
            // never give it end of input.
            EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
            EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
            posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        }
        EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (pipes) {
            ::close(in[0]);
            ::close(out[1]);
            // Child has no destructor, so a test that asks for pipes closes these two ends itself.
            stdinFd = in[1];
            stdoutFd = out[0];
        }
    }

    // The status from waitpid.
    int Wait() {
        int status = 0;
        // This reaps the process, so it can be called once for each child; a second call would
        // find nothing to wait for.
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        return status;
    }
};

struct FaultCase {
    const char* fault;
    int signal;
    const char* signalName;
    std::vector<std::string> texts;  // each in the report's text
    const char* function;            // in the stack
    const char* marker;              // of the crashing thread
};

// Lets a failing row be printed by its fault's name instead of as raw bytes.
void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.fault; }

class CrashFilterFaults : public ::testing::TestWithParam<FaultCase> {};

// The child has to die by the signal itself, not exit with a code, so the filter must let the
// signal take its effect after recording the crash. The report is then taken in this process, as
// the next start would do.
TEST_P(CrashFilterFaults, ChildDiesByItsSignalAndTheNextStartTakesOneReport) {
    const FaultCase& row = GetParam();
    Zarvel::Test::TempDir dir;
    const std::string folder = dir.filePathUtf8("crash");
    Child child(dir, {row.fault});
    const int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), row.signal);
    // With logs on, standard error only says where the report will appear; the run without logs is
    // tested separately.
    EXPECT_NE(Read(dir.filePathUtf8("stderr.txt")).find("the report follows in the log at the next start"),
              std::string::npos);

    const std::vector<Core::CrashReport> reports = Core::TakeCrashReports(folder);
    ASSERT_EQ(reports.size(), 1u);
    const Core::CrashReport& report = reports.front();
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(report.text.rfind("Unhandled exception : SE ", 0), 0u) << report.text;
    for (const std::string& text : row.texts) {
        EXPECT_NE(report.text.find(text), std::string::npos) << text << "\n" << report.text;
    }
    EXPECT_NE(report.text.find(std::string(" Signal: ") + row.signalName), std::string::npos) << report.text;
    EXPECT_NE(report.text.find(". Stack: \n#0 0x"), std::string::npos) << report.text;
    EXPECT_NE(report.text.find(row.function), std::string::npos) << report.text;
    EXPECT_NE(report.markers.find(row.marker), std::string::npos) << report.markers;
    // In the worker thread rows the main thread's marker must be absent, as a report holds the
    // markers of the crashing thread alone.
    if (std::string(row.marker) != "Child.cpp: child main") {
        EXPECT_EQ(report.markers.find("child main"), std::string::npos) << report.markers;
    }
    EXPECT_EQ(report.pid, child.pid);
    EXPECT_GT(report.time, 0);

    // Taking a report uses it up: a second call finds none and the folder is left without files.
    EXPECT_TRUE(Core::TakeCrashReports(folder).empty());
    EXPECT_TRUE(FilesIn(folder).isEmpty()) << FilesIn(folder).join(",").toStdString();
}

// The recursion rows and the null store share SIGSEGV, yet the former must be reported as
// STACK_OVERFLOW, so the signal number alone does not decide the code. SIGABRT has no code in the
// table and shows as UNKNOWN EXCEPTION. In the bus row the status 2 is the numeric value of
// BUS_ADRERR, which the signal part then names.
INSTANTIATE_TEST_SUITE_P(
    Faults, CrashFilterFaults,
    ::testing::Values(
        FaultCase{"write", SIGSEGV, "SIGSEGV", {"Invalid operation: write at address 0x0 Signal"}, "CrashwellFaults::StoreThroughNull()", "Child.cpp: child main"},
        FaultCase{"read", SIGSEGV, "SIGSEGV", {"SE ACCESS_VIOLATION", "Invalid operation: read at address 0x0 Signal"}, "CrashwellFaults::LoadThroughNull()", "Child.cpp: child main"},
        FaultCase{"execute", SIGSEGV, "SIGSEGV", {"SE ACCESS_VIOLATION", "Invalid operation: user-mode data execution prevention (DEP) violation at address 0x"}, "CrashwellFaults::ExecuteData()", "Child.cpp: child main"},
        FaultCase{"divide", SIGFPE, "SIGFPE", {"SE INT_DIVIDE_BY_ZERO at address 0x"}, "CrashwellFaults::DivideByZero()", "Child.cpp: child main"},
        FaultCase{"trap", SIGILL, "SIGILL", {"SE ILLEGAL_INSTRUCTION at address 0x"}, "CrashwellFaults::Trap()", "Child.cpp: child main"},
        FaultCase{"bus", SIGBUS, "SIGBUS", {"SE IN_PAGE_ERROR", "Invalid operation: read at address 0x", " Underlying NTSTATUS code that resulted in the exception 2\n Signal: SIGBUS (BUS_ADRERR)"}, "CrashwellFaults::ReadPastFileEnd(char const*)", "Child.cpp: child main"},
        FaultCase{"abort", SIGABRT, "SIGABRT", {"SE UNKNOWN EXCEPTION at address 0x", "(sent by process "}, "CrashwellFaults::Abort()", "Child.cpp: child main"},
        FaultCase{"recurse", SIGSEGV, "SIGSEGV", {"SE STACK_OVERFLOW at address 0x"}, "CrashwellFaults::RecurseForever(int)", "Child.cpp: child main"},
        FaultCase{"thread", SIGSEGV, "SIGSEGV", {"SE ACCESS_VIOLATION", "Invalid operation: write at address 0x0"}, "CrashwellFaults::StoreThroughNull()", "Faults.cpp: worker thread"},
        FaultCase{"thread-recurse", SIGSEGV, "SIGSEGV", {"SE STACK_OVERFLOW at address 0x"}, "CrashwellFaults::RecurseForever(int)", "Faults.cpp: worker thread"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        std::string name = info.param.fault;
        // Test names may hold only letters, digits and underscores, so "thread-recurse" becomes
        // "thread_recurse".
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(CrashFilter, TheFirstLineNamesTheFaultingLibraryAndTheAddressTwice) {
    Zarvel::Test::TempDir dir;
    const std::string folder = dir.filePathUtf8("crash");
    ASSERT_TRUE(WIFSIGNALED(Child(dir, {"write"}).Wait()));
    const std::vector<Core::CrashReport> reports = Core::TakeCrashReports(folder);
    ASSERT_EQ(reports.size(), 1u);
    // The group captures the fault address and both \1 references demand the same digits again,
    // after "inside" and in stack frame #0. The module must be an absolute path ending in the
    // faults library, which shows that the fault is laid to that library and not to the main
    // program.
    const std::regex firstLine(std::string("^Unhandled exception : SE ACCESS_VIOLATION at address 0x([0-9a-f]+) inside "
                                           "0x\\1=/[^\\[]*/") +
                               CRASHWELL_FAULTS_LIBRARY +
                               "\\[\\+0x[0-9a-f]+\\] Invalid operation: write at address 0x0 Signal: SIGSEGV "
                               "\\(SEGV_MAPERR\\)\\. Stack: \n#0 0x\\1 in ");
    EXPECT_TRUE(std::regex_search(reports.front().text, firstLine)) << reports.front().text;
}

TEST(CrashFilter, WithoutLogsTheReportGoesToStderrAndIsStillTakenLater) {
    Zarvel::Test::TempDir dir;
    const int status = Child(dir, {"write", "no-logs"}).Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string err = Read(dir.filePathUtf8("stderr.txt"));
    EXPECT_NE(err.find("Unrecoverable error occured. Please copy information and send to developers:\n"
                       "Unhandled exception : SE ACCESS_VIOLATION at address 0x"),
              std::string::npos)
        << err;
    // Printing the report to standard error does not use up the file; the next start still gets
    // it.
    EXPECT_EQ(Core::TakeCrashReports(dir.filePathUtf8("crash")).size(), 1u);
}

TEST(CrashFilter, NormalEndLeavesNoFileAndARunningChildsFileStays) {
    Zarvel::Test::TempDir dir;
    const std::string folder = dir.filePathUtf8("crash");
    const int exited = Child(dir, {"exit"}).Wait();
    ASSERT_TRUE(WIFEXITED(exited));
    EXPECT_EQ(WEXITSTATUS(exited), 0);
    EXPECT_TRUE(FilesIn(folder).isEmpty()) << FilesIn(folder).join(",").toStdString();

    Child running(dir, {"wait"}, true);
    char ready[6] = {};
    // Blocks until the child has printed "ready", which it does after installing the filter, so
    // its file exists before it is counted. If the child died early, the read would come up short
    // and stop the test.
    ASSERT_EQ(::read(running.stdoutFd, ready, 5), 5);
    ASSERT_EQ(FilesIn(folder).size(), 1);
    EXPECT_TRUE(Core::TakeCrashReports(folder).empty());
    EXPECT_EQ(FilesIn(folder).size(), 1) << "a live run's file stays";
    ::close(running.stdinFd);
    ::close(running.stdoutFd);
    // Closing the pipe above ended the child's read loop. It returns from main and its own file
    // goes with it.
    EXPECT_TRUE(WIFEXITED(running.Wait()));
    EXPECT_TRUE(FilesIn(folder).isEmpty());
}

TEST(CrashFilter, ACorruptFileIsSetAsideWithOneWarning) {
    Zarvel::Test::TempDir dir;
    // The first file has the right heading but a signal that is no number, the second has no
    // heading and the third is empty.
    dir.writeFile("crash/crash-1-1.raw", "FOLVANE-CRASH 1\nsignal eleven\nmaps\n");
    dir.writeFile("crash/crash-2-2.raw", QByteArray("not a crash file"));
    dir.writeFile("crash/crash-3-3.raw", QByteArray());
    Zarvel::Test::LogCapture log;
    EXPECT_TRUE(Core::TakeCrashReports(dir.filePathUtf8("crash")).empty());
    // Two warnings for three files: the empty one is dropped without a warning and without an
    // .unreadable file.
    EXPECT_EQ(log.count(google::GLOG_WARNING, "cannot be read"), 2) << log.dump();
    QStringList files = FilesIn(dir.filePathUtf8("crash"));
    files.sort();
    EXPECT_EQ(files, QStringList({"crash-1-1.unreadable", "crash-2-2.unreadable"}));
}

// The text copy of a report is named after the crash's time and process, which a crash file
// planted beside it chooses: a pipe by that name is neither waited on nor written into, and the
// report still reaches the log.
TEST(CrashSender, ATextCopyNeverWaitsOnAPipeInItsPlace) {
    Zarvel::Test::TempDir dir;
    const std::string folder = dir.filePathUtf8("crash");
    // Taken before the child starts, so the crash cannot carry an earlier time.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    Child child(dir, {"write", "no-logs"});
    ASSERT_TRUE(WIFSIGNALED(child.Wait()));
    QStringList pipes;
    // The exact second of the crash is not known here, so a pipe is planted for each second it
    // could have been. If the clock moved from 100 to 102, three pipes are made, and one of them
    // has the name the copy will want.
    for (qint64 time = before; time <= QDateTime::currentSecsSinceEpoch(); ++time) {
        pipes << QString("crash-%1-%2.txt")
                     .arg(QDateTime::fromSecsSinceEpoch(time).toString("yyyyMMdd-HHmmss"))
                     .arg(child.pid);
        ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("crash/" + pipes.back())).constData(), 0600), 0);
    }
    // Taken in a child process, which is killed when it blocks.
    const pid_t taker = ::fork();
    ASSERT_GE(taker, 0);
    if (taker == 0) {
        // The forked process reports through its exit code and leaves by _exit, which skips
        // destructors and exit handlers, so it does not clean up what the parent test still uses.
        Zarvel::Test::LogCapture log;
        App::InitializeCrashSender(folder);
        ::_exit(log.contains(google::GLOG_ERROR, "Unhandled exception : SE ACCESS_VIOLATION") ? 0 : 1);
    }
    const int status = Zarvel::Test::WaitForChild(taker, 20000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << " (-1: it blocked)";
    // QDir::System is what makes the listing include pipes. Names sort in the order of their
    // times, the order in which the pipes were made, so the two lists can be compared directly.
    const QStringList left =
        QDir(dir.filePath("crash")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(left, pipes) << "the crash file is taken, the pipes stay as they were";
}

struct FormatCase {
    Core::SEHRecord record;
    Core::ModuleInfo module;
    std::string expected;
};

TEST(SEHInformation, FormatsCodeAddressModuleAndOperation) {
    // Each offset is the address less the load base, as in 0xab - 0xa0 = 0xb; an empty path gives
    // "?" and offset 0. Operation 2 has no name and reads "unknown". The last two rows carry
    // information values that must not show up, since their codes are not memory faults.
    const FormatCase cases[] = {
        {{0xC0000005, 0x7f001234, {0, 0x10, 0}}, {"/lib/a.so", 0x7f000000},
         "SE ACCESS_VIOLATION at address 0x7f001234 inside 0x7f001234=/lib/a.so[+0x1234] Invalid operation: read at address 0x10"},
        {{0xC0000005, 0xab, {1, 0, 0}}, {"/b", 0xa0},
         "SE ACCESS_VIOLATION at address 0xab inside 0xab=/b[+0xb] Invalid operation: write at address 0x0"},
        {{0xC0000005, 0x1000, {8, 0x1000, 0}}, {"", 0},
         "SE ACCESS_VIOLATION at address 0x1000 inside 0x1000=?[+0x0] Invalid operation: user-mode data execution "
         "prevention (DEP) violation at address 0x1000"},
        {{0xC0000005, 0x5, {2, 0xdeadbeef, 0}}, {"/c", 0x5},
         "SE ACCESS_VIOLATION at address 0x5 inside 0x5=/c[+0x0] Invalid operation: unknown at address 0xdeadbeef"},
        {{0xC0000006, 0x20, {0, 0x30, 20}}, {"/d", 0x10},
         "SE IN_PAGE_ERROR at address 0x20 inside 0x20=/d[+0x10] Invalid operation: read at address 0x30 Underlying "
         "NTSTATUS code that resulted in the exception 20\n"},
        {{0xE06D7363, 0x40, {1, 2, 3}}, {"/e", 0x40}, "SE UNKNOWN EXCEPTION at address 0x40 inside 0x40=/e[+0x0]"},
        {{0xC00000FD, 0xFF, {1, 2, 3}}, {"/f", 0xF0}, "SE STACK_OVERFLOW at address 0xff inside 0xff=/f[+0xf]"},
    };
    for (const FormatCase& row : cases) {
        EXPECT_EQ(Core::SEHInformation(row.record, row.module), row.expected);
    }
    // These two codes occur in none of the rows above.
    EXPECT_STREQ(Core::SEHCodeName(0x80000001), "GUARD_PAGE");
    EXPECT_STREQ(Core::SEHCodeName(0xC0000096), "PRIV_INSTRUCTION");
}

}  // namespace
