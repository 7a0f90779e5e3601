/*
 * Drives UnencryptDocWrapper against real encrypted PDFs in a temporary folder, between a scripted
 * inner converter that records the tasks it receives and a registry that records engine calls. The
 * fixture builds a fresh set of these for each test. A test hands a task to ConvertFile, reads the
 * decrypted copy's path from the recorded task, then emits the inner converter's signals by hand
 * with that path. This shows whether the wrapper reports under the source's name and when it
 * removes the copy.
 */
#include <Convoria/UnencryptDocWrapper.h>

#include <Diskwell/FSOnIOTypes.h>
#include <Foundation/WorkFolder.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <TestSupport/EngineTapRegistry.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/ScriptedConverter.h>
#include <TestSupport/TempDir.h>
#include <Uniqora/Uniqora.h>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>

#include <sys/stat.h>

namespace Zarvel::PDF::Converter {
namespace {

namespace Fx = Zarvel::Test::Fixtures;
using Single = QOverload<const QString&, const QString&, AbstractConverter::ResultOptions>;

// The log test searches for this text, so it must not occur by chance in a path or a message.
constexpr const char* kPassword = "s3cret-user";

class UnencryptDocWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry = std::make_shared<Zarvel::Test::EngineTapRegistry>(std::make_shared<Core::DocumentRegistry>(nullptr));
        inner = std::make_shared<Zarvel::Test::ScriptedConverter>();
        wrapper = std::make_unique<UnencryptDocWrapper>(std::make_shared<Uniqora>(), inner, registry,
                                                        std::make_shared<FSOnIOTypes>());
        locked = dir.filePath("Locked report.pdf");
        // Opening this file takes kPassword. The space in its name also checks that the name
        // survives the trip into the copy.
        ASSERT_TRUE(Fx::WriteEncryptedPdf(locked.toStdString(), 2, kPassword, "owner", Fx::kAllPermissions));
        restricted = dir.filePath("restricted.pdf");
        // The empty user password lets this file open without one, but its permissions grant
        // printing only, so extracting pages stays protected until it is decrypted.
        ASSERT_TRUE(Fx::WriteEncryptedPdf(restricted.toStdString(), 3, "", "owner", Fx::Print));
    }

    // Builds a task that asks for a decrypted export. An empty password leaves the key out
    // altogether, which is the case for the restricted file.
    static AbstractConverter::Task Exporting(const QString& source, const std::string& password) {
        AbstractConverter::Task task{"docx", source, "/out/x.docx", {}};
        task.options["need_export"] = false;  // only the key counts
        if (!password.empty())
            task.options["password"] = password;
        // Stands for an option that must reach the inner converter, while "password" and
        // "need_export" are taken out on the way.
        task.options["leave_in_temp"] = true;
        return task;
    }

    // Declared first and so destroyed last: the source files outlive the wrapper.
    Zarvel::Test::TempDir dir;
    // The wrapper does not keep the registry alive, so the fixture has to hold it for as long as
    // conversions are expected to work.
    std::shared_ptr<Zarvel::Test::EngineTapRegistry> registry;
    std::shared_ptr<Zarvel::Test::ScriptedConverter> inner;
    std::unique_ptr<UnencryptDocWrapper> wrapper;
    QString locked;
    QString restricted;
};

TEST_F(UnencryptDocWrapperTest, ConvertsAPrivateDecryptedCopyAndReportsUnderTheSource) {
    for (const auto& [source, password] : {std::pair{locked, std::string(kPassword)}, std::pair{restricted, std::string()}}) {
        SCOPED_TRACE(source.toStdString());
        // Recorded tasks pile up across passes; without this, front() would still be the first
        // pass's task.
        inner->tasks.clear();
        ASSERT_TRUE(wrapper->ConvertFile(Exporting(source, password)));
        ASSERT_EQ(inner->tasks.size(), 1u);
        const AbstractConverter::Task& seen = inner->tasks.front();
        const QString copy = seen.source;
        EXPECT_NE(copy, source);
        EXPECT_EQ(QFileInfo(copy).fileName(), QFileInfo(source).fileName());
        EXPECT_EQ(seen.destination, "/out/x.docx");
        EXPECT_EQ(seen.options.count("password"), 0u);
        EXPECT_EQ(seen.options.count("need_export"), 0u);
        EXPECT_EQ(seen.options.count("leave_in_temp"), 1u);
        struct stat info {};
        // Goes up two levels: from F/S/name.pdf the inner call gives F/S and the outer one F, the
        // folder that must be closed to other users.
        const QString folder = QFileInfo(QFileInfo(copy).path()).path();
        ASSERT_EQ(::stat(folder.toUtf8().constData(), &info), 0);
        // The mask drops the file type bits that st_mode also carries, leaving the permissions
        // alone to compare.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat(copy.toUtf8().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_TRUE(copy.startsWith(Zarvel::Core::RunWorkFolder() + "/")) << "never in the shared temporary folder";
        // The copy opens without a password and without restrictions.
        const auto opened = registry->Open(ioPath(copy.toStdString()));
        // A negative id means the document did not open, and the calls below need a valid one.
        ASSERT_GE(opened.first, 0);
        EXPECT_FALSE(registry->GetView(opened.first)->IsExtractingPagesProtected());
        registry->Close(opened.first);

        QSignalSpy started(wrapper.get(), &AbstractConverter::ConvertationStarted);
        // Finished is overloaded, so Single selects the form for one destination.
        QSignalSpy finished(wrapper.get(), Single::of(&AbstractConverter::Finished));
        // The inner converter knows only the copy, so its signals carry that path; the wrapper has
        // to translate it back to the source.
        emit inner->ConvertationStarted(copy);
        emit inner->Finished(copy, QString("/out/x.docx"), AbstractConverter::DestinationName);
        ASSERT_EQ(started.count(), 1);
        EXPECT_EQ(started[0][0].toString(), source);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished[0][0].toString(), source);
        // No event loop runs in between, so the copy must be removed while Finished is being
        // handled.
        EXPECT_FALSE(QFileInfo::exists(copy));
    }
}

