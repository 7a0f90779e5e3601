/*
 * Checks where results end up on a real disk, under which names and modes, and what is left after
 * each way a task can end. A scripted inner converter writes a small file at the path it is given,
 * and the tests emit its signals by hand, so each decides when and with which paths a task ends.
 * The usual course is to submit a task, take the temporary path from it, emit a signal from the
 * inner converter and compare what the wrapper reports with the files in a fresh output folder. A
 * second file system stands in where a race or a stuck file is needed.
 */
#include <Convoria/TempFileWrapper.h>

#include <Diskwell/FSOnIOTypes.h>
#include <Foundation/WorkFolder.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/ScriptedConverter.h>
#include <TestSupport/TempDir.h>
#include <Uniqora/Uniqora.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <functional>

#include <sys/stat.h>

namespace Zarvel::PDF::Converter {
namespace {

using Zarvel::Test::ScriptedConverter;
using Single = QOverload<const QString&, const QString&, AbstractConverter::ResultOptions>;
using List = QOverload<const QString&, const QStringList&, AbstractConverter::ResultOptions>;

// A real file system with two tricks: the first Rename finds its target taken by someone else
// just before, or renames fail as across file systems and a copy's source cannot be removed.
class TrickyFileSystem : public IFileSystem {
public:
    // RaceFirstRename spoils only the first rename; StuckSource makes every rename and every
    // removal fail, which leaves copying as the way to place a file.
    enum Trick { RaceFirstRename, StuckSource };
    explicit TrickyFileSystem(Trick t) : trick(t) {}
    ioPath GetTempDir() override { return real().GetTempDir(); }
    bool Remove(const ioPath& p) override { return trick != StuckSource && real().Remove(p); }
    bool Exists(const ioPath& p) override { return real().Exists(p); }
    bool Copy(const ioPath& a, const ioPath& b) override { return real().Copy(a, b); }
    bool Rename(const ioPath& from, const ioPath& to) override {
        if (trick == StuckSource)
            return false;
        // Only the first target is taken by the stranger, so a second attempt under another name
        // can succeed.
        if (!raced) {
            raced = true;
            // The file is created between the wrapper's choice of the name and the real rename,
            // the moment a check made beforehand cannot cover.
            QFile other(QString::fromStdString(to.utf8string()));
            other.open(QIODevice::WriteOnly);
            other.write("someone else's");
        }
        return real().Rename(from, to);
    }
    // Built from this class's own Copy and Remove, so with StuckSource the copy arrives and the
    // move still reports false.
    bool Move(const ioPath& a, const ioPath& b) override { return Copy(a, b) && Remove(a); }
    bool Mkdir(const ioPath& p) override { return real().Mkdir(p); }
    ioPath GetCanonicalPath(const ioPath& p) const override { return static_cast<const IFileSystem&>(fs).GetCanonicalPath(p); }
    // Public along with the flag below, so a test can confirm that the race really took place.
    const Trick trick;
    bool raced = false;

private:
    IFileSystem& real() { return fs; }
    FSOnIOTypes fs;
};

int ModeOf(const QString& path) {
    struct stat info {};
    // Only the permission bits are kept. A file that cannot be examined gives -1, which equals no
    // real mode, so a missing file fails the comparison.
    return ::stat(path.toUtf8().constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// A wrapper around a scripted converter that both sides share, so a test can emit signals as the
// inner converter and watch what the wrapper makes of them.
struct Fixture {
    explicit Fixture(std::shared_ptr<IFileSystem> fileSystem = std::make_shared<FSOnIOTypes>())
        : inner(std::make_shared<ScriptedConverter>()),
          wrapper(std::make_unique<TempFileWrapper>(std::make_shared<Uniqora>(), inner, std::move(fileSystem))) {
        // The inner converter writes its result where it was told.
        inner->onConvert = [](const AbstractConverter::Task& task) {
            // Runs with the redirected task, so the file lands in the wrapper's working folder and
            // not at the destination the test asked for.
            QFile file(task.destination);
            file.open(QIODevice::WriteOnly);
            file.write("result");
        };
    }
    QString Submit(const QString& source, const QString& destination, bool leaveInTemp = false,
                   const QString& format = "pdf") {
        // The format matters only for results that want to keep their own names, so tests with
        // such results pass "png".
        AbstractConverter::Task task{format, source, destination, {}};
        if (leaveInTemp)
            task.options["leave_in_temp"] = true;
        EXPECT_TRUE(wrapper->ConvertFile(task));
        // The last task the inner converter received carries the temporary path, which the tests
        // need for the signals they emit.
        return inner->tasks.back().destination;
    }
    // A file beside the temporary result, as a converter with several results writes them.
    QString Beside(const QString& temporary, const QString& name) {
        // In the wrapper's working folder, under a name the test picks, so that own names and odd
        // suffixes can be tried.
        const QString path = QFileInfo(temporary).path() + "/" + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("page");
        return path;
    }
    std::shared_ptr<ScriptedConverter> inner;
    std::unique_ptr<TempFileWrapper> wrapper;
};

// Covers a single result under the destination's name, with files already in the folder that must
// be stepped around and left alone.
TEST(TempFileWrapperTest, SingleResultsTakeTheNextFreeNumberedName) {
    struct Case {
        const char* name;
        QStringList present;
        QString destination;
        QString resultName;  // of the inner converter's result; empty: the temporary path
        QString expected;
    };
    // In the first case the highest number present is 3, from a name in another case, so the next
    // is 4 although 2 is free. In the second, "planXrevYa+b(7).pdf" is a different name, so its 7
    // is ignored and 2 is followed by 3. In the last, the result's "png" does not match the wished
    // "jpg" and is appended.
    const std::vector<Case> cases = {
        {"numbers never fill gaps, any case", {"report.pdf", "report(1).pdf", "Report(3).PDF"}, "report.pdf", {},
         "report(4).pdf"},
        {"metacharacters are literal", {"plan (rev) a+b.pdf", "plan (rev) a+b(2).pdf", "planXrevYa+b(7).pdf"},
         "plan (rev) a+b.pdf", {}, "plan (rev) a+b(3).pdf"},
        {"free name", {}, "fresh.pdf", {}, "fresh.pdf"},
        {"another suffix is appended", {}, "a.jpg", "x.png", "a.jpg.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, since leftovers would change the next number.
        Zarvel::Test::TempDir out;
        for (const QString& name : c.present)
            out.writeFile(name, "user's file");
        Fixture f;
        QSignalSpy finished(f.wrapper.get(), Single::of(&AbstractConverter::Finished));
        const QString temporary = f.Submit("/in/source.pdf", out.filePath(c.destination));
        // Without a name of its own the case uses the file the inner converter wrote itself;
        // otherwise a second file takes its place as the result.
        const QString result = c.resultName.isEmpty() ? temporary : f.Beside(temporary, c.resultName);
        emit f.inner->Finished("/in/source.pdf", result, AbstractConverter::DestinationName);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished[0][1].toString(), out.filePath(c.expected));
        EXPECT_TRUE(QFileInfo::exists(out.filePath(c.expected)));
        // The files that were there before must still hold their own text, which shows that none
        // was replaced.
        for (const QString& name : c.present) {
            QFile kept(out.filePath(name));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), "user's file") << name.toStdString();
        }
    }
}

TEST(TempFileWrapperTest, ResultListsKeepOnlyPlainNamesOfTheirOwn) {
    Zarvel::Test::TempDir out;
    Fixture f;
    QSignalSpy finished(f.wrapper.get(), List::of(&AbstractConverter::Finished));

    // Own names: plain names stay; a path with "..", a hidden name or a control character
    // takes the destination's name.
    QString temporary = f.Submit("/in/p.pdf", out.filePath("p.pdf.png"), false, "png");
    // The subfolder has to exist, or the path through "sub/.." would not resolve on disk and the
    // move would fail for the wrong reason.
    QDir(QFileInfo(temporary).path()).mkdir("sub");
    const QString up = f.Beside(temporary, "x.png");
    // The first two names pass and stay. The other three get the destination's name "p.pdf.png":
    // the path with ".." takes it as it is, ".profile" has the suffix "profile" appended to it,
    // and the name with the control character finds it taken and becomes "p.pdf(1).png".
    const QStringList own = {f.Beside(temporary, "p_1.png"), f.Beside(temporary, "p_2.png"),
                             QFileInfo(temporary).path() + "/sub/../x.png", f.Beside(temporary, ".profile"),
                             f.Beside(temporary, "bad\x01name.png")};
    ASSERT_TRUE(QFileInfo::exists(up));
    emit f.inner->Finished("/in/p.pdf", own, AbstractConverter::OwnNames);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][1].toStringList(),
              (QStringList{out.filePath("p_1.png"), out.filePath("p_2.png"), out.filePath("p.pdf.png"),
                           out.filePath("p.pdf.png.profile"), out.filePath("p.pdf(1).png")}));
    // Five results, five files. Hidden ones are counted too, so a stray ".profile" would show.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);

