// The document's file as the engine read it, against what other programs do to it meanwhile:
// replaced while it is read, rewritten in place, moved or removed; and the open road's thread.
#include "Harness.h"

#include <Foliandra/Model/DocumentFile.h>
#include <Foliandra/Model/PagesModel.h>
#include <FontsProvider/SystemFonts.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>

#include <SaveAnswer.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace Zarvel::PDF::Testing {
namespace {

class ChangedFileTest : public ControllerTest {
protected:
    ChangedFileTest() { MakeController(); }
    ~ChangedFileTest() override { Core::Testing::OnRead(nullptr); }

    // Over an engine with these options in place of the default one.
    void UseEngine(const Core::RegistryOptions& options) {
        controller.reset();
        tap = std::make_shared<Zarvel::Test::EngineTapRegistry>(
            std::make_shared<Core::DocumentRegistry>(std::make_shared<Fonts::LazySystemFontProviderFactory>(), options));
        registry = std::make_shared<LiveDocuments>(tap);
        MakeController();
    }

    // Whether the document was saved, once its write answered.
    bool Save(int id) {
        const int before = static_cast<int>(Events("TrackDocumentSaved").size());
        bool started = false;
        EXPECT_TRUE(
            QMetaObject::invokeMethod(controller.get(), "SaveDocument", Q_RETURN_ARG(bool, started), Q_ARG(int, id)));
        return started && SaveAnswers(before + 1).value(before).endsWith(" 1");
    }

    // Page widths of the file as another reader finds it: numbered pages tell themselves apart.
    static std::vector<int> WidthsOnDisk(const QString& path) {
        Core::DocumentRegistry reader(nullptr);
        const long long id = reader.Open(ioPath(QFile::encodeName(path).toStdString())).first;
        std::vector<int> widths;
        if (id < 0)
            return widths;
        const auto view = reader.GetView(id);
        for (int i = 0; i < view->GetPageCount(); ++i) {
            const auto info = view->GetPage(i)->GeneratePageInfo();
            widths.push_back(static_cast<int>(info.width));
        }
        return widths;
    }

    static std::vector<int> Numbered(int pages) {
        std::vector<int> widths;
        for (int i = 0; i < pages; ++i)
            widths.push_back(static_cast<int>(Zarvel::Test::Fixtures::NumberedPageWidth(i)));
        return widths;
    }

    // As `cp` writes over a file: the same inode, other bytes.
    static void RewriteInPlace(const QString& path, const QString& from) {
        QFile source(from), target(path);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(target.write(source.readAll()), 0);
    }

    QStringList Questions() const {
        QStringList questions;
        for (const auto& [question, buttons] : ui->saveQuestions)
            questions << question;
        return questions;
    }
};

// The app's road into a document reads the file on the engine's thread, not the GUI thread.
TEST_F(ChangedFileTest, FilesAreReadOffTheGuiThread) {
    std::atomic<int> reads{0}, onGuiThread{0};
    Core::Testing::OnRead([&] {
        ++reads;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++onGuiThread;
    });
    EXPECT_GE(OpenId(Pdf("a.pdf")), 0);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(onGuiThread, 0) << "the file was read on the GUI thread";
}

// Replaced by a rename while it is read: the document is the file read, the file on disk is
// another program's, and Save asks before writing over it.
TEST_F(ChangedFileTest, AFileReplacedWhileItIsReadIsNotOverwrittenWithoutAQuestion) {
    const QString path = Pdf("doc.pdf", 2), theirs = Pdf("theirs.pdf", 3);
    Core::Testing::OnRead([&] {
        std::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData());
    });
    const int id = OpenId(path);
    Core::Testing::OnRead(nullptr);
    ASSERT_GE(id, 0);
    PagesModel* model = Model(id);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(model->File().ChangedSinceSynced());

