#include "EngineTestSupport.h"

#include "AtomicFile.h"

#include <TestSupport/HostileFolders.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <QTimer>

#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::Test::Fixtures;

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Files in the test folder, to see that no temporary file stays behind.
QStringList Entries(const Zarvel::Test::TempDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST_F(EngineTest, SaveWritesTheChangesToTheDocumentsFile) {
    const std::string path = Numbered(3);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const long long id = OpenOk(path);
    auto controller = registry->GetController(id);
    controller->DeletePages({1});
    controller->RotatePage(0, Rotation90);
    ASSERT_TRUE(controller->Save());
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(Entries(dir), QStringList{"numbered.pdf"});

    const long long again = OpenOk(path);
    EXPECT_EQ(Widths(again), (std::vector<int>{400, 320}));  // page 0 turned: 400 × 300
    EXPECT_EQ(registry->GetView(again)->GetPage(0)->GeneratePageInfo().rotation, Rotation90);
    // The document still works on after its file was replaced.
    EXPECT_EQ(registry->GetView(id)->GetPage(1)->RenderImage(QSize(32, 40)).size(), QSize(32, 40));
    EXPECT_TRUE(registry->GetUndoRedoController(id)->CanUndo());

    EXPECT_FALSE(registry->GetController(registry->Create())->Save());
}

// Whether the process has qpdf's library mapped.
bool QpdfLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libqpdf");
}

// Set in the child process of the packed-save test: the document to open, draw, turn and save.
constexpr char kPackedSaveDocument[] = "FOLVANE_PACKED_SAVE_DOCUMENT";

// Runs only as the child of the test below, in a process of its own that nothing saved in yet.
TEST_F(EngineTest, PackedSaveChild) {
    const char* document = std::getenv(kPackedSaveDocument);
    if (!document)
        GTEST_SKIP() << "runs only as the child of APackedFileIsSavedPackedAndQpdfIsLoadedOnlyToPackIt";
    const long long id = OpenOk(document);
    EXPECT_EQ(registry->GetView(id)->GetPage(0)->RenderImage(QSize(30, 40)).size(), QSize(30, 40));
    EXPECT_FALSE(QpdfLoaded());
    registry->GetController(id)->RotatePage(0, Rotation90);
    ASSERT_TRUE(registry->GetController(id)->Save());
    EXPECT_TRUE(QpdfLoaded());
}

// A file whose producer packed its objects into object streams is saved packed again; qpdf,
// which packs it, is loaded by that save, not with the engine or by opening and drawing.
TEST_F(EngineTest, APackedFileIsSavedPackedAndQpdfIsLoadedOnlyToPackIt) {
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    ASSERT_FALSE(qpdf.isEmpty()) << "qpdf is not installed (tools/packages.txt lists it)";
    const std::string path = Path("packed.pdf");
    QProcess pack;
    pack.start(qpdf, {"--object-streams=generate", QString::fromStdString(Numbered(3)), QString::fromStdString(path)});
    ASSERT_TRUE(pack.waitForFinished(60000));
    ASSERT_EQ(pack.exitCode(), 0);
    ASSERT_NE(ReadBytes(path).find("/ObjStm"), std::string::npos);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kPackedSaveDocument, QString::fromStdString(path));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EngineTest.PackedSaveChild"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    EXPECT_NE(ReadBytes(path).find("/ObjStm"), std::string::npos);
    EXPECT_EQ(registry->GetView(OpenOk(path))->GetPage(0)->GeneratePageInfo().rotation, Rotation90);
}

TEST_F(EngineTest, FailedWriteLeavesTheTargetAsItWas) {
    const std::string path = Numbered(3);
    const std::string original = ReadBytes(path);
    const long long id = OpenOk(path);
    auto controller = registry->GetController(id);
    controller->DeletePages({0});
    for (long long after : {0LL, 100LL, static_cast<long long>(original.size() / 2)}) {
        SCOPED_TRACE(after);
        Core::Testing::FailWritesAfter(after);
        EXPECT_FALSE(controller->Save());
        EXPECT_FALSE(controller->SaveAs(Path("new.pdf")));
        Core::Testing::FailWritesAfter(-1);
        EXPECT_EQ(ReadBytes(path), original);
        EXPECT_EQ(Entries(dir), QStringList{"numbered.pdf"});
        EXPECT_EQ(registry->GetView(id)->GetFilePath(), ioPath(path));
        EXPECT_EQ(registry->GetView(id)->GetPageCount(), 2);
    }
    EXPECT_FALSE(controller->SaveAs(Path("missing-folder/new.pdf")));
    EXPECT_FALSE(controller->SaveAs(dir.path().toStdString()));  // a folder is no target
    EXPECT_TRUE(controller->Save());
}

