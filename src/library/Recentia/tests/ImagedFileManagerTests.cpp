/*
 * Tests a most-recently-used list of documents whose entries live in a settings value and whose
 * previews are PNG files in a folder. The fixture supplies sandboxed settings, a temporary
 * document folder and a counting hash. Tests build a manager over these, change its list, and
 * check the outcome through the manager, the raw stored bytes or a second manager loading the same
 * settings. A preview is drawn on request of Add, encoded and written on the global thread pool,
 * then announced by a posted event, so tests settle the pool first and the events second before
 * looking at it.
 */
#include <Recentia/ImagedFileManager.h>

#include <Diskwell/FSOnIOTypes.h>
#include <Docfila/IHashCalculator.h>
#include <Settings/ByteArrayConverter.h>
#include <Settings/SettingsManager.h>

#include <TestSupport/HostileFolders.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/SettingsSandbox.h>
#include <TestSupport/TempDir.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <future>
#include <stdexcept>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::PDF {
namespace {

using ::Zarvel::Test::LogCapture;
using ::Zarvel::Test::SettingsSandbox;
using ::Zarvel::Test::TempDir;
using Entries = std::vector<std::pair<QString, QString>>;  // (document, preview)

// Goes before a method name to match the manager's log lines, as in kPrefix followed by "Add:
// Cannot save preview for: ". One operand of the + must be a std::string, since two character
// arrays cannot be added. The rename tests also search for the bare prefix to prove that the
// manager logged no error. The message about a vanished document is matched without it.
constexpr char kPrefix[] = "Zarvel::PDF::ImagedFileManager::";

// Answers from the file name alone and never opens the file, so an expected hash can be written
// down beforehand: a record renamed to Report.pdf must carry "hash:Report.pdf".
class FakeHash : public IHashCalculator {
public:
    std::string GetHash(const ioPath& path) override {
        ++calls;
        return "hash:" + path.filename().utf8string();
    }
    // Atomic, so the count stays exact even when a hash is asked for on a worker thread.
    std::atomic<int> calls{0};
};

// Writes the count first, then a document and preview string per entry. The count is a separate
// argument and is not checked against the entries, so a test can build a stream that lies, such as
// a count of 0x7fffffff followed by one entry. The stream version is pinned because the encoding
// of strings must match what the manager reads, whichever Qt the tests are built with.
QByteArray encode(qint32 count, const Entries& entries) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_12);
    stream << count;
    for (const auto& [document, preview] : entries) {
        stream << document << preview;
    }
    return bytes;
}

// Must name the very folder the manager writes to: tests list its files, plant things in it and
// compare full preview paths against it.
QString previewFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/RecentFiles";
}

// Every signal of one manager, counted.
struct Spies {
    // The spies hear only what is emitted after they are built, so tests create them once the
    // setup has been done. Some signals have overloads, and qOverload picks the one to be counted.
    explicit Spies(AbstractFileManager* m)
        : added(m, qOverload<>(&AbstractFileManager::FileAdded)),
          removed(m, qOverload<>(&AbstractFileManager::FileRemoved)),
          cleared(m, &AbstractFileManager::Cleared),
          renamed(m, &AbstractFileManager::FilesRenamed),
          updated(m, qOverload<int>(&AbstractFileManager::FileUpdated)) {}
    // The order is added, removed, cleared, renamed, updated, so {1, 0, 0, 0, 0} says that
    // FileAdded fired once and nothing else did. Comparing the whole vector also catches signals
    // that should not have come.
    std::vector<int> counts() const {
        return {int(added.count()), int(removed.count()), int(cleared.count()),
                int(renamed.count()), int(updated.count())};
    }
    QSignalSpy added, removed, cleared, renamed, updated;
};

// Managers are local to the tests and so die before the fixture does. That order matters, because
// the drawing callback set below captures the fixture and changes its counter.
class RecentFiles : public testing::Test {
protected:
    std::unique_ptr<ImagedFileManager> makeManager(std::uint64_t limit = 50) {
        return makeManager(settings_.application(), limit);
    }

    // Each preview drawn is a new shade, so a replaced PNG can be told from the old one.
    std::unique_ptr<ImagedFileManager> makeManager(
        const std::shared_ptr<App::ISettingsManager>& settings, std::uint64_t limit = 50) {
        // The hash calculator is shared by the managers of one test, so its call count runs on
        // from one manager to the next, while the file system object is new for each.
        auto manager = std::make_unique<ImagedFileManager>(settings, hash_, std::make_shared<FSOnIOTypes>(), limit);
        // The callback can be set only after the constructor has loaded the stored list, so
        // loading never draws through it. It counts in the fixture: the first picture of a test
        // has red 1, the second red 2, even if another manager asks for it.
        manager->SetImageGetCallback([this](const QString&) {
            QImage image(4, 4, QImage::Format_RGB32);
            // A colour component ends at 255, so shades tell pictures apart for the first 255
            // drawings of a test. PNG keeps pixel values exactly, which is why tests can compare
            // the red value read back from the file.
            image.fill(QColor(++renders_, 0, 0));
            return image;
        });
        return manager;
    }

    // A second manager over the same settings file, as the next run would see it.
    std::vector<QString> storedList() {
        // A separate settings object is opened on the same path, so a change has to have reached
        // the file to be seen here.
        const auto again = std::make_shared<App::ApplicationSettingsManager>(
            settings_.application()->GetFilePath());
        // This loads the list as a start of the program would, with the side effects of that:
        // vanished files are left out, a list over 50 entries is capped, and an empty list clears
        // the preview folder shared with the manager under test. Use storedEntries to see the
        // stored value untouched.
        return documentPaths(*makeManager(again));
    }

    // Row 0 is the document added last, so the result runs from newest to oldest.
    static std::vector<QString> documentPaths(AbstractFileManager& manager) {
        std::vector<QString> paths;
        for (int i = 0; i < manager.FilesCount(); ++i) {
            paths.push_back(manager.GetDocumentPath(i));
        }
        return paths;
    }

    // The file must exist before its path is resolved, as canonicalFilePath gives an empty string
    // for a missing file. Resolving matters where the temporary folder is reached through a
    // symbolic link: the manager's paths are compared with this one as plain text. Calling it for
    // a name already in use writes that file again.
    QString document(const QString& name, const QByteArray& content = "%PDF-1.4") {
        return QFileInfo(docs_.writeFile(name, content)).canonicalFilePath();
    }

    // Each call makes a new object, so a Remove or Add that finds the listed entry does so by the
    // file and not by the pointer. The hash is given as "md5", which lets a test tell a hash that
    // was kept from one that FakeHash computed.
    static std::shared_ptr<FileInfo> record(const QString& path) {
        return std::make_shared<FileInfo>(ioPath(path.toStdString()), "md5");
    }

