/*
 * Checks how the getting-started document is copied from the program's resources into a folder
 * under the user's documents. The tests work on the real documents location: the fixture makes the
 * folder, a test lets the worker copy, and the teardown deletes the folder with its contents. The
 * stub worker is tested without the fixture and must leave no folder behind.
 */
#include <Foliandra/GettingStarted/GettingStartedWorker.h>

#include <Resora/Resora.h>

#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTranslator>

namespace Zarvel::PDF {
namespace {

using Zarvel::Test::LogCapture;

// Ends in a slash, so a file name can be appended directly.
QString ExpectedFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           "/Folvane by Zarvel/GettingStarted22/";
}

QString Text(const ioPath& path) {
    return QString::fromStdString(path.utf8string());
}

// A file that can't be opened reads as empty, so two missing files would compare as equal. The
// copy test therefore first asserts that the source starts with a PDF header.
QByteArray Content(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Gives the document another name, as a translation would.
class RenamingTranslator : public QTranslator {
public:
    // A QTranslator without loaded data reports itself as empty, and installTranslator returns
    // false for such a one, which would fail the assertion in the test.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (QByteArray(context) == "ApplicationController" &&
            QByteArray(sourceText) == "Getting Started.pdf") {
            return "Erste Schritte.pdf";
        }
        // A null string means that there is no translation here, so other texts keep their source
        // wording.
        return {};
    }
};

class GettingStartedWorkerTest : public ::testing::Test {
protected:
    // The worker is a member and so is built before this runs; it exists before the folder does.
    void SetUp() override { QDir().mkpath(ExpectedFolder()); }
    void TearDown() override { QDir(ExpectedFolder()).removeRecursively(); }

    Default::GettingStartedWorker worker{std::make_shared<const Resora>(nullptr)};
};

TEST_F(GettingStartedWorkerTest, CopiesTheShippedDocumentIntoTheFolder) {
    EXPECT_TRUE(worker.IsGettingStartedAvailable());
    EXPECT_EQ(Text(worker.GetFolderPath()), ExpectedFolder());
    EXPECT_EQ(Text(worker.GetPathToFile()), ExpectedFolder() + "Getting Started.pdf");
    EXPECT_FALSE(worker.DoesFileExistsInDocuments());

    const QString source = QCoreApplication::applicationDirPath() + "/resources/Getting Started.pdf";
    ASSERT_TRUE(Content(source).startsWith("%PDF-"));
    LogCapture log;
    worker.CopyGettingStartedToDocuments();
    EXPECT_TRUE(worker.DoesFileExistsInDocuments());
    // Compares the bytes, since a truncated copy would also pass the check for existence.
    EXPECT_EQ(Content(Text(worker.GetPathToFile())), Content(source));
    EXPECT_EQ(log.count(google::GLOG_ERROR), 0) << log.dump();

    // A copied worker has to find the same document as the one it was copied from.
    Default::GettingStartedWorker copy(worker);
    EXPECT_TRUE(copy.DoesFileExistsInDocuments());
}

TEST_F(GettingStartedWorkerTest, AnExistingCopyIsNotOverwritten) {
    QFile existing(ExpectedFolder() + "Getting Started.pdf");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("user's own");
    // Closing flushes the text to disk before the worker tries to copy over it.
    existing.close();
    LogCapture log;
    worker.CopyGettingStartedToDocuments();
    // The message is compared up to the error string, whose wording comes from the system.
    EXPECT_TRUE(log.contains(google::GLOG_ERROR,
                             "GettingStartedWorker::CopyGettingStartedToDocuments: Cannot copy: " +
                                 QCoreApplication::applicationDirPath().toStdString() +
                                 "/resources/Getting Started.pdf to " +
                                 ExpectedFolder().toStdString() + "Getting Started.pdf error string: "))
        << log.dump();
    EXPECT_EQ(Content(existing.fileName()), "user's own");
}

TEST_F(GettingStartedWorkerTest, ATranslatedNameWithoutItsDocumentCopiesNothing) {
    RenamingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    // The worker was built before the translator was installed, yet it reports the new name, so
    // the name is translated at the time of the call.
    EXPECT_EQ(Text(worker.GetPathToFile()), ExpectedFolder() + "Erste Schritte.pdf");
    LogCapture log;
    worker.CopyGettingStartedToDocuments();
    QCoreApplication::removeTranslator(&translator);
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "Original Getting Started document doesn't exists"))
        << log.dump();
    // A failed copy must not leave an empty or partial file under the translated name.
    EXPECT_EQ(QDir(ExpectedFolder()).entryList(QDir::Files), QStringList());
}

TEST(StubGettingStartedWorkerTest, ThereIsNoDocument) {
    Stub::GettingStartedWorker stub(std::make_shared<const Resora>(nullptr));
    EXPECT_FALSE(stub.IsGettingStartedAvailable());
    EXPECT_FALSE(stub.DoesFileExistsInDocuments());
    EXPECT_TRUE(stub.GetFolderPath().empty());
    EXPECT_TRUE(stub.GetPathToFile().empty());
    stub.CopyGettingStartedToDocuments();
    // Holds because this test has no fixture to make the folder, and the fixture's teardown
    // removes it after the other tests.
    EXPECT_FALSE(QDir(ExpectedFolder()).exists());
}

}  // namespace
}  // namespace Zarvel::PDF