// A background save writes on a thread of its own: the GUI thread runs its event loop meanwhile
// (a timer of its loop lets the write go on), the document refuses edits, undo and a second
// save until the answer, and the answer comes on the GUI thread. A failed one says why and
// leaves the file as it was.
TEST_F(EngineTest, ABackgroundSaveWritesOffTheGuiThreadAndTakesNoEditMeanwhile) {
    const std::string path = Numbered(3);
    const long long id = OpenOk(path);
    auto controller = registry->GetController(id);
    auto undo = registry->GetUndoRedoController(id);
    controller->DeletePages({0});

    const std::thread::id gui = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable wake;
    bool letGo = false, onGuiThread = false;
    Core::Testing::OnWriteProgress([&](long long) {
        std::unique_lock<std::mutex> lock(mutex);
        onGuiThread = onGuiThread || std::this_thread::get_id() == gui;
        // Written on the GUI thread, the write would wait here for a loop that cannot run.
        wake.wait_for(lock, std::chrono::seconds(30), [&] { return letGo; });
    });
    struct Answer {
        int count = 0;
        bool saved = false;
        std::string problem;
        bool onGuiThread = false;
    } answer;
    const auto record = [&](bool saved, const std::string& problem) {
        ++answer.count;
        answer.saved = saved;
        answer.problem = problem;
        answer.onGuiThread = std::this_thread::get_id() == gui;
    };
    ASSERT_TRUE(controller->SaveInBackground({}, record));
    bool loopRan = false;
    QTimer::singleShot(0, [&] {
        loopRan = true;
        // The document is being written: edits and saves are refused, not waited for.
        controller->RotatePage(0, Rotation90);
        undo->Undo();
        EXPECT_FALSE(controller->SaveInBackground(ioPath(Path("other.pdf")), record));
        EXPECT_FALSE(controller->Save());
        std::lock_guard<std::mutex> lock(mutex);
        letGo = true;
        wake.notify_all();
    });
    EXPECT_TRUE(WaitFor([&] { return answer.count > 0; }, 60000));
    Core::Testing::OnWriteProgress(nullptr);
    EXPECT_TRUE(loopRan);
    EXPECT_FALSE(onGuiThread) << "the file was written on the GUI thread";
    EXPECT_EQ(answer.count, 1);
    EXPECT_TRUE(answer.saved) << answer.problem;
    EXPECT_TRUE(answer.onGuiThread);
    EXPECT_EQ(registry->GetView(id)->GetPage(0)->GeneratePageInfo().rotation, Rotation0) << "an edit went in";
    EXPECT_TRUE(undo->CanUndo()) << "the deletion was undone during the save";
    EXPECT_EQ(Widths(OpenOk(path)), (std::vector<int>{310, 320}));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("other.pdf"))));

    // After the answer the document takes edits again; a failed write says why.
    controller->RotatePage(0, Rotation90);
    const std::string saved = ReadBytes(path);
    Core::Testing::FailWritesAfter(100);
    answer = {};
    ASSERT_TRUE(controller->SaveInBackground({}, record));
    EXPECT_TRUE(WaitFor([&] { return answer.count > 0; }, 60000));
    Core::Testing::FailWritesAfter(-1);
    EXPECT_FALSE(answer.saved);
    EXPECT_EQ(answer.problem, std::strerror(ENOSPC));
    EXPECT_EQ(ReadBytes(path), saved);
    EXPECT_EQ(Entries(dir), QStringList{"numbered.pdf"});
    // Save As retargets the document once its answer came.
    answer = {};
    ASSERT_TRUE(controller->SaveInBackground(ioPath(Path("renamed.pdf")), record));
    EXPECT_TRUE(WaitFor([&] { return answer.count > 0; }, 60000));
    EXPECT_TRUE(answer.saved) << answer.problem;
    EXPECT_EQ(registry->GetView(id)->GetFilePath(), ioPath(Path("renamed.pdf")));
    // A copy is written the same way and leaves the document where it is.
    answer = {};
    ASSERT_TRUE(controller->SaveCopyInBackground(ioPath(Path("copy.pdf")), record));
    EXPECT_TRUE(WaitFor([&] { return answer.count > 0; }, 60000));
    EXPECT_TRUE(answer.saved) << answer.problem;
    EXPECT_EQ(registry->GetView(id)->GetFilePath(), ioPath(Path("renamed.pdf")));
    EXPECT_EQ(Widths(OpenOk(Path("copy.pdf"))), Widths(OpenOk(Path("renamed.pdf"))));
}