    // Destination names: the second and third results are numbered.
    temporary = f.Submit("/in/q.pdf", out.filePath("q.png"), false, "png");
    // None of the three names is used although all are plain, because the options ask for the
    // destination's name.
    emit f.inner->Finished("/in/q.pdf",
                           QStringList{f.Beside(temporary, "a.png"), f.Beside(temporary, "b.png"),
                                       f.Beside(temporary, "c.png")},
                           AbstractConverter::DestinationName);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished[1][1].toStringList(),
              (QStringList{out.filePath("q.png"), out.filePath("q(1).png"), out.filePath("q(2).png")}));
}

// Results told as they are written reach the destination's folder at once, keep their place
// when the task ends, and go again when it fails or is cancelled.
TEST(TempFileWrapperTest, ResultsWrittenOneByOneArePlacedAtOnceAndTakenBackWithTheTask) {
    Zarvel::Test::TempDir out;
    Fixture f;
    QSignalSpy written(f.wrapper.get(), &AbstractConverter::ResultWritten);
    QSignalSpy finished(f.wrapper.get(), List::of(&AbstractConverter::Finished));
    const QString temporary = f.Submit("/in/p.pdf", out.filePath("p.pdf.png"), false, "png");
    const QString first = f.Beside(temporary, "p_1.png");
    emit f.inner->ResultWritten("/in/p.pdf", first);
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written[0][1].toString(), out.filePath("p_1.png"));
    EXPECT_TRUE(QFileInfo::exists(out.filePath("p_1.png")));
    // The result was moved, not copied, so its temporary path is dead from here on.
    EXPECT_FALSE(QFileInfo::exists(first));
    const QString second = f.Beside(temporary, "p_2.png");
    // The list still names the first result by its old temporary path. It is recognised as placed
    // already and reported where it lies; only the second one is moved now.
    emit f.inner->Finished("/in/p.pdf", QStringList{first, second}, AbstractConverter::OwnNames);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][1].toStringList(), (QStringList{out.filePath("p_1.png"), out.filePath("p_2.png")}));

    // Two ways to end a task without its results. Cancelling takes no source, since it ends all
    // tasks, so that ending ignores the argument.
    const struct {
        const char* name;
        std::function<void(Fixture&, const QString&)> end;
    } endings[] = {
        {"failed", [](Fixture& g, const QString& source) { emit g.inner->Failed(source, AbstractConverter::WriteFailed); }},
        {"cancelled", [](Fixture& g, const QString&) { g.wrapper->CancelConvertation(); }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        // Each ending has its own source and file names, so one round cannot hide or number the
        // files of the other.
        const QString source = QString("/in/%1.pdf").arg(ending.name);
        const QString pages = f.Submit(source, out.filePath(QString("%1.pdf.png").arg(ending.name)), false, "png");
        emit f.inner->ResultWritten(source, f.Beside(pages, QString("%1_1.png").arg(ending.name)));
        // Makes sure the page was there before the task ends; otherwise its absence afterwards
        // would prove nothing.
        ASSERT_TRUE(QFileInfo::exists(out.filePath(QString("%1_1.png").arg(ending.name))));
        ending.end(f, source);
        EXPECT_FALSE(QFileInfo::exists(out.filePath(QString("%1_1.png").arg(ending.name))));
    }
    // The pages of the finished task survive both endings, because its entry was dropped when it
    // finished and a later take-back no longer reaches them.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), (QStringList{"p_1.png", "p_2.png"}));
}

