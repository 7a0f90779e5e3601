// The file a document is read from: known by the descriptor the engine read, its bytes out of
// reach of another program's rewrite, and why a file cannot be read at all.
#include "EngineTestSupport.h"

#include <Pagiron/FileIdentity.h>

#include <QFile>

#include <cstdio>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::Test::Fixtures;

std::optional<IDocumentRegistry::OpenOutcome> ReadInBackground(IDocumentRegistry& registry, const std::string& path) {
    std::optional<IDocumentRegistry::OpenOutcome> outcome;
    registry.OpenInBackground(path, {}, [&](const IDocumentRegistry::OpenOutcome& answer) { outcome = answer; });
    EXPECT_TRUE(WaitFor([&] { return outcome.has_value(); })) << path;
    return outcome;
}

// Writes the other file's bytes into the file itself, as `cp` does: the same inode.
void RewriteInPlace(const std::string& path, const std::string& from) {
    QFile source(QString::fromStdString(from)), target(QString::fromStdString(path));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_GT(target.write(source.readAll()), 0);
}

TEST_F(EngineTest, ADocumentKnowsTheFileItWasReadFromNotTheOnePutInItsPlace) {
    const std::string path = Numbered(2, "doc.pdf"), theirs = Numbered(3, "theirs.pdf");
    const FileIdentity opened = FileIdentity::Of(path);
    // Another program renames its file over the name while the reader has it open.
    Core::Testing::OnRead([&] { ASSERT_EQ(std::rename(theirs.c_str(), path.c_str()), 0); });
    const auto outcome = ReadInBackground(*registry, path);
    Core::Testing::OnRead(nullptr);
    ASSERT_TRUE(outcome && outcome->id >= 0);
    const auto view = registry->GetView(outcome->id);
    EXPECT_EQ(view->GetPageCount(), 2);
    const FileIdentity read = view->GetFileIdentity();
    EXPECT_TRUE(read.IsSameFile(opened));
    EXPECT_EQ(read.size, opened.size);
    EXPECT_EQ(read.ChangeAt(path), FileChange::Replaced);

    // Once saved, the document holds the file it wrote.
    ASSERT_TRUE(registry->GetController(outcome->id)->Save());
    EXPECT_EQ(view->GetFileIdentity().ChangeAt(path), FileChange::None);
    EXPECT_EQ(FileIdentity::Of(path).ChangeAt(path), FileChange::None);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(view->GetFileIdentity().ChangeAt(path), FileChange::Gone);
}

// A file up to the copy limit is read from a private copy: rewritten in place (same inode,
// other bytes), the document still has every page of its own and saves them; beyond the
// limit the engine says that it does not have them.
TEST_F(EngineTest, AFileRewrittenInPlaceLeavesADocumentReadFromItsCopyWhole) {
    const std::string theirs = Numbered(3, "theirs.pdf");
    const struct {
        const char* name;
        std::uint64_t copyLimit;
        bool keeps;
    } cases[] = {{"copied", Core::RegistryOptions{}.privateCopyLimit, true}, {"beyond the copy limit", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Core::RegistryOptions options;
        options.privateCopyLimit = c.copyLimit;
        options.renderThreads = 3;
        Core::DocumentRegistry engine(nullptr, options);
        const std::string path = Numbered(6, std::string(c.name) + ".pdf");
        const auto outcome = ReadInBackground(engine, path);
        ASSERT_TRUE(outcome && outcome->id >= 0);
        const auto view = engine.GetView(outcome->id);
        EXPECT_EQ(view->KeepsItsBytes(), c.keeps);
        RewriteInPlace(path, theirs);
        EXPECT_EQ(view->GetFileIdentity().ChangeAt(path), FileChange::Rewritten);
        if (!c.keeps)
            continue;
        ASSERT_EQ(view->GetPageCount(), 6);
        for (int i = 0; i < 6; ++i) {
            const auto info = view->GetPage(i)->GeneratePageInfo();
            EXPECT_EQ(static_cast<int>(info.right - info.left), NumberedPageWidth(i)) << "page " << i;
            EXPECT_FALSE(view->GetPage(i)->RenderImage(QSizeF(60, 80)).isNull()) << "page " << i;
        }
        ASSERT_TRUE(engine.GetController(outcome->id)->Save());
        const auto [saved, locked] = engine.Open(path);
        ASSERT_GE(saved, 0);
        EXPECT_EQ(engine.GetView(saved)->GetPageCount(), 6) << "the other program's pages were saved";
    }
}

TEST_F(EngineTest, AFileThatCannotBeReadSaysWhy) {
    const std::string folder = dir.makeDir("folder").toStdString();
    const std::string pipe = Path("pipe.pdf");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string unreadable = Numbered(1, "unreadable.pdf");
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    const struct {
        const char* name;
        std::string path;
        FileProblem problem;
    } cases[] = {
        {"missing", Path("missing.pdf"), FileProblem::Missing},
        {"in a missing folder", Path("nowhere/missing.pdf"), FileProblem::Missing},
        {"a folder", folder, FileProblem::Folder},
        {"a pipe, not waited on", pipe, FileProblem::NotAFile},
        // Root reads it all the same.
        {"no permission", unreadable, geteuid() == 0 ? FileProblem::None : FileProblem::NoPermission},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProblemOpening(c.path), c.problem);
        const auto outcome = ReadInBackground(*registry, c.path);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->problem, c.problem);
        EXPECT_EQ(outcome->id >= 0, c.problem == FileProblem::None);
    }
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