// A document closed while it is written waits for the write: the file is whole, and the
// answer, if it comes, finds no document.
TEST_F(EngineTest, ADocumentClosedDuringABackgroundSaveLeavesAWholeFile) {
    const std::string path = Numbered(3);
    const long long id = OpenOk(path);
    auto controller = registry->GetController(id);
    controller->DeletePages({2});
    ASSERT_TRUE(controller->SaveInBackground({}, [](bool, const std::string&) {}));
    registry->Close(id);
    Settle();
    EXPECT_EQ(Widths(OpenOk(path)), (std::vector<int>{300, 310}));
    EXPECT_EQ(Entries(dir), QStringList{"numbered.pdf"});
}

// A file its user may not write (mode 0444, in a folder the user may write) is not replaced: a
// rename would go over it whatever its mode says. Root may write anything, so a normal user
// writes here.
TEST_F(EngineTest, AFileItsUserMayNotWriteIsNotReplaced) {
    const Zarvel::Test::NormalUser user;
    const std::string path = user.Folder().toStdString() + "/read-only.pdf";
    ASSERT_TRUE(Zarvel::Test::Fixtures::WriteNumberedPdf(path, 2));
    const std::string original = ReadBytes(path);
    user.Own(user.Folder());
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const int code = user.Run([&path] {
        const bool written = Core::WriteFileAtomically(ioPath(path), Core::FileMode::KeepOrUmask,
                                                       [](const Core::ByteSink& sink) { return sink("%PDF-1.7\n", 9); });
        return written ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << "the read-only file was replaced";
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(ModeOf(path), 0444u);
    EXPECT_EQ(QDir(user.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"read-only.pdf"});
}

TEST_F(EngineTest, SaveAsRetargetsAndSaveCopyDoesNot) {
    const std::string path = Numbered(2);
    const std::string original = ReadBytes(path);
    const long long id = OpenOk(path);
    auto controller = registry->GetController(id);
    auto view = registry->GetView(id);
    controller->InsertBlankPage(0, QSizeF(500, 500));

    const std::string copy = Path("copy.pdf");
    ASSERT_TRUE(controller->SaveCopy(copy));
    EXPECT_EQ(view->GetFilePath(), ioPath(path));
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(registry->GetView(OpenOk(copy))->GetPageCount(), 3);

    const std::string moved = Path("moved.pdf");
    ASSERT_TRUE(controller->SaveAs(moved));
    EXPECT_EQ(view->GetFilePath(), ioPath(moved));
    controller->DeletePages({0});
    ASSERT_TRUE(controller->Save());
    EXPECT_EQ(registry->GetView(OpenOk(moved))->GetPageCount(), 2);
    EXPECT_EQ(ReadBytes(path), original);

    // A new file gets the process's umask; a decrypted copy is always private.
    const mode_t mask = umask(022);
    ASSERT_TRUE(controller->SaveCopy(Path("fresh.pdf")));
    ASSERT_TRUE(controller->SaveDecryptedCopy(Path("plain.pdf")));
    umask(mask);
    EXPECT_EQ(ModeOf(Path("fresh.pdf")), 0644u);
    EXPECT_EQ(ModeOf(Path("plain.pdf")), 0600u);
}

TEST_F(EngineTest, EncryptionSurvivesSavingExceptTheDecryptedCopy) {
    const std::string path = Path("locked.pdf");
    ASSERT_TRUE(WriteEncryptedPdf(path, 3, "user", "owner", Print | Copy));
    const long long id = OpenOk(path, "user");
    auto controller = registry->GetController(id);
    controller->DeletePages({2});
    ASSERT_TRUE(controller->Save());
    const std::string other = Path("other.pdf");
    ASSERT_TRUE(controller->SaveAs(other));
    const std::string pages = Path("pages.pdf");
    ASSERT_TRUE(controller->SavePages({1}, pages));
    for (const std::string& file : {path, other, pages}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(registry->Open(file), std::make_pair(-1LL, true));
        auto view = registry->GetView(OpenOk(file, "user"));
        EXPECT_TRUE(view->IsEditContentProtected());
        EXPECT_FALSE(view->IsCopyTextAndGraphicsProtected());
        EXPECT_FALSE(registry->GetView(OpenOk(file, "owner"))->IsEditContentProtected());
    }

    const std::string decrypted = Path("decrypted.pdf");
    ASSERT_TRUE(controller->SaveDecryptedCopy(decrypted));
    EXPECT_EQ(ModeOf(decrypted), 0600u);
    auto view = registry->GetView(OpenOk(decrypted));
    EXPECT_EQ(view->GetPageCount(), 2);
    EXPECT_FALSE(view->IsEditContentProtected());
    EXPECT_EQ(registry->GetView(id)->GetFilePath(), ioPath(other));
}

TEST_F(EngineTest, SymbolicLinkTargetKeepsItsLink) {
    const std::string real = Numbered(2, "real.pdf");
    const std::string link = Path("link.pdf");
    ASSERT_TRUE(QFile::link(QString::fromStdString(real), QString::fromStdString(link)));
    const long long id = OpenOk(link);
    auto controller = registry->GetController(id);
    controller->DeletePages({0});
    ASSERT_TRUE(controller->Save());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
    EXPECT_EQ(registry->GetView(OpenOk(real))->GetPageCount(), 1);

    const std::string other = Numbered(3, "other.pdf");
    ASSERT_TRUE(controller->SaveCopy(link));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
    EXPECT_EQ(registry->GetView(OpenOk(real))->GetPageCount(), 1);
    EXPECT_EQ(registry->GetView(OpenOk(other))->GetPageCount(), 3);

    // A decrypted copy never writes through a link: the link itself is replaced.
    const std::string decryptedLink = Path("decrypted-link.pdf");
    ASSERT_TRUE(QFile::link(QString::fromStdString(other), QString::fromStdString(decryptedLink)));
    ASSERT_TRUE(controller->SaveDecryptedCopy(decryptedLink));
    EXPECT_FALSE(QFileInfo(QString::fromStdString(decryptedLink)).isSymLink());
    EXPECT_EQ(ModeOf(decryptedLink), 0600u);
    EXPECT_EQ(registry->GetView(OpenOk(other))->GetPageCount(), 3);
}

// Set in the child process of the killed-save test: the document to save, and whether the file
// system is to act as one without unnamed temporary files.
constexpr char kKilledSaveDocument[] = "FOLVANE_KILLED_SAVE_DOCUMENT";
constexpr char kKilledSaveNamed[] = "FOLVANE_KILLED_SAVE_NAMED";

// Runs only as the child of the test below: starts a save and dies with SIGKILL halfway.
TEST_F(EngineTest, KilledSaveChild) {
    const char* document = std::getenv(kKilledSaveDocument);
    if (!document)
        GTEST_SKIP() << "runs only as the child of SaveKilledHalfwayLeavesNoFileBehind";
    Core::Testing::RefuseUnnamedFiles(std::getenv(kKilledSaveNamed) != nullptr);
    const long long id = OpenOk(document);
    registry->GetController(id)->DeletePages({0});
    Core::Testing::OnWriteProgress([](long long written) {
        if (written > 0)
            raise(SIGKILL);
    });
    registry->GetController(id)->Save();
    ADD_FAILURE() << "the save was not killed";
}

TEST_F(EngineTest, SaveKilledHalfwayLeavesNoFileBehind) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        const std::string path = Numbered(30);
        const std::string original = ReadBytes(path);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kKilledSaveDocument, QString::fromStdString(path));
        if (named)
            environment.insert(kKilledSaveNamed, "1");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EngineTest.KilledSaveChild"});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
        EXPECT_EQ(ReadBytes(path), original);

        if (named) {
            // The dead writer's file stays until the next save into the folder.
            const QStringList left = Entries(dir);
            ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
            EXPECT_TRUE(left.first().startsWith(".numbered.pdf.save-")) << left.first().toStdString();

            // A live writer's file is spared: this process holds its lock.
            const std::string live = Path(".other.pdf.save-Ab12Cd");
            const int liveFd = open(live.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
            ASSERT_GE(liveFd, 0);
            ASSERT_EQ(flock(liveFd, LOCK_EX), 0);
            Core::Testing::RefuseUnnamedFiles(true);
            const long long id = OpenOk(path);
            EXPECT_TRUE(registry->GetController(id)->SaveCopy(Path("copy.pdf")));
            Core::Testing::RefuseUnnamedFiles(false);
            registry->Close(id);
            EXPECT_EQ(Entries(dir), (QStringList{".other.pdf.save-Ab12Cd", "copy.pdf", "numbered.pdf"}));
            close(liveFd);
            QFile::remove(QString::fromStdString(live));
            QFile::remove(QString::fromStdString(Path("copy.pdf")));
        }
        EXPECT_EQ(Entries(dir), QStringList{"numbered.pdf"});
    }
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
