/*
 * Tests the Foundation's wrappers around the operating system: a mutex kept in a lock file, shared
 * libraries loaded at run time, reports read from system files, and objects that count their
 * holders. The mutex tests let two objects with the same name compete within one process. The
 * report tests pass files of their own, so the results do not depend on the machine.
 */
#include <Foundation/DyLib.h>
#include <Foundation/NamedMutex.h>
#include <Foundation/Os.h>
#include <Foundation/RefCounted.h>
#include <TestSupport/TempDir.h>

#include <boost/intrusive_ptr.hpp>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cmath>
#include <memory>

using namespace Zarvel::Core;

namespace {

TEST(NamedMutexTest, OneHolderAtATimeAndReleasedByTheDestructor) {
    auto first = std::make_unique<NamedMutex>("{A3B0C1D2-0000-4000-8000-000000000001}");
    NamedMutex second("{A3B0C1D2-0000-4000-8000-000000000001}");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(first->GetFilePath())))
        << "a guard that is never taken leaves no file";
    EXPECT_TRUE(first->TryLock());
    EXPECT_TRUE(first->TryLock()) << "the holder keeps holding";
    EXPECT_FALSE(second.TryLock());
    // Destroying the holder is the release; the other object can then take the mutex without being
    // told.
    first.reset();
    EXPECT_TRUE(second.TryLock());
}

TEST(NamedMutexTest, LivesInTheRuntimeFolderUnderASafeName) {
    // Characters that could lead out of the folder or hide the file are replaced one by one:
    // "{../" becomes four underscores, x stays, "}/" becomes two, and y stays.
    NamedMutex mutex("{../x}/y");
    const QFileInfo file(QString::fromStdString(mutex.GetFilePath()));
    EXPECT_EQ(file.absolutePath(), QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).absolutePath());
    EXPECT_EQ(file.fileName(), "____x__y.lock");
}