    // Previews are encoded on the worker pool and written once it is done: lets every
    // encoding started so far finish and be delivered.
    static void settlePreviews() {
        // The order matters: a worker posts its result when it finishes, so sending the events
        // first would miss whatever is still being encoded. Never call this while a PoolHold
        // exists, since waitForDone would then wait for tasks that cannot end.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }

    // Keeps every thread of the worker pool busy while it exists: what is queued waits.
    class PoolHold {
    public:
        // One blocking task is started per pool thread, so with an idle pool no thread is left for
        // work queued later. Each task owns a copy of the shared future, which keeps the shared
        // state alive for it after the promise has been destroyed.
        PoolHold() {
            const std::shared_future<void> released = release_.get_future().share();
            for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i)
                QThreadPool::globalInstance()->start([released] { released.wait(); });
        }
        // Releases the tasks but does not wait for them, so follow it with settlePreviews before
        // checking what the queued work did.
        ~PoolHold() { release_.set_value(); }

    private:
        std::promise<void> release_;
    };

    // Gives an empty string when the row has no preview to show, because a missing key yields an
    // empty URL. "Small" can speak for the other sizes, as IndexOperations shows "Large" leading
    // to the same file.
    static QString previewOf(AbstractFileManager& manager, int index) {
        return manager.GetPreviewsSet(index).value("Small").toUrl().toLocalFile();
    }

    // Puts raw bytes where the manager keeps its list. Call it before building the manager, which
    // reads the value in its constructor.
    void store(const QByteArray& bytes) {
        settings_.application()->SetByteArray(
            "recentFiles", App::ByteArrayConverter<QByteArray>::ToVector(bytes));
    }

    // Decodes the stored value without a manager, so nothing is filtered, capped or merged on the
    // way. The two checks at the end demand that the count matches the data exactly: too few
    // entries break the stream status, and left-over bytes fail atEnd. With nothing stored,
    // reading the count already fails the status check.
    Entries storedEntries(qint32* count) {
        const QByteArray bytes = App::ByteArrayConverter<QByteArray>::FromVector(
            settings_.application()->GetByteArray("recentFiles", {}));
        QDataStream stream(bytes);
        stream.setVersion(QDataStream::Qt_5_12);
        stream >> *count;
        Entries entries;
        for (qint32 i = 0; i < *count; ++i) {
            QString document, preview;
            stream >> document >> preview;
            entries.emplace_back(document, preview);
        }
        EXPECT_EQ(stream.status(), QDataStream::Ok);
        EXPECT_TRUE(stream.atEnd());
        return entries;
    }

    SettingsSandbox settings_;
    TempDir docs_;
    // Number of pictures drawn so far by the default callback, and so the red value of the latest
    // one.
    int renders_ = 0;
    std::shared_ptr<FakeHash> hash_ = std::make_shared<FakeHash>();
};

TEST_F(RecentFiles, AddingAgainMovesToTheFrontAndReplacesThePreview) {
    auto manager = makeManager();
    const QString a = document("a.pdf"), b = document("b.pdf");
    manager->Add(record(a));
    manager->Add(record(b));
    settlePreviews();
    // Document a sits in row 1 because b was added after it. Its preview was the first one drawn,
    // hence the red value 1.
    const QString preview = previewOf(*manager, 1);
    ASSERT_EQ(QImage(preview).pixelColor(0, 0).red(), 1);

    Spies spies(manager.get());
    // While the new preview is drawn, the start page can still show the old one.
    int shownMeanwhile = -1;
    // Runs inside Add, before that call returns, and reads the preview file at that moment. Red 1
    // proves that the old picture was not deleted ahead of the new one being ready.
    manager->SetImageGetCallback([&](const QString&) {
        shownMeanwhile = QImage(preview).pixelColor(0, 0).red();
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(QColor(3, 0, 0));
        return image;
    });
    manager->Add(record(a));
    EXPECT_EQ(shownMeanwhile, 1);
    EXPECT_EQ(documentPaths(*manager), (std::vector<QString>{a, b}));
    // Moving an entry to the front is announced as one FileAdded, with no FileRemoved for its old
    // row. The update count is still 0 because the new preview's event has not been delivered yet.
    EXPECT_EQ(spies.counts(), (std::vector<int>{1, 0, 0, 0, 0}));
    // The preview keeps its path when it is replaced, so the same file must hold red 3 once the
    // writing is settled.
    EXPECT_EQ(previewOf(*manager, 0), preview);
    settlePreviews();
    EXPECT_EQ(QImage(preview).pixelColor(0, 0).red(), 3);
}

// The list knows a file by what it is, not by its name: a second link to it, or the name it was
// moved to, takes the place of its entry; a new file under a listed name is another file.
TEST_F(RecentFiles, AFileIsListedOnceUnderWhicheverNameItWasOpened) {
    // A hard link gives the same file a second name, so a and link share device and inode while
    // their paths differ. This is what separates an identity check from a comparison of paths.
    const QString a = document("a.pdf"), other = document("other.pdf");
    const QString link = docs_.filePath("link.pdf"), moved = docs_.filePath("moved.pdf");
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(link).constData()), 0);
    {
        auto manager = makeManager();
        manager->Add(record(a));
        manager->Add(record(other));
        manager->Add(record(link));
        EXPECT_EQ(documentPaths(*manager), (std::vector<QString>{link, other}));

        ASSERT_TRUE(QFile::rename(link, moved));
        manager->Add(record(moved));
        EXPECT_EQ(documentPaths(*manager), (std::vector<QString>{moved, other}));

        // Once another file took the name the listed one left, the entry is that other file's.
        const QString elsewhere = docs_.filePath("elsewhere.pdf");
        // The file keeps its identity through the rename, but the listed path moved.pdf soon leads
        // to a newly written file. Adding elsewhere.pdf therefore finds no entry for its own file
        // and makes a third one.
        ASSERT_TRUE(QFile::rename(moved, elsewhere));
        document("moved.pdf");
        manager->Add(record(elsewhere));
        EXPECT_EQ(documentPaths(*manager), (std::vector<QString>{elsewhere, moved, other}));
    }
    // Stored under two names of one file (by an earlier version): read back once.
    ASSERT_EQ(::link(QFile::encodeName(other).constData(), QFile::encodeName(link).constData()), 0);
    // The name link.pdf was free again after the renames above, so it can now be a second name of
    // other.pdf. Both entries lead to one file, and the first, which is the newer, is the one
    // kept.
    store(encode(2, {{other, ""}, {link, ""}}));
    EXPECT_EQ(documentPaths(*makeManager()), (std::vector<QString>{other}));
}