TEST(TempFileWrapperTest, LeaveInTempReportsTheTemporaryPathUntilTheWrapperGoes) {
    Zarvel::Test::TempDir out;
    Fixture f;
    QSignalSpy finished(f.wrapper.get(), Single::of(&AbstractConverter::Finished));
    const QString temporary = f.Submit("/in/a.docx", out.filePath("a.docx.pdf"), true);
    // The temporary path lies directly below the folder the wrapper names, so removing that folder
    // takes the result with it.
    EXPECT_TRUE(temporary.startsWith(f.wrapper->TemporaryFolder() + "/"));
    emit f.inner->Finished("/in/a.docx", temporary, AbstractConverter::DestinationName);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][1].toString(), temporary);
    // Nothing may appear at the destination; a caller that asked for this has to fetch the result
    // itself.
    EXPECT_FALSE(QFileInfo::exists(out.filePath("a.docx.pdf")));
    // Destroying the wrapper removes its working folder and the result in it, so the reported path
    // is good only while the wrapper lives.
    f.wrapper.reset();
    EXPECT_FALSE(QFileInfo::exists(temporary));
}

TEST(TempFileWrapperTest, UnknownOrEndedSourcesAreLoggedAndNotReported) {
    Zarvel::Test::TempDir out;
    Fixture f;
    QSignalSpy single(f.wrapper.get(), Single::of(&AbstractConverter::Finished));
    QSignalSpy list(f.wrapper.get(), List::of(&AbstractConverter::Finished));
    Zarvel::Test::LogCapture log;
    // Neither the source nor the result has to exist, since the lookup by source fails before any
    // file is touched.
    emit f.inner->Finished("/never.pdf", QString("/tmp/x.pdf"), AbstractConverter::DestinationName);
    emit f.inner->Finished("/never.pdf", QStringList{"/tmp/x.png"}, AbstractConverter::OwnNames);
    EXPECT_EQ(log.count(google::GLOG_ERROR, "Cannot find info for file: /tmp/x.pdf; Original file: /never.pdf"), 1);
    // The list version logs the number of results, here 1, instead of their paths.
    EXPECT_EQ(log.count(google::GLOG_ERROR, "Cannot find info for files: 1; Original file: /never.pdf"), 1);
    EXPECT_EQ(single.count() + list.count(), 0);
}