TEST_F(UnencryptDocWrapperTest, TheCopyGoesOnEveryEnding) {
    // "destroyed" has to stay last: it leaves wrapper null, and a further pass would call
    // ConvertFile through it.
    for (const char* ending : {"failed", "refused", "cancelled", "destroyed"}) {
        SCOPED_TRACE(ending);
        const std::string end = ending;
        inner->tasks.clear();
        // Set anew on each pass, so that the refusal does not carry over to "cancelled" and
        // "destroyed".
        inner->accept = end != "refused";
        const bool started = wrapper->ConvertFile(Exporting(locked, kPassword));
        EXPECT_EQ(started, end != "refused");
        // A refused task is recorded as well, which is how the copy's path is known in that case.
        ASSERT_EQ(inner->tasks.size(), 1u);
        const QString copy = inner->tasks.front().source;
        if (end == "failed") {
            QSignalSpy failed(wrapper.get(), &AbstractConverter::Failed);
            emit inner->Failed(copy, AbstractConverter::ConversionFailed);
            ASSERT_EQ(failed.count(), 1);
            EXPECT_EQ(failed[0][0].toString(), locked);
        } else if (end == "cancelled") {
            EXPECT_TRUE(wrapper->CancelConvertation());
        } else if (end == "destroyed") {
            wrapper.reset();
        }
        // "refused" has no branch above: by the time ConvertFile returns false, the copy must
        // already be gone.
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).path()));
    }
}

// Without the "need_export" key the source goes through unchanged and the engine is not touched,
// yet the password is still removed.
TEST_F(UnencryptDocWrapperTest, PlainTasksPassWithoutTheirSecrets) {
    AbstractConverter::Task task{"txt", "/in/a.pdf", "/out/a.txt", {}};
    task.options["password"] = std::string("never");
    ASSERT_TRUE(wrapper->ConvertFile(task));
    ASSERT_EQ(inner->tasks.size(), 1u);
    EXPECT_EQ(inner->tasks[0].source, "/in/a.pdf");
    EXPECT_EQ(inner->tasks[0].options.count("password"), 0u);
    EXPECT_EQ(registry->Calls().size(), 0u);
}

TEST_F(UnencryptDocWrapperTest, FailuresBeforeTheInnerConverterStartNothing) {
    // A failed save still closes the document.
    registry->RefuseNext("SaveDecryptedCopy");
    EXPECT_FALSE(wrapper->ConvertFile(Exporting(locked, kPassword)));
    // Exactly one Close shows that the document had been opened before the save was refused, and
    // was not left open.
    EXPECT_EQ(registry->Count("Close"), 1);
    // A wrong password opens nothing.
    EXPECT_FALSE(wrapper->ConvertFile(Exporting(locked, "wrong")));
    EXPECT_TRUE(inner->tasks.empty());

    // A registry that is gone: false, and no engine call.
    registry->ClearCalls();
    std::weak_ptr<Zarvel::Test::EngineTapRegistry> gone;
    {
        // The only owning pointer to this registry; it ends with the block, while the wrapper
        // built on it lives on.
        auto temporary = std::make_shared<Zarvel::Test::EngineTapRegistry>(std::make_shared<Core::DocumentRegistry>(nullptr));
        gone = temporary;
        wrapper = std::make_unique<UnencryptDocWrapper>(std::make_shared<Uniqora>(), inner, temporary,
                                                        std::make_shared<FSOnIOTypes>());
    }
    // Holds only if the wrapper took no ownership; otherwise the call below would find a live
    // registry and prove nothing.
    ASSERT_TRUE(gone.expired());
    EXPECT_FALSE(wrapper->ConvertFile(Exporting(locked, kPassword)));
    EXPECT_TRUE(inner->tasks.empty());
}

TEST_F(UnencryptDocWrapperTest, NoLogLineHoldsThePassword) {
    const int verbosity = FLAGS_v;
    // Raises the verbosity so that detailed messages are captured too, for the right password as
    // well as the wrong one.
    FLAGS_v = 50;
    Zarvel::Test::LogCapture log;
    ASSERT_TRUE(wrapper->ConvertFile(Exporting(locked, kPassword)));
    EXPECT_FALSE(wrapper->ConvertFile(Exporting(locked, "wrong-guess")));
    FLAGS_v = verbosity;
    // Guards the loop below, which would pass trivially if nothing had been captured.
    EXPECT_TRUE(log.contains(" with using password"));
    for (const auto& entry : log.entries()) {
        EXPECT_EQ(entry.text.find(kPassword), std::string::npos) << entry.text;
        EXPECT_EQ(entry.text.find("wrong-guess"), std::string::npos) << entry.text;
    }
}

}  // namespace
}  // namespace Zarvel::PDF::Converter