    ui->saveAnswer = IDocumentInteractions::Cancelled;
    EXPECT_FALSE(Save(id));
    ASSERT_EQ(Questions().size(), 1);
    EXPECT_TRUE(Questions()[0].contains("has been changed by another program")) << Questions()[0].toStdString();
    EXPECT_EQ(WidthsOnDisk(path), Numbered(3)) << "the other program's version was overwritten";
}

// `cp short.pdf over.pdf` over an open document: the notice comes, "Keep this version" keeps
// every page of the document with the user's edit, and Save (asked first) writes that version.
TEST_F(ChangedFileTest, KeepingTheVersionOfAFileRewrittenInPlaceKeepsWhatTheUserSees) {
    const QString path = Pdf("long.pdf", 8), theirs = Pdf("short.pdf", 3);
    const int id = OpenId(path);
    ASSERT_GE(id, 0);
    PagesModel* model = Model(id);
    DocumentFile& file = model->File();
    QSignalSpy notices(&file, &DocumentFile::changedOnDiskChanged);
    RewriteInPlace(path, theirs);
    ASSERT_TRUE(notices.wait(5000)) << "no notice of the rewrite";
    EXPECT_TRUE(file.IsChangeNoticed());
    EXPECT_FALSE(file.IsVersionLost());
    EXPECT_FALSE(file.IsGone());
    file.keepOpenVersion();
    EXPECT_FALSE(file.IsChangeNoticed());

    const auto view = registry->GetView(id);
    ASSERT_EQ(view->GetPageCount(), 8);
    EXPECT_FALSE(view->GetPage(7)->RenderImage(QSizeF(62, 80)).isNull()) << "a page of the user's version is gone";
    controller->rotatePages(id, {0}, true);
    Settle();
    ui->saveAnswer = IDocumentInteractions::Accepted;
    EXPECT_TRUE(Save(id));
    ASSERT_EQ(Questions().size(), 1);
    EXPECT_TRUE(Questions()[0].contains("Overwrite it with this version?")) << Questions()[0].toStdString();
    std::vector<int> expected = Numbered(8);
    expected[0] = static_cast<int>(Zarvel::Test::Fixtures::kPageHeight);  // turned
    EXPECT_EQ(WidthsOnDisk(path), expected);
    EXPECT_FALSE(file.ChangedSinceSynced());
}

// Beyond the private copy's limit the document read part of its bytes from the rewritten file:
// it says so, "Keep this version" cannot keep it, and Save will not write the mix over the file.
TEST_F(ChangedFileTest, AVersionTheProgramNoLongerHasIsNotSavedAsTheUsers) {
    Core::RegistryOptions options;
    options.privateCopyLimit = 0;
    UseEngine(options);
    const QString path = Pdf("long.pdf", 8), theirs = Pdf("short.pdf", 3);
    const int id = OpenId(path);
    ASSERT_GE(id, 0);
    DocumentFile& file = Model(id)->File();
    QSignalSpy notices(&file, &DocumentFile::changedOnDiskChanged);
    RewriteInPlace(path, theirs);
    ASSERT_TRUE(notices.wait(5000)) << "no notice of the rewrite";
    EXPECT_TRUE(file.IsVersionLost());
    file.keepOpenVersion();
    EXPECT_TRUE(file.IsChangeNoticed()) << "a version it no longer has was kept";

    ui->saveAnswer = IDocumentInteractions::Accepted;
    EXPECT_FALSE(Save(id));
    EXPECT_EQ(WidthsOnDisk(path), Numbered(3)) << "the file was written over with a mix of both versions";
    EXPECT_FALSE(Events("errorDialogRequested").isEmpty()) << "the user was not told";
    const QString elsewhere = dir.filePath("what I have.pdf");
    EXPECT_TRUE(WaitSaveAs(*Model(id), elsewhere));
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
}