// A record of an open document stands for the file its read took, not for what the name leads
// to when it is listed: a listed file moved onto the name meanwhile is another file and keeps
// its entry.
TEST_F(RecentFiles, ARecordOfAReadFileIsThatFileWhateverItsNameLeadsToNow) {
    const QString opened = document("opened.pdf"), listed = document("listed.pdf", "%PDF-1.7");
    auto manager = makeManager();
    manager->Add(record(listed));
    // The identity has to be taken before the file is removed, as the name leads to a different
    // inode afterwards.
    struct stat read {};
    ASSERT_EQ(::stat(QFile::encodeName(opened).constData(), &read), 0);
    // The document was read; then the listed file was renamed over its name.
    ASSERT_TRUE(QFile::remove(opened));
    ASSERT_TRUE(QFile::rename(listed, opened));
    const auto readRecord = record(opened);
    // Carries the device and inode of the file that was read. Going by the name alone would find
    // the inode of the listed document, now called opened.pdf, and would replace that entry
    // instead of adding a second one.
    readRecord->SetReadFile(FileInfo::ReadFile{read.st_dev, read.st_ino});
    manager->Add(readRecord);
    EXPECT_EQ(documentPaths(*manager), (std::vector<QString>{opened, listed}));
}

TEST_F(RecentFiles, AddingPastTheLimitDropsTheOldestAndItsPreview) {
    auto manager = makeManager(50);
    std::vector<QString> paths;
    for (int i = 0; i < 50; ++i) {
        paths.push_back(document(QString("doc%1.pdf").arg(i)));
        manager->Add(record(paths.back()));
    }
    settlePreviews();
    // With 50 records added in order, row 49 holds doc0.pdf, the first to go when one more
    // arrives.
    const QString oldestPreview = previewOf(*manager, 49);
    ASSERT_TRUE(QFile::exists(oldestPreview));

    Spies spies(manager.get());
    manager->Add(record(document("doc50.pdf")));
    EXPECT_EQ(manager->FilesCount(), 50);
    // Adding doc50.pdf pushes the others down one row, so doc1.pdf is now the last.
    EXPECT_EQ(manager->GetDocumentPath(49), paths[1]);
    EXPECT_TRUE(manager->GetIdByPath(ioPath(paths[0].toStdString())).empty());
    // Checked before previews are settled, so the old file has to be deleted within Add itself.
    // Dropping the oldest sends no FileRemoved; listeners get just the one FileAdded.
    EXPECT_FALSE(QFile::exists(oldestPreview));
    EXPECT_EQ(spies.counts(), (std::vector<int>{1, 0, 0, 0, 0}));
    settlePreviews();
    EXPECT_EQ(QDir(previewFolder()).entryList(QDir::Files).size(), 50);
}

TEST_F(RecentFiles, PreviewNamesAreTheFnv1aOfTheExactPath) {
    auto manager = makeManager();
    const struct {
        QString path;
        QString name;
    } cases[] = {
        {"", "14695981039346656037.png"},
        {"a", "12638187200555641996.png"},
    };
    for (const auto& c : cases) {
        // These records name paths as given, without document(), because the expected file names
        // depend on the exact characters of the path and not on a temporary folder.
        manager->Add(record(c.path));
        settlePreviews();
        EXPECT_EQ(previewOf(*manager, 0), previewFolder() + "/" + c.name);
        EXPECT_TRUE(QFile::exists(previewFolder() + "/" + c.name));
    }
    // Names differing only in case must lead to different preview files, so the path may not be
    // folded to one case before it is hashed.
    manager->Add(record(document("Doc.pdf")));
    manager->Add(record(document("doc.pdf")));
    settlePreviews();
    EXPECT_NE(previewOf(*manager, 0), previewOf(*manager, 1));
}

// No previews are settled between the steps, so the list has to be written by the changing call
// itself and not when a preview arrives.
TEST_F(RecentFiles, EveryChangeIsStoredAtOnce) {
    auto manager = makeManager();
    const QString a = document("a.pdf"), b = document("b.pdf"), c = document("c.pdf");
    manager->Add(record(a));
    manager->Add(record(b));
    manager->Add(record(c));
    EXPECT_EQ(storedList(), (std::vector<QString>{c, b, a}));
    manager->Remove(record(b));
    EXPECT_EQ(storedList(), (std::vector<QString>{c, a}));
    manager->Rename({a}, "Renamed");
    // Rename takes the new name without a suffix; the document keeps its folder and its .pdf
    // ending.
    const QString renamed = QFileInfo(a).absolutePath() + "/Renamed.pdf";
    EXPECT_EQ(storedList(), (std::vector<QString>{c, renamed}));
    manager->Clear();
    EXPECT_TRUE(storedList().empty());
}

