#include <Foundation/WorkFolder.h>

#include <TestSupport/HostileFolders.h>
#include <TestSupport/ScopedEnvironment.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Zarvel::Core;

namespace {

int Mode(const QString& path) {
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QString WorkRoot() { return QFileInfo(RunWorkFolder()).path(); }

// Process start time as the run folders are named; read the same way a start reads it.
QString RunNameOf(pid_t pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return QString("%1-%2").arg(pid).arg(QString::fromLatin1(fields.value(19)));
}

TEST(WorkFolderTest, LivesInThisRunsPrivateFolderUnderTheCacheFolder) {
    const auto folder = MakeWorkFolder("PDFConverter");
    ASSERT_TRUE(folder->IsValid());
    const QFileInfo info(folder->Path());
    EXPECT_TRUE(info.fileName().startsWith("PDFConverter"));
    EXPECT_EQ(info.path(), RunWorkFolder());
    EXPECT_EQ(QFileInfo(RunWorkFolder()).fileName(), RunNameOf(getpid()));
    // On disk, in a folder of this machine's: not in the RAM-backed runtime folder.
    const QString machines = QDir(qEnvironmentVariable("XDG_CACHE_HOME")).filePath("folvane-work");
    EXPECT_EQ(QFileInfo(WorkRoot()).path(), machines);
    for (const QString& path : {folder->Path(), RunWorkFolder(), WorkRoot(), machines})
        EXPECT_EQ(Mode(path), 0700) << path.toStdString();
    EXPECT_FALSE(folder->Path().startsWith(QDir::tempPath()));
    EXPECT_FALSE(folder->Path().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));

    // Files that a library wrote with the umask's mode become the user's alone.
    QDir(folder->Path()).mkdir("pages");
    QFile page(folder->Path() + "/pages/1.png");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    page.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    MakeTreePrivate(folder->Path());
    EXPECT_EQ(Mode(page.fileName()), 0600);
    EXPECT_EQ(Mode(folder->Path() + "/pages"), 0700);

    // The end of the run takes its folder along, with what a conversion left in it.
    const QString run = RunWorkFolder();
    RemoveRunWorkFolder();
    EXPECT_FALSE(QFileInfo::exists(run));
    EXPECT_TRUE(QFileInfo(WorkRoot()).isDir()) << "other runs' folders stay";
}

// A helper program writes into its task folder and may leave anything there when it is killed;
// as a normal user, where a mode changed through a link would show.
TEST(WorkFolderTest, ATemporaryFolderGoesWithWhatAHelperLeftWithoutReachingOutside) {
    const Zarvel::Test::NormalUser user;
    const int failures = user.Run([&] {
        const QString outside = user.Folder() + "/outside";
        int failed = 0;
        for (const Zarvel::Test::Planted what : Zarvel::Test::kEveryPlanting) {
            QString path;
            QStringList before;
            {
                const TemporaryFolder folder(user.Folder() + "/taskXXXXXX");
                path = folder.Path();
                failed += !folder.IsValid() || Mode(path) != 0700;
                failed += !Zarvel::Test::Plant(what, path, "left", outside);
                before = Zarvel::Test::TreeState(outside);
            }
            if (QFileInfo::exists(path)) {
                std::fprintf(stderr, "  the folder stayed with %s\n", Zarvel::Test::NameOf(what));
                ++failed;
            }
            if (Zarvel::Test::TreeState(outside) != before) {
                std::fprintf(stderr, "  something outside changed with %s\n", Zarvel::Test::NameOf(what));
                ++failed;
            }
        }
        return failed;
    });
    EXPECT_EQ(failures, 0);
}

TEST(WorkFolderTest, WithoutUsableRuntimeAndCacheFoldersNothingIsMadeAnywhere) {
    Zarvel::Test::TempDir temp;
    const QString blocker = temp.writeFile("file", "not a folder");
    const auto entries = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList tempBefore = entries(QDir::tempPath());
    const QStringList rootBefore = entries("/");
    {
        // Neither the runtime folder nor the temporary folder Qt falls back to can be made, nor
        // the cache folder.
        Zarvel::Test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", blocker + "/run");
        Zarvel::Test::ScopedEnvironment temporary("TMPDIR", blocker + "/tmp");
        Zarvel::Test::ScopedEnvironment cache("XDG_CACHE_HOME", blocker + "/cache");
        EXPECT_TRUE(PrivateRuntimeFolder().isEmpty());
        EXPECT_TRUE(RunWorkFolder().isEmpty());
        const auto folder = MakeWorkFolder("PDFConverter");
        EXPECT_FALSE(folder->IsValid());
        EXPECT_EQ(RemoveDeadRunsWorkFolders(), 0);
    }
    EXPECT_EQ(entries(QDir::tempPath()), tempBefore);
    EXPECT_EQ(entries("/"), rootBefore);
    // The cache folder is looked up again for every folder: the usable one serves at once.
    EXPECT_TRUE(MakeWorkFolder("PDFConverter")->IsValid());
}

TEST(WorkFolderTest, AStartRemovesTheFoldersOfRunsThatAreGoneOnly) {
    ASSERT_FALSE(RunWorkFolder().isEmpty());
    Zarvel::Test::TempDir outside;
    const QString kept = outside.writeFile("kept/secret.pdf", "%PDF-1.7");
    const QString root = WorkRoot();
    struct Case {
        QString name;
        bool alive;
    };
    const Case cases[] = {
        {RunNameOf(getpid()), true},
        {RunNameOf(getppid()), true},
        {"2147483646-1", false},                          // no such process
        {QString("%1-1").arg(getpid()), false},           // the id now belongs to a later process
        {QString::number(getppid()), false},              // no start time: not a run of ours
        {"leftover", false},
    };
    for (const Case& c : cases) {
        QDir(root).mkpath(c.name + "/PDFConverterAbc123/copy");
        QFile file(root + "/" + c.name + "/PDFConverterAbc123/copy/locked.pdf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A link in a dead run's folder goes; what it points to stays.
    ASSERT_TRUE(QFile::link(QFileInfo(kept).path(), root + "/leftover/outside"));
    ASSERT_TRUE(QFile::link(QFileInfo(kept).path(), root + "/2147483647-5"));

    EXPECT_EQ(RemoveDeadRunsWorkFolders(), 5);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(root + "/" + c.name), c.alive) << c.name.toStdString();
    EXPECT_FALSE(QFileInfo(root + "/2147483647-5").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(kept));
    QDir(root + "/" + RunNameOf(getppid())).removeRecursively();
}

TEST(WorkFolderTest, AKilledRunsDecryptedCopyIsGoneAfterTheNextStart) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The run that holds a password-free copy when it is killed.
        const auto folder = MakeWorkFolder("PDFConverter");
        QFile copy(folder->Path() + "/locked.pdf");
        const bool written = folder->IsValid() && copy.open(QIODevice::WriteOnly) && copy.write("%PDF-1.7") > 0;
        copy.close();
        const char answer = written ? '1' : '0';
        (void)!write(ready[1], &answer, 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    const QString childRun = WorkRoot() + "/" + RunNameOf(child);
    EXPECT_EQ(answer, '1');
    EXPECT_TRUE(QFileInfo::exists(childRun));
    EXPECT_EQ(RemoveDeadRunsWorkFolders(), 0) << "a live run keeps its folders";

    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(RemoveDeadRunsWorkFolders(), 1);
    EXPECT_FALSE(QFileInfo::exists(childRun));
    EXPECT_TRUE(QFileInfo::exists(RunWorkFolder()));
}

// What a dead run left at work (a converter program, or what it started, whose home is a task
// folder of that run) ends before the folder goes; the processes of live runs, and ones whose
// home only looks alike, go on.
TEST(WorkFolderTest, AStartEndsWhatADeadRunLeftRunningBeforeRemovingItsFolder) {
    const QString dead = WorkRoot() + "/2147483646-1";
    ASSERT_TRUE(QDir().mkpath(dead + "/PDFConverterAbc123/taskXyz"));
    const struct {
        QString home;
        bool ends;
    } cases[] = {
        {dead + "/PDFConverterAbc123/taskXyz", true},
        {dead, true},
        {RunWorkFolder() + "/PDFConverterAbc123/taskXyz", false},
        {dead + "-other/task", false},
    };
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const auto& c : cases) {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment environment;
        environment.insert("HOME", c.home);
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        program->setProcessEnvironment(environment);
        program->start("sleep", {"60"});
        ASSERT_TRUE(program->waitForStarted());
        programs.push_back(std::move(program));
    }
    EXPECT_EQ(RemoveDeadRunsWorkFolders(), 1);
    EXPECT_FALSE(QFileInfo::exists(dead));
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(cases[i].home.toStdString());
        EXPECT_EQ(programs[i]->waitForFinished(cases[i].ends ? 5000 : 100), cases[i].ends);
        programs[i]->kill();
        programs[i]->waitForFinished();
    }
}

}  // namespace