TEST(NamedMutexTest, TakesOverTheLockOfADeadHolder) {
    NamedMutex mutex("{A3B0C1D2-0000-4000-8000-000000000002}");
    // Writes the lock file by hand, as a crashed process would leave it: process id, a name and
    // this machine's host name, each on its own line. A process id means something only on its own
    // host.
    QFile stale(QString::fromStdString(mutex.GetFilePath()));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // A process id above the kernel's limit never runs.
    stale.write("99999999\nholder\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // Closing writes out Qt's buffer, so TryLock finds the complete file.
    stale.close();
    EXPECT_TRUE(mutex.TryLock());
}

TEST(NamedMutexTest, IsHeldOnlyWhileALiveHolderHasIt) {
    auto holder = std::make_unique<NamedMutex>("{A3B0C1D2-0000-4000-8000-000000000003}");
    // Never takes the mutex itself, so it shows that asking works from outside and, being const,
    // does not acquire anything.
    const NamedMutex looker("{A3B0C1D2-0000-4000-8000-000000000003}");
    EXPECT_FALSE(looker.IsHeld());
    ASSERT_TRUE(holder->TryLock());
    EXPECT_TRUE(holder->IsHeld());
    EXPECT_TRUE(looker.IsHeld());
    holder.reset();
    EXPECT_FALSE(looker.IsHeld());
}

TEST(DyLibTest, LoadsSystemLibrariesByNameOnly) {
    DyLib library;
    // Without an open library the lookup gives nullptr, just as it does for an unknown name.
    EXPECT_EQ(library.GetProc("cos"), nullptr);
    ASSERT_TRUE(library.OpenSystem("libm.so.6"));
    using Cos = double (*)(double);
    auto cosine = reinterpret_cast<Cos>(library.GetProc("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(library.GetProc("no_such_function_here"), nullptr);

    // Refuses an empty name, names with a folder in them and a Windows library. libm is still open
    // on the first pass, so a refusal must also close what was loaded before.
    for (const char* refused : {"", "./libm.so.6", "/usr/lib/libm.so.6", "Shcore.dll"}) {
        EXPECT_FALSE(library.OpenSystem(refused)) << refused;
        EXPECT_FALSE(library.IsOpen()) << refused;
    }
    EXPECT_FALSE(library.Open("/no/such/library.so"));
}

TEST(DyLibTest, ALibraryLoadedWithItsFunctionsIsAllOrNothing) {
    using Fn = double (*)(double);
    Fn cosine = nullptr;
    Fn sine = nullptr;
    DyLib library;
    // After the label, the arguments come in pairs: where to store a function, then the name to
    // look up.
    ASSERT_TRUE(library.OpenSystemWith("libm.so.6", "test", &cosine, "cos", &sine, "sin"));
    ASSERT_NE(sine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

    // A missing function after found ones leaves none of them pointing into a closed library.
    Fn missing = nullptr;
    EXPECT_FALSE(library.OpenSystemWith("libm.so.6", "test", &cosine, "cos", &missing, "no_such_function_here", &sine, "sin"));
    // cosine and sine still held addresses from the first call, so nullptr here proves that they
    // were cleared and not merely left alone.
    EXPECT_EQ(cosine, nullptr);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(sine, nullptr);
    EXPECT_FALSE(library.IsOpen());

    EXPECT_FALSE(library.OpenSystemWith("libno-such-library.so.1", "test", &cosine, "cos"));
    EXPECT_FALSE(library.IsOpen());
}

TEST(OsTest, ProcessExecutable) {
    EXPECT_EQ(QString::fromStdString(Os::GetProcessExecutable(QCoreApplication::applicationPid())),
              QFileInfo("/proc/self/exe").canonicalFilePath());
    // Process id 0 and an id that cannot exist both give an empty text instead of an error.
    EXPECT_EQ(Os::GetProcessExecutable(0), "");
    EXPECT_EQ(Os::GetProcessExecutable(99999999), "");
}

TEST(OsTest, SystemReportsAreReadFromTheirFiles) {
    Zarvel::Test::TempDir dir;
    const std::string meminfo = dir.writeFile("meminfo",
        "MemTotal:       16314672 kB\nMemFree:  1 kB\nSwapTotal:       2097148 kB\n").toStdString();
    // The file counts in kB of 1024 bytes, so 16314672 becomes 16706224128 bytes.
    EXPECT_EQ(Os::GetMemInfoBytes("MemTotal", meminfo), 16314672ull * 1024);
    EXPECT_EQ(Os::GetMemInfoBytes("SwapTotal", meminfo), 2097148ull * 1024);
    // An absent entry and an absent file both give 0.
    EXPECT_EQ(Os::GetMemInfoBytes("SwapFree", meminfo), 0u);
    EXPECT_EQ(Os::GetMemInfoBytes("MemTotal", dir.filePathUtf8("missing")), 0u);

    const std::string osRelease = dir.writeFile("os-release",
        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVARIANT_ID=workstation\n"
        "ID='debian'\n").toStdString();
    // PRETTY_NAME comes first and also ends in NAME, so the whole key must match. The same holds
    // for VARIANT_ID and ID. Surrounding quotes are removed, double or single.
    EXPECT_EQ(Os::GetOsReleaseValue("NAME", osRelease), "Debian GNU/Linux");
    EXPECT_EQ(Os::GetOsReleaseValue("VARIANT_ID", osRelease), "workstation");
    EXPECT_EQ(Os::GetOsReleaseValue("ID", osRelease), "debian");
    EXPECT_EQ(Os::GetOsReleaseValue("VERSION", osRelease), "");

    const std::string cpuinfo = dir.writeFile("cpuinfo",
        "processor\t: 0\nmodel name\t: Example CPU @ 3.00GHz\n\nprocessor\t: 1\nmodel name\t: Other\n").toStdString();
    // With several processors listed, the first model name is taken.
    EXPECT_EQ(Os::GetProcessorModelName(cpuinfo), "Example CPU @ 3.00GHz");
    EXPECT_EQ(Os::GetProcessorModelName(meminfo), "");
    EXPECT_GT(Os::GetMemInfoBytes("MemTotal"), 0u) << "this machine's own report";
}

// Reports its own deletion through a flag owned by the test, which must outlive the object.
class Counted : public RefCounted {
public:
    explicit Counted(bool* deleted) : deleted_(deleted) {}
    ~Counted() override { *deleted_ = true; }

private:
    bool* deleted_;
};

TEST(RefCountedTest, TheLastHolderDeletes) {
    bool deleted = false;
    boost::intrusive_ptr<Counted> first(new Counted(&deleted));
    // Points to the same object through its base class. The count lives in the object, so both
    // pointers share it, and the last one deletes through the virtual destructor.
    boost::intrusive_ptr<RefCounted> second = first;
    first.reset();
    EXPECT_FALSE(deleted);
    second.reset();
    EXPECT_TRUE(deleted);
}

}  // namespace