TEST_F(RecentFiles, StoredValueIsAQt512StreamOfPathAndPreview) {
    auto manager = makeManager();
    const QString a = document("a.pdf"), b = document("b.pdf");
    manager->Add(record(a));
    manager->Add(record(b));
    // Needed before the comparison: previewOf gives an empty string until the manager has heard
    // that the file is there, while the stored entry holds its path.
    settlePreviews();
    qint32 count = 0;
    const Entries entries = storedEntries(&count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(entries, (Entries{{b, previewOf(*manager, 0)}, {a, previewOf(*manager, 1)}}));
    const auto raw = settings_.application()->GetByteArray("recentFiles", {});
    EXPECT_THAT(std::vector<unsigned char>(raw.begin(), raw.begin() + 4),
                testing::ElementsAre(0, 0, 0, 2));  // big-endian count
}

// The blob is a function because the paths exist only once the test has created its documents. The
// expected number counts from the front of {a, b}: 1 means a alone, and a result of b alone cannot
// be expressed.
struct LoadCase {
    const char* name;
    std::function<QByteArray(const QString& a, const QString& b)> blob;
    int expected;  // records loaded: a first, then b
    std::uint64_t limit = 50;
};

// GoogleTest finds this through the argument's namespace and prints the case name on a failure,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture's helpers with the parameter, so the table cases run against the same settings
// sandbox and document folder set-up as the plain tests.
class RecentFilesLoading : public RecentFiles, public testing::WithParamInterface<LoadCase> {};

TEST_P(RecentFilesLoading, KeepsWhatCanBeRead) {
    const LoadCase& c = GetParam();
    const QString a = document("a.pdf"), b = document("b.pdf");
    store(c.blob(a, b));
    LogCapture log;
    auto manager = makeManager(c.limit);
    const std::vector<QString> all{a, b};
    EXPECT_EQ(documentPaths(*manager), std::vector<QString>(all.begin(), all.begin() + c.expected));
}

// Records read before the damage are kept. In "Truncated", cutting 3 bytes leaves 1 of the 4
// length bytes of b's preview, so b is incomplete and a alone remains. In "HugeCount" the data
// ends after one entry, whatever the count says. "EmptyPathSkipped" and "VanishedFileSkipped" show
// that a bad entry in the middle does not stop the reading, as b still follows.
// "LongerThanTheLimit" has two good entries but a limit of 1.
INSTANTIATE_TEST_SUITE_P(
    Blobs, RecentFilesLoading,
    testing::Values(
        LoadCase{"Whole",
                 [](auto a, auto b) { return encode(2, {{a, ""}, {b, ""}}); }, 2},
        LoadCase{"EmptyPathSkipped",
                 [](auto a, auto b) { return encode(3, {{a, ""}, {"", "x"}, {b, ""}}); }, 2},
        LoadCase{"VanishedFileSkipped",
                 [](auto a, auto b) { return encode(3, {{a, ""}, {a + ".gone", ""}, {b, ""}}); }, 2},
        LoadCase{"Truncated",
                 [](auto a, auto b) { return encode(2, {{a, ""}, {b, ""}}).chopped(3); }, 1},
        LoadCase{"HugeCount",
                 [](auto a, auto) { return encode(0x7fffffff, {{a, ""}}); }, 1},
        LoadCase{"HugeStringLength",
                 [](auto a, auto) {
                     // The count promises two entries, but the second path announces a length of
                     // 0x7ffffff0 bytes and just two bytes follow. The reader must give up on it
                     // and still keep a.
                     return encode(2, {{a, ""}}) + QByteArray::fromHex("7ffffff0abcd");
                 },
                 1},
        LoadCase{"Garbage",
                 [](auto, auto) { return QByteArray::fromHex("ff00ee11dd22cc33"); }, 0},
        LoadCase{"Empty",
                 [](auto, auto) { return QByteArray(); }, 0},
        LoadCase{"LongerThanTheLimit",
                 [](auto a, auto b) { return encode(2, {{a, ""}, {b, ""}}); }, 1, 1},
        LoadCase{"ListedTwice",
                 [](auto a, auto b) { return encode(3, {{a, ""}, {b, ""}, {a, ""}}); }, 2}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// The stored stream holds no hash, so a loaded record has to get one from the calculator. That is
// put off until it is wanted, as hashing at the start would mean reading each listed document.
TEST_F(RecentFiles, LoadingReadsNoFileAndEachIsHashedOnceWhenAskedFor) {
    const QString a = document("a.pdf"), b = document("b.pdf");
    store(encode(2, {{a, ""}, {b, ""}}));
    auto manager = makeManager();
    EXPECT_EQ(hash_->calls, 0);
    const auto record = manager->GetFileInfo(a);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetMd5Hash(), "hash:a.pdf");
    // GetFileInfo hands out copies, so the computed hash must be kept with the manager's own
    // record or shared with it. Otherwise this second copy would be hashed anew and the count
    // would be 2.
    EXPECT_EQ(manager->GetFileInfo(a)->GetMd5Hash(), "hash:a.pdf");
    EXPECT_EQ(hash_->calls, 1);
}

TEST_F(RecentFiles, VanishedFileIsLoggedAndDroppedAtTheNextSave) {
    const QString a = document("a.pdf");
    const QString gone = QFileInfo(a).absolutePath() + "/gone.pdf";
    // The vanished document comes first, so the test also shows that the entry after it is still
    // read.
    store(encode(2, {{gone, ""}, {a, ""}}));
    {
        LogCapture log;
        auto manager = makeManager();
        const std::string line = "Recent document no longer exists, dropped: " + gone.toStdString();
        EXPECT_EQ(log.count(google::GLOG_INFO, line), 1) << log.dump();
    }
    qint32 count = 0;
    // Nothing is changed through the manager above, so the shortened list must have been saved
    // while it was being loaded or destroyed.
    const Entries entries = storedEntries(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(entries[0].first, a);
}

// The real file system, counting the looks at files.
class CountingFileSystem : public IFileSystem {
public:
    ioPath GetTempDir() override { return real().GetTempDir(); }
    bool Remove(const ioPath& path) override { return real().Remove(path); }
    bool Exists(const ioPath& path) override { return real().Exists(path); }
    bool Copy(const ioPath& from, const ioPath& to) override { return real().Copy(from, to); }
    bool Rename(const ioPath& from, const ioPath& to) override { return real().Rename(from, to); }
    bool Move(const ioPath& from, const ioPath& to) override { return real().Move(from, to); }
    bool Mkdir(const ioPath& path) override { return real().Mkdir(path); }
    // The one counted call: resolving a path is how loading looks at a listed file, so lookups
    // tells how many entries were examined.
    ioPath GetCanonicalPath(const ioPath& path) const override {
        ++lookups;
        return real_.GetCanonicalPath(path);
    }
    // Mutable because the counted method is const in the interface.
    mutable int lookups = 0;

private:
    // Not const, so the const GetCanonicalPath has to use the reference itself.
    IFileSystem& real() { return real_; }
    FSOnIOTypes concrete_;
    // Forwards through the interface. It must stay below concrete_, since members are initialised
    // in the order of their declaration and this one refers to that object.
    IFileSystem& real_ = concrete_;
};

// A list longer than the limit (written by hand or by another version; one file listed a
// hundred thousand times) is capped as it is read: no file past the limit is looked at, the
// previews of the dropped entries go unless a kept record shows them, and the next save
// writes the capped list.
TEST_F(RecentFiles, AListLongerThanTheLimitIsCappedAsItIsRead) {
    const QString a = document("a.pdf"), b = document("b.pdf"), c = document("c.pdf");
    QDir().mkpath(previewFolder());
    const QString kept = previewFolder() + "/kept.png", dropped = previewFolder() + "/dropped.png";
    for (const QString& preview : {kept, dropped}) {
        QImage(2, 2, QImage::Format_RGB32).save(preview, "PNG");
    }
    // With a limit of 2, the entries for a and b stay and the rest are dropped. The picture
    // kept.png is named by the dropped fourth entry as well as by a, so it must survive;
    // dropped.png is named by c alone and goes.
    Entries entries{{a, kept}, {b, ""}, {c, dropped}, {b, kept}};
    for (int i = 0; i < 100000; ++i) {
        entries.emplace_back(a, "");
    }
    store(encode(static_cast<qint32>(entries.size()), entries));
    auto files = std::make_shared<CountingFileSystem>();
    {
        // Built directly so that the counting file system can be passed in, which leaves it
        // without a drawing callback. The Add below must list its record all the same.
        ImagedFileManager manager(settings_.application(), hash_, files, 2);
        EXPECT_EQ(documentPaths(manager), (std::vector<QString>{a, b}));
        // Two lookups for 100004 stored entries: the reading stops examining files once the limit
        // has been reached.
        EXPECT_EQ(files->lookups, 2);
        EXPECT_TRUE(QFileInfo::exists(kept));
        EXPECT_FALSE(QFileInfo::exists(dropped));
        manager.Add(record(c));
        EXPECT_EQ(documentPaths(manager), (std::vector<QString>{c, a}));
    }
    qint32 count = 0;
    storedEntries(&count);
    EXPECT_EQ(count, 2);
}

TEST_F(RecentFiles, OnlyPreviewsInsideTheFolderAreTrusted) {
    const QString a = document("a.pdf"), b = document("b.pdf"), c = document("c.pdf");
    const QString outside = docs_.writeFile("outside.png", "keep me");
    // Begins with the preview folder's path but leads out of it through "..", so comparing the
    // start of the text is not enough to tell that it lies outside.
    const QString escaping = previewFolder() + "/../escape.png";
    QDir().mkpath(previewFolder());
    const QString inside = previewFolder() + "/custom.png";
    // Opening for writing creates an empty file, which is enough for a preview to be shown:
    // loading goes by the file being there, not by its picture.
    QFile(inside).open(QIODevice::WriteOnly);
    docs_.writeFile("escape-target", {});
    store(encode(3, {{a, outside}, {b, escaping}, {c, inside}}));

    auto manager = makeManager();
    // The untrusted ones fall back to their own place in the folder, where nothing is written yet.
    EXPECT_TRUE(manager->GetPreviewsSet(0).isEmpty());
    EXPECT_TRUE(manager->GetPreviewsSet(1).isEmpty());
    EXPECT_EQ(previewOf(*manager, 2), inside);

    // Gives Clear something it could delete by following the stored path. The file has to be there
    // still afterwards, as does the one in the document folder, while custom.png inside the
    // preview folder goes.
    QFile(QDir::cleanPath(escaping)).open(QIODevice::WriteOnly);
    manager->Clear();
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(QDir::cleanPath(escaping)));
    EXPECT_FALSE(QFile::exists(inside));
}

TEST_F(RecentFiles, EmptyListStartsWithAFreshPreviewFolder) {
    QDir().mkpath(previewFolder());
    // No stored record can refer to this file, so it is a left-over that the start has to sweep
    // out. The log line about creating the folder is expected even though the folder was there
    // before.
    QFile(previewFolder() + "/stray.png").open(QIODevice::WriteOnly);
    LogCapture log;
    auto manager = makeManager();
    EXPECT_TRUE(log.contains(google::GLOG_INFO, std::string(kPrefix) +
                             "ImagedFileManager: Recent files folder doesn't exist. Creating one."))
        << log.dump();
    EXPECT_TRUE(QDir(previewFolder()).exists());
    EXPECT_TRUE(QDir(previewFolder()).isEmpty());
}

// Something else in a preview's place (planted, or left by another program) is never taken
// for the preview at the next start, and a new preview replaces it instead of being written
// through it.
TEST_F(RecentFiles, APreviewsPlaceIsNeverReadOrWrittenThroughWhatHoldsIt) {
    const QString outside = docs_.makeDir("outside");
    int row = 0;
    for (const Zarvel::Test::Planted what : Zarvel::Test::kEveryPlanting) {
        SCOPED_TRACE(Zarvel::Test::NameOf(what));
        // A new document per round gives a new preview name, so one kind of planting cannot
        // disturb the next. Being added last, it is also row 0 in both managers of the round.
        const QString doc = document(QString("row%1.pdf").arg(++row));
        QString preview;
        {
            auto manager = makeManager();
            manager->Add(record(doc));
            settlePreviews();
            preview = previewOf(*manager, 0);
        }
        // The first manager is gone by now and has stored this path as the preview. The real file
        // makes way for the planted object, which the second manager then meets while loading.
        ASSERT_TRUE(QFile::remove(preview));
        ASSERT_TRUE(Zarvel::Test::Plant(what, previewFolder(), QFileInfo(preview).fileName(), outside));
        // Taken after the planting and compared at the end of the round, so a write or deletion
        // that passed through the planted object into the outside folder would show.
        const QStringList before = Zarvel::Test::TreeState(outside);

        auto manager = makeManager();
        EXPECT_TRUE(manager->GetPreviewsSet(0).isEmpty()) << "not a preview";
        manager->Add(record(doc));
        settlePreviews();
        // A pipe or socket goes by its name, unopened, as a link does.
        EXPECT_FALSE(previewOf(*manager, 0).isEmpty());
        // isFile follows a symbolic link to its target, so the separate isSymLink check is needed
        // to show that the link itself was replaced by a regular file.
        EXPECT_TRUE(QFileInfo(preview).isFile() && !QFileInfo(preview).isSymLink());
        EXPECT_EQ(Zarvel::Test::TreeState(outside).join('\n').toStdString(), before.join('\n').toStdString());
        QFile::remove(preview);
    }
}

TEST_F(RecentFiles, IndexOperations) {
    auto manager = makeManager();
    const QString a = document("a.pdf", "12345");
    manager->Add(record(a));
    settlePreviews();

    EXPECT_EQ(manager->GetDocumentPath(0), a);
    // The id of a document is its path, which is why ids and paths can be exchanged in the lookups
    // of the other tests.
    EXPECT_EQ(manager->GetDocumentId(0), a);
    EXPECT_EQ(manager->GetDocumentName(0), "a.pdf");
    EXPECT_EQ(manager->GetModifiedDateTime(0), record(a)->GetModifyTime());
    EXPECT_EQ(manager->GetFileSize(0), 5);
    const auto previews = manager->GetPreviewsSet(0);
    EXPECT_EQ(previews.keys(), (QStringList{"Large", "Medium", "Small"}));
    EXPECT_EQ(previews.value("Large").toUrl(), QUrl::fromLocalFile(previewOf(*manager, 0)));

    // With one record, only row 0 exists, so these are the nearest wrong rows on both sides. They
    // give empty values instead of throwing, and each getter logs the request.
    for (const int index : {-1, 1}) {
        LogCapture log;
        EXPECT_TRUE(manager->GetDocumentPath(index).isEmpty());
        EXPECT_TRUE(manager->GetDocumentId(index).isEmpty());
        EXPECT_TRUE(manager->GetDocumentName(index).isEmpty());
        EXPECT_TRUE(manager->GetPreviewsSet(index).isEmpty());
        EXPECT_TRUE(manager->GetModifiedDateTime(index).isNull());
        EXPECT_EQ(manager->GetFileSize(index), 0);
        const std::string tail =
            ": Invalid recent document index requested: " + std::to_string(index) + "; max index: 1";
        // Three lines, because the getters for the id and the name go through GetDocumentPath, and
        // its name appears in the message for them too.
        EXPECT_EQ(log.count(google::GLOG_ERROR, std::string(kPrefix) + "GetDocumentPath" + tail), 3);
        for (const char* operation : {"GetPreviewsSet", "GetModifiedDateTime", "GetFileSize"}) {
            EXPECT_TRUE(log.contains(google::GLOG_ERROR, kPrefix + std::string(operation) + tail))
                << log.dump();
        }
    }
    // The state is the same for a valid row and for wrong ones; the index plays no part in it.
    for (const int index : {-1, 0, 7}) {
        EXPECT_EQ(manager->GetDocumentState(index), 4);
    }
}

TEST_F(RecentFiles, SizeBeyondThirtyTwoBitsIsReportedWhole) {
    const QString big = document("big.pdf");
    // 3 * 2^30 is 3221225472, above the largest signed 32-bit value of 2147483647, so a size that
    // passed through an int would come out different. The LL suffix keeps the shift itself from
    // overflowing.
    constexpr qint64 kSize = 3LL << 30;
    ASSERT_TRUE(QFile(big).resize(kSize));  // sparse: no data written
    auto manager = makeManager();
    manager->Add(record(big));
    EXPECT_EQ(manager->GetFileSize(0), kSize);
}

TEST_F(RecentFiles, LookupsByPathAndIdGiveCopies) {
    auto manager = makeManager();
    const QString a = document("a.pdf");
    manager->Add(record(a));
    const std::string id = manager->GetIdByPath(ioPath(a.toStdString()));
    EXPECT_EQ(id, a.toStdString());
    EXPECT_TRUE(manager->GetIdByPath(ioPath("/nowhere.pdf")).empty());
    EXPECT_EQ(manager->GetFileInfo("unknown"), nullptr);

    const auto copy = manager->GetFileInfo(QString::fromStdString(id));
    ASSERT_NE(copy, nullptr);
    // Changes the copy alone. The manager's record keeps its flag until the changed copy is handed
    // to Update, as the next test does.
    copy->SetIsSyncingInProgress(true);
    EXPECT_FALSE(manager->GetFileInfo(QString::fromStdString(id))->IsSyncingInProgress());
}

TEST_F(RecentFiles, UpdateTakesOnlyTheSyncingFlag) {
    auto manager = makeManager();
    const QString a = document("a.pdf"), b = document("b.pdf");
    manager->Add(record(a));
    manager->Add(record(b));
    settlePreviews();
    // Built after the previews have settled, since their arrival is also reported as FileUpdated
    // and would spoil the counts.
    Spies spies(manager.get());

    manager->Update(record(document("other.pdf")));
    // A null record is ignored here without a signal, unlike in Add and Remove, which throw.
    manager->Update(nullptr);
    EXPECT_EQ(spies.counts(), (std::vector<int>{0, 0, 0, 0, 0}));

    auto changed = manager->GetFileInfo(a);
    const QDateTime time = changed->GetModifyTime();
    changed->SetIsSyncingInProgress(true);
    // The changed time and the emptied previews are bait: Update must take over the flag and leave
    // both of these as they were.
    changed->SetModifyTime(time.addDays(-3));
    changed->SetPreviewsSet({});
    manager->Update(changed);
    ASSERT_EQ(spies.updated.count(), 1);
    // The signal carries the row, which is 1 for a since b was added later.
    EXPECT_EQ(spies.updated.at(0).at(0).toInt(), 1);
    const auto stored = manager->GetFileInfo(a);
    EXPECT_TRUE(stored->IsSyncingInProgress());
    EXPECT_EQ(stored->GetModifyTime(), time);
    // One entry each for Large, Medium and Small, so the previews were not replaced by the empty
    // set.
    EXPECT_EQ(stored->GetPreviewsSet().size(), 3u);
}

TEST_F(RecentFiles, RemoveAndClearSignalOnceAndDeletePreviews) {
    auto manager = makeManager();
    const QString a = document("a.pdf"), b = document("b.pdf");
    manager->Add(record(a));
    manager->Add(record(b));
    settlePreviews();
    const QString previewA = previewOf(*manager, 1);
    ASSERT_TRUE(QFile::exists(previewA));
    Spies spies(manager.get());

    manager->Remove(record(document("unknown.pdf")));
    EXPECT_EQ(spies.counts(), (std::vector<int>{0, 0, 0, 0, 0}));
    // A fresh record object is passed, so the entry is found by its document. The preview has to
    // be gone as soon as the call returns, with no events handled in between.
    manager->Remove(record(a));
    EXPECT_EQ(spies.counts(), (std::vector<int>{0, 1, 0, 0, 0}));
    EXPECT_FALSE(QFile::exists(previewA));
    manager->Clear();
    EXPECT_EQ(spies.counts(), (std::vector<int>{0, 1, 1, 0, 0}));
    EXPECT_EQ(manager->FilesCount(), 0);
    EXPECT_TRUE(QDir(previewFolder()).isEmpty());
}

TEST_F(RecentFiles, NullRecordsAndCollaborators) {
    auto manager = makeManager();
    EXPECT_THROW(manager->Add(nullptr), std::exception);
    EXPECT_THROW(manager->Remove(nullptr), std::exception);
    // The missing settings object is refused in the constructor, so no half-working manager can
    // come into being.
    EXPECT_THROW(ImagedFileManager(std::shared_ptr<Zarvel::App::ISettingsManager>(),
                                   std::make_shared<FakeHash>(),
                                   std::make_shared<FSOnIOTypes>(), 50),
                 std::logic_error);
}

TEST_F(RecentFiles, PreviewThatCannotBeDrawnIsLoggedAndTheRecordKept) {
    auto manager = makeManager();
    // A null image is how a callback reports that it could not draw. The error is expected within
    // Add, before any worker or event has had its turn.
    manager->SetImageGetCallback([](const QString&) { return QImage(); });
    const QString a = document("a.pdf");
    LogCapture log;
    manager->Add(record(a));
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, std::string(kPrefix) + "Add: Cannot save preview for: " +
                                                     a.toStdString()))
        << log.dump();
    ASSERT_EQ(manager->FilesCount(), 1);
    EXPECT_FALSE(QFile::exists(previewOf(*manager, 0)));
}