// After a failure, a refusal or a cancel, the next task of that source lands at its own
// destination.
TEST(TempFileWrapperTest, EndedTasksLeaveNoStaleDestination) {
    // A fresh folder and wrapper for each ending, so nothing carries over between rounds.
    for (const char* ending : {"failed", "refused", "cancelled"}) {
        SCOPED_TRACE(ending);
        Zarvel::Test::TempDir out;
        Fixture f;
        QSignalSpy finished(f.wrapper.get(), Single::of(&AbstractConverter::Finished));
        QSignalSpy failed(f.wrapper.get(), &AbstractConverter::Failed);
        const std::string end = ending;
        // Set before the first task, so that it is the one the inner converter turns down.
        if (end == "refused")
            f.inner->accept = false;
        // Handed over directly and not through Submit, which expects every task to be accepted.
        // The second task has the same source and another destination.
        AbstractConverter::Task first{"pdf", "/in/s.pdf", out.filePath("first.pdf"), {}};
        f.wrapper->ConvertFile(first);
        if (end == "failed") {
            emit f.inner->Failed("/in/s.pdf", AbstractConverter::ConversionFailed);
            ASSERT_EQ(failed.count(), 1);
            EXPECT_EQ(failed[0][1].value<AbstractConverter::ErrorType>(), AbstractConverter::ConversionFailed);
        } else if (end == "cancelled") {
            // The inner converter must have been asked to cancel as well, exactly once.
            EXPECT_TRUE(f.wrapper->CancelConvertation());
            EXPECT_EQ(f.inner->cancels, 1);
        }
        f.inner->accept = true;
        const QString temporary = f.Submit("/in/s.pdf", out.filePath("second.pdf"));
        // Only the source path links this signal to a task, so an entry left from the first one
        // would send the result to "first.pdf".
        emit f.inner->Finished("/in/s.pdf", temporary, AbstractConverter::DestinationName);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished[0][1].toString(), out.filePath("second.pdf"));
    }
}

