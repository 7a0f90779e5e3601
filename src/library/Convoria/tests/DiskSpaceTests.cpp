#include <Convoria/TempFileWrapper.h>
#include <Convoria/UnencryptDocWrapper.h>

#include <Converters/CloudController.h>
#include <Converters/Pictavo.h>
#include <Diskwell/FSOnIOTypes.h>
#include <Foundation/WorkFolder.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <TestSupport/EngineTapRegistry.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/ScopedEnvironment.h>
#include <TestSupport/ScriptedConverter.h>
#include <TestSupport/TempDir.h>
#include <Uniqora/Uniqora.h>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>

#include <functional>
#include <optional>

#include <sys/mount.h>
#include <unistd.h>

namespace Zarvel::PDF::Converter {
namespace {

namespace Fx = Zarvel::Test::Fixtures;

// A small disk for the working folders: a tmpfs mounted on a folder of its own, named by
// XDG_CACHE_HOME while the object lives. Mounting needs root.
class SmallCacheDisk {
public:
    SmallCacheDisk(const QString& folder, qint64 bytes) : folder_(folder) {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
        if (mounted_)
            cache_.emplace("XDG_CACHE_HOME", folder);
    }
    ~SmallCacheDisk() {
        cache_.reset();
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
    std::optional<Zarvel::Test::ScopedEnvironment> cache_;
};

// The files under a folder, folders left out.
QStringList FilesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Each road that writes into the working folders (a decrypted copy, a document's copy for its
// program, page images) asks for room first: on a disk without it the task fails as such,
// before anything is written, and leaves nothing behind.
TEST(DiskSpaceTest, ATaskWithoutRoomOnTheWorkingFoldersDiskFailsAsSuchAndLeavesNothing) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small disk needs root";
    Zarvel::Test::TempDir dir;
    // 70 MiB leaves 6 MiB above the spare room every task keeps.
    SmallCacheDisk disk(dir.makeDir("cache"), qint64(70) << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "this system does not let the test mount a tmpfs";

    const auto registry = std::make_shared<Zarvel::Test::EngineTapRegistry>(std::make_shared<Core::DocumentRegistry>(nullptr));
    const QString locked = dir.filePath("locked.pdf");
    ASSERT_TRUE(Fx::WriteEncryptedPdf(locked.toStdString(), 1, "user", "owner", Fx::kAllPermissions));
    ASSERT_TRUE(QFile(locked).resize(qint64(40) << 20));
    QFile text(dir.writeFile("long.txt", "text\n"));
    ASSERT_TRUE(text.resize(qint64(20) << 20));
    const QString a4 = dir.filePath("a4.pdf");
    ASSERT_TRUE(Fx::WriteNumberCodedPdf(a4.toStdString(), {{595, 842, 0}}));

    AbstractConverter::Task copy{"docx", locked, dir.filePath("locked.docx"), {}};
    copy.options["need_export"] = true;
    copy.options["password"] = std::string("user");
    const struct {
        const char* road;
        std::function<std::shared_ptr<AbstractConverter>()> base;
        AbstractConverter::Task task;
    } cases[] = {
        {"decrypted copy", [] { return std::make_shared<Zarvel::Test::ScriptedConverter>(); }, copy},
        {"document for its program",
         [] { return std::make_shared<CloudController>(std::make_shared<Uniqora>()); },
         {"pdf", text.fileName(), dir.filePath("long.pdf"), {}}},
        {"page images", [&] { return std::make_shared<Pictavo>(registry); }, {"png", a4, dir.filePath("a4.png"), {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        registry->ClearCalls();
        const auto names = std::make_shared<Uniqora>();
        const auto files = std::make_shared<FSOnIOTypes>();
        UnencryptDocWrapper chain(names, std::make_shared<TempFileWrapper>(names, c.base(), files), registry, files);
        QSignalSpy failed(&chain, &AbstractConverter::Failed);
        ASSERT_TRUE(chain.ConvertFile(c.task));
        if (failed.count() == 0 && !failed.wait(10000)) {
            ADD_FAILURE() << "the task did not fail";
            continue;
        }
        EXPECT_EQ(failed[0][1].value<AbstractConverter::ErrorType>(), AbstractConverter::NotEnoughSpace);
        EXPECT_EQ(registry->Count("SaveDecryptedCopy"), 0);
        const QStringList left = FilesUnder(Zarvel::Core::RunWorkFolder());
        EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.task.destination));
    }
}

}  // namespace
}  // namespace Zarvel::PDF::Converter