// The record is listed and stored before its preview is drawn; the preview follows as a
// FileUpdated of its row. Quitting before it is done keeps the record, and a record removed
// meanwhile gets no preview file.
TEST_F(RecentFiles, TheRecordComesAtOnceAndItsPreviewAfterIt) {
    auto manager = makeManager();
    const QString a = document("a.pdf"), b = document("b.pdf");
    std::vector<QString> listedWhileDrawing;
    // Called from within Add and asks the manager for its list, so the record must already be in
    // place and the manager must be usable at that point.
    manager->SetImageGetCallback([&](const QString&) {
        listedWhileDrawing = documentPaths(*manager);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(QColor(7, 0, 0));
        return image;
    });
    Spies spies(manager.get());
    manager->Add(record(a));
    EXPECT_EQ(listedWhileDrawing, (std::vector<QString>{a}));
    EXPECT_EQ(storedList(), (std::vector<QString>{a}));
    EXPECT_EQ(spies.counts(), (std::vector<int>{1, 0, 0, 0, 0}));
    EXPECT_TRUE(manager->GetPreviewsSet(0).isEmpty()) << "no file to show yet";
    settlePreviews();
    const QString previewA = previewOf(*manager, 0);
    ASSERT_EQ(spies.updated.count(), 1);
    EXPECT_EQ(spies.updated.at(0).at(0).toInt(), 0);
    EXPECT_EQ(QImage(previewA).pixelColor(0, 0).red(), 7);

    manager->Add(record(b));
    // Removed while its picture may still be in the pool or its event undelivered. Whatever the
    // worker has done by then, no file for b may remain after settling.
    manager->Remove(record(b));
    settlePreviews();
    EXPECT_EQ(QDir(previewFolder()).entryInfoList(QDir::Files).size(), 1) << "only a's preview";

    {
        // Must be declared before Add, so that the work for b stays queued until the manager has
        // been destroyed. It also shows that the destructor does not wait for the pool, as such a
        // wait could never end here.
        const PoolHold hold;  // b's preview is still to be written when the manager goes
        manager->Add(record(b));
        manager.reset();
    }
    settlePreviews();
    EXPECT_EQ(QDir(previewFolder()).entryInfoList(QDir::Files).size(), 1) << "b's preview was dropped";
    EXPECT_EQ(storedList(), (std::vector<QString>{b, a}));
    // The next run names no missing file for b, and a's preview as before.
    const auto next = makeManager(std::make_shared<App::ApplicationSettingsManager>(
        settings_.application()->GetFilePath()));
    EXPECT_TRUE(next->GetPreviewsSet(0).isEmpty());
    EXPECT_EQ(previewOf(*next, 1), previewA);
}