// A file moved or removed is noticed as such, and Save says so instead of offering to
// overwrite a file that is not there.
TEST_F(ChangedFileTest, AMovedOrRemovedFileIsNoticedBeforeSave) {
    const struct {
        const char* name;
        std::function<void(const QString&)> act;
    } cases[] = {
        {"removed", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }},
        {"renamed", [](const QString& path) { ASSERT_TRUE(QFile::rename(path, path + ".moved")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui->saveQuestions.clear();
        const QString path = Pdf(QString("%1.pdf").arg(c.name), 2);
        const int id = OpenId(path);
        ASSERT_GE(id, 0);
        DocumentFile& file = Model(id)->File();
        QSignalSpy notices(&file, &DocumentFile::changedOnDiskChanged);
        c.act(path);
        ASSERT_TRUE(notices.wait(5000)) << "no notice";
        EXPECT_TRUE(file.IsChangeNoticed());
        EXPECT_TRUE(file.IsGone());

        ui->saveAnswer = IDocumentInteractions::Cancelled;
        EXPECT_FALSE(Save(id));
        ASSERT_EQ(Questions().size(), 1);
        EXPECT_TRUE(Questions()[0].contains("has been moved or deleted")) << Questions()[0].toStdString();
        EXPECT_FALSE(Questions()[0].contains("overwrite")) << Questions()[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
        ui->saveAnswer = IDocumentInteractions::Accepted;
        EXPECT_TRUE(Save(id));
        EXPECT_EQ(WidthsOnDisk(path), Numbered(2));
        EXPECT_FALSE(file.ChangedSinceSynced());
        controller->closeModel(id);
    }
}

// Reload takes the one road into a document: in turn after the requests before it, read off the
// GUI thread, its password asked for through the prompt that waits for its answer, a wrong one
// said to be wrong; a closed prompt leaves the document as it was.
TEST_F(ChangedFileTest, ALockedFileIsReadAgainThroughTheOpenRoad) {
    const QString locked = Encrypted("locked.pdf", "user-secret", Zarvel::Test::Fixtures::kAllPermissions);
    const int id = OpenIdOf(Open(locked, "user-secret"));
    ASSERT_GE(id, 0);
    const QString other = Encrypted("other.pdf", "other-secret", Zarvel::Test::Fixtures::kAllPermissions);
    std::atomic<int> reads{0}, onGuiThread{0};
    Core::Testing::OnRead([&] {
        ++reads;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++onGuiThread;
    });
    QSignalSpy reloaded(controller.get(), &ModelController::documentReloaded);
    events.clear();
    ui->passwords = {std::string("other-secret"), std::string("wrong"), std::string("user-secret")};
    controller->openDocuments({{"urls", Urls({other})}});
    controller->reloadDocument(id);
    Settle();
    EXPECT_EQ(Events("passwordRequested"),
              QStringList({"passwordRequested " + other, "passwordRequested " + locked,
                           "passwordRequested " + locked + " after a wrong password"}));
    EXPECT_EQ(ui->promptsAfterWrongPassword, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(reads, 5) << "each file once without its password, then once per password typed";
    EXPECT_EQ(onGuiThread, 0) << "a file was read on the GUI thread";
    ASSERT_EQ(reloaded.count(), 1);
    EXPECT_EQ(reloaded[0][0].toInt(), id);
    const int again = reloaded[0][1].toInt();
    EXPECT_FALSE(controller->GetModel(id)) << "the old document stayed open";
    ASSERT_NE(Model(again), nullptr);
    EXPECT_EQ(Model(again)->GetPageCount(), 2);
    EXPECT_EQ(Published(locked).value<QObject*>(), Model(again));

    events.clear();
    ui->passwords = {std::nullopt};
    controller->reloadDocument(again);
    Settle();
    EXPECT_EQ(Events("passwordRequested"), QStringList{"passwordRequested " + locked});
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_NE(Model(again), nullptr);
    EXPECT_TRUE(Events("documentOpenFailed").isEmpty());
    EXPECT_EQ(registry->open.size(), 2u) << "the documents shown, and nothing read for the refused reload";
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