TEST(TempFileWrapperTest, ANameTakenBeforeTheRenameIsNeverOverwritten) {
    Zarvel::Test::TempDir out;
    auto racing = std::make_shared<TrickyFileSystem>(TrickyFileSystem::RaceFirstRename);
    Fixture f(racing);
    QSignalSpy finished(f.wrapper.get(), Single::of(&AbstractConverter::Finished));
    const QString temporary = f.Submit("/in/r.pdf", out.filePath("r.pdf"));
    emit f.inner->Finished("/in/r.pdf", temporary, AbstractConverter::DestinationName);
    // If the rename was never reached, the rest of the test would pass or fail for another reason.
    ASSERT_TRUE(racing->raced);
    ASSERT_EQ(finished.count(), 1);
    // The failed attempt at "r.pdf" leads to the next number and not to a failed task.
    EXPECT_EQ(finished[0][1].toString(), out.filePath("r(1).pdf"));
    QFile other(out.filePath("r.pdf"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    // The stranger's text is intact, so the real rename did not replace the file that appeared
    // just before it.
    EXPECT_EQ(other.readAll(), "someone else's");
}

TEST(TempFileWrapperTest, ACopyThatArrivedIsTheResultEvenWhenItsSourceStays) {
    Zarvel::Test::TempDir out;
    // Renames fail here, so the result can arrive only as a copy, and the removal of the temporary
    // file then fails too.
    Fixture f(std::make_shared<TrickyFileSystem>(TrickyFileSystem::StuckSource));
    QSignalSpy finished(f.wrapper.get(), Single::of(&AbstractConverter::Finished));
    const QString temporary = f.Submit("/in/c.pdf", out.filePath("c.pdf"));
    emit f.inner->Finished("/in/c.pdf", temporary, AbstractConverter::DestinationName);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][1].toString(), out.filePath("c.pdf"));
    // Exactly one file: the copy that arrived is neither deleted nor followed by a second attempt
    // such as "c(1).pdf".
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"c.pdf"});
}

TEST(TempFileWrapperTest, ThePrivateFolderIsOwnerOnlyAndGoesWithoutFollowingLinks) {
    Zarvel::Test::TempDir outside;
    // Lies outside the working folder and is later reachable from inside it through a link.
    const QString precious = outside.writeFile("keep/precious.txt", "keep me");
    auto f = std::make_unique<Fixture>();
    const QString folder = f->wrapper->TemporaryFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("PDFConverter"));
    EXPECT_EQ(QFileInfo(folder).path(), Zarvel::Core::RunWorkFolder()) << "in the runtime folder, not in TMPDIR";
    // Read, write and enter for the owner, nothing for anybody else.
    EXPECT_EQ(ModeOf(folder), 0700);

    // Results that stay are the user's alone; results placed in the user's folder get the
    // usual mode of a new file there.
    const mode_t mask = ::umask(022);
    // One result stays in the working folder and one is placed, so the two rules for modes are
    // seen side by side.
    const QString kept = f->Submit("/in/k.pdf", outside.filePath("k.pdf"), true);
    const QString placedTemp = f->Submit("/in/p.pdf", outside.filePath("p.pdf"));
    QSignalSpy finished(f->wrapper.get(), Single::of(&AbstractConverter::Finished));
    for (const auto& [source, temporary] : {std::pair{"/in/k.pdf", kept}, std::pair{"/in/p.pdf", placedTemp}}) {
        // Sets mode 0604, which is neither of the two expected ones, so a file whose mode was left
        // alone fails the checks below.
        QFile::setPermissions(temporary, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        emit f->inner->Finished(source, temporary, AbstractConverter::DestinationName);
    }
    ::umask(mask);
    // Checked only after the old mask is back: ASSERT leaves the function at once, and the mask
    // belongs to the whole process, so later tests would inherit it.
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(ModeOf(finished[0][1].toString()), 0600);
    EXPECT_EQ(finished[1][1].toString(), outside.filePath("p.pdf"));
    // A new file's usual 0666 without the mask's 022 gives 0644.
    EXPECT_EQ(ModeOf(outside.filePath("p.pdf")), 0644);
    // The link sits inside the folder about to be removed and points to one that must stay.
    ASSERT_TRUE(QFile::link(outside.filePath("keep"), folder + "/link"));
    // Destroys the wrapper and with it the working folder. The link has to go as a link; following
    // it would delete the precious file.
    f.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(precious));
}

}  // namespace
}  // namespace Zarvel::PDF::Converter