// Writing a file waits for the disk: the preview reaches it from the worker that encodes it,
// and the GUI thread only hears that it is there.
TEST_F(RecentFiles, APreviewIsWrittenWithoutTheGuiThread) {
    auto manager = makeManager();
    manager->Add(record(document("a.pdf")));
    // Waits for the workers alone. Using settlePreviews here would deliver the events as well and
    // hide which thread wrote the file.
    QThreadPool::globalInstance()->waitForDone();  // no event of this thread handled meanwhile
    const QFileInfoList written = QDir(previewFolder()).entryInfoList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_FALSE(QImage(written.front().filePath()).isNull());
    EXPECT_TRUE(manager->GetPreviewsSet(0).isEmpty()) << "shown once the GUI thread hears of it";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(previewOf(*manager, 0), written.front().filePath());
}

// A preview request answers when its drawing is done, after Add has returned: only the latest
// answer of a document is written, none for a record gone meanwhile, and none after the manager.
TEST_F(RecentFiles, APreviewDrawnElsewhereIsWrittenWhenItsAnswerComes) {
    auto manager = makeManager();
    const QString a = document("a.pdf"), b = document("b.pdf");
    // Keeps the answer functions so that the test decides when, and in which order, the drawings
    // finish. They outlive the manager, which the last step relies on.
    std::vector<std::pair<QString, std::function<void(QImage)>>> asked;
    manager->SetPreviewRequest(
        [&](const QString& path, std::function<void(QImage)> done) { asked.emplace_back(path, std::move(done)); });
    const auto shade = [](int red) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(QColor(red, 0, 0));
        return image;
    };
    Spies spies(manager.get());
    manager->Add(record(a));
    manager->Add(record(a));  // asked again before the first answer
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, a);
    // The answers come in reverse. Had the older one been accepted, the file would show red 5 or a
    // second FileUpdated would be counted.
    asked[1].second(shade(9));
    asked[0].second(shade(5));  // the older answer comes last and is dropped
    settlePreviews();
    ASSERT_EQ(spies.updated.count(), 1);
    EXPECT_EQ(QImage(previewOf(*manager, 0)).pixelColor(0, 0).red(), 9);

    manager->Add(record(b));
    manager->Remove(record(b));
    // Index 2 is the request made for b, whose record has been removed since, so the picture has
    // no entry to belong to.
    asked[2].second(shade(3));
    settlePreviews();
    EXPECT_EQ(QDir(previewFolder()).entryInfoList(QDir::Files).size(), 1) << "only a's preview";

    manager->Add(record(b));
    manager.reset();
    // The answer function must find out by itself that its manager has gone, since the caller
    // cannot know it and calls it in the ordinary way.
    asked[3].second(shade(4));  // the manager is gone: nothing happens
    settlePreviews();
    EXPECT_EQ(QDir(previewFolder()).entryInfoList(QDir::Files).size(), 1);
}

// One row of the rename table. An empty folder list means that the folder is not compared, and an
// empty log text means that the manager must log no error at all.
struct RenameCase {
    const char* name;
    QStringList others;     // files in the folder that are no records
    QStringList records;    // recent documents, added in this order
    QStringList rename;     // what is passed to Rename
    QString newName;
    QStringList expected;   // the records' file names afterwards, in the order added
    QStringList folder;     // every file name of the folder afterwards (sorted), when given
    std::string log = "";   // an ERROR line that must be logged
};

void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

// Takes the plain name and the numbers 1 to 255, 256 files in total, which leaves Rename no number
// to give.
QStringList takenNumbers() {
    QStringList names{"Report.pdf"};
    for (int i = 1; i <= 255; ++i) {
        names << QString("Report(%1).pdf").arg(i);
    }
    return names;
}

class RecentFilesRename : public RecentFiles, public testing::WithParamInterface<RenameCase> {};

// Files under "others" exist but are never added, so they can only block a name or be renamed
// without an entry in the list.
TEST_P(RecentFilesRename, RenamesRecordsToFreeNumberedNames) {
    const RenameCase& c = GetParam();
    for (const QString& name : c.others) {
        document(name);
    }
    auto manager = makeManager();
    for (const QString& name : c.records) {
        // The file's content is its original name, which allows the document to be recognised
        // after the rename, whatever it is called then.
        manager->Add(record(document(name, name.toUtf8())));
    }
    QStringList paths;
    for (const QString& name : c.rename) {
        paths << QFileInfo(docs_.filePath(name)).absoluteFilePath();
    }
    Spies spies(manager.get());
    LogCapture log;

    manager->Rename(paths, c.newName);

    // One signal per call, not per file. It comes even for an empty list and for a refused name.
    EXPECT_EQ(spies.renamed.count(), 1);
    QStringList names;
    // Walks from the last row to the first, since the newest record is in row 0 and the table
    // lists names in the order they were added.
    for (int i = manager->FilesCount() - 1; i >= 0; --i) {
        names << manager->GetDocumentName(i);
    }
    EXPECT_EQ(names, c.expected);
    for (int i = 0; i < c.records.size(); ++i) {
        // A renamed record carries the hash of its new file.
        const int row = c.records.size() - 1 - i;
        // The row is counted back from the end in the same way: with three records, the first one
        // added is in row 2.
        const auto stored = manager->GetFileInfo(manager->GetDocumentId(row));
        const bool renamed = c.expected[i] != c.records[i];
        // The hash follows the new name, as in "hash:Report(1).pdf", while a record that kept its
        // name must also keep the "md5" it was added with.
        EXPECT_EQ(stored->GetMd5Hash(), renamed ? "hash:" + c.expected[i].toStdString() : "md5");
        QFile file(docs_.filePath(c.expected[i]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.expected[i].toStdString();
        EXPECT_EQ(file.readAll(), c.records[i].toUtf8());  // the document's own bytes
    }
    if (!c.folder.isEmpty()) {
        // Sorted by name, "Report(1).pdf" comes before "Report.pdf", because the bracket has a
        // lower code than the dot.
        EXPECT_EQ(QDir(docs_.path()).entryList(QDir::Files, QDir::Name), c.folder);
    }
    if (!c.log.empty()) {
        EXPECT_TRUE(log.contains(google::GLOG_ERROR, kPrefix + c.log)) << log.dump();
    } else {
        EXPECT_FALSE(log.contains(google::GLOG_ERROR, kPrefix)) << log.dump();
    }
}

// The first file gets the plain name and later ones the lowest free number, in the order passed to
// Rename: three files become Report.pdf, Report(1).pdf and Report(2).pdf. Where the plain name and
// number 1 exist, the file becomes Report(2).pdf. A document without a suffix still gets the dot,
// hence "Report.". The name "50%2 off" would be garbled if it were used as a pattern for
// QString::arg. Refused names leave both the list and the folder as they were.
INSTANTIATE_TEST_SUITE_P(
    Table, RecentFilesRename,
    testing::Values(
        // name, others, records, rename, new name, expected, folder, log
        RenameCase{"ThreeFiles", {}, {"a.pdf", "b.pdf", "c.pdf"}, {"a.pdf", "b.pdf", "c.pdf"},
                   "Report", {"Report.pdf", "Report(1).pdf", "Report(2).pdf"},
                   {"Report(1).pdf", "Report(2).pdf", "Report.pdf"}},
        RenameCase{"TakenNamesAreSkipped", {"Report.pdf", "Report(1).pdf"}, {"a.pdf"}, {"a.pdf"},
                   "Report", {"Report(2).pdf"}, {"Report(1).pdf", "Report(2).pdf", "Report.pdf"}},
        RenameCase{"NoSuffixGivesATrailingDot", {}, {"doc"}, {"doc"}, "Report", {"Report."},
                   {"Report."}},
        RenameCase{"PercentInTheNameStaysLiteral", {}, {"a.pdf", "b.pdf"}, {"a.pdf", "b.pdf"},
                   "50%2 off", {"50%2 off.pdf", "50%2 off(1).pdf"}, {}},
        RenameCase{"AllNumbersTaken", takenNumbers(), {"a.pdf"}, {"a.pdf"}, "Report", {"a.pdf"}, {},
                   "Rename: No free numbered name left, not renamed: "},
        RenameCase{"SlashInTheName", {}, {"a.pdf"}, {"a.pdf"}, "../Report", {"a.pdf"}, {"a.pdf"},
                   "Rename: Refused new name"},
        RenameCase{"DotDotAsTheName", {}, {"a.pdf"}, {"a.pdf"}, "..", {"a.pdf"}, {"a.pdf"},
                   "Rename: Refused new name"},
        RenameCase{"BackslashInTheName", {}, {"a.pdf"}, {"a.pdf"}, "x\\y", {"a.pdf"}, {"a.pdf"},
                   "Rename: Refused new name"},
        RenameCase{"ControlCharacterInTheName", {}, {"a.pdf"}, {"a.pdf"}, "x\ny", {"a.pdf"},
                   {"a.pdf"}, "Rename: Refused new name"},
        RenameCase{"EmptyName", {}, {"a.pdf"}, {"a.pdf"}, "", {"a.pdf"}, {"a.pdf"},
                   "Rename: Refused new name"},
        // Files that are no records are renamed too, and take their numbers.
        RenameCase{"NotARecord", {"other.pdf"}, {"a.pdf"}, {"other.pdf", "a.pdf"}, "Report",
                   {"Report(1).pdf"}, {"Report(1).pdf", "Report.pdf"}},
        RenameCase{"EmptyList", {}, {"a.pdf"}, {}, "Report", {"a.pdf"}, {"a.pdf"}}),
    [](const testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

TEST_F(RecentFiles, FailedRenameIsLoggedWithBothPaths) {
    auto manager = makeManager();
    // Lies in a subfolder, so the logged target also shows that the new name is placed beside the
    // document.
    const QString a = document("sub/a.pdf");
    manager->Add(record(a));
    QFile::remove(a);  // the record stays, the file has gone
    LogCapture log;
    manager->Rename({a}, "Report");
    const std::string expected = std::string(kPrefix) + "Rename: Cannot rename " + a.toStdString() + " to " +
                                 QFileInfo(a).absolutePath().toStdString() + "/Report.pdf";
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, expected)) << log.dump();
    // The entry keeps its old path after a failed rename, so the list never names a file that was
    // not created.
    EXPECT_EQ(manager->GetDocumentPath(0), a);
}

}  // namespace
}  // namespace Zarvel::PDF
