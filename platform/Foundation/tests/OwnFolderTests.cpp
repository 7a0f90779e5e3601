/*
 * Checks that OwnFolder and RemoveTree work inside the program's folder without touching what
 * links, pipes or other planted entries lead to. The main test runs every operation against every
 * kind of planting, each pair in a fresh folder, and compares the outside folder with a snapshot.
 * The work happens in a child process under a normal user, so checks there return a count of
 * failures which the parent then expects to be 0.
 */
#include <Foundation/OwnFolder.h>

#include <TestSupport/HostileFolders.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Zarvel::Core;
using Zarvel::Test::Planted;

namespace {

// Failures found in a child process, printed there and counted in its exit code.
int Failed(bool failed, const QString& what) {
    if (failed)
        std::fprintf(stderr, "  %s\n", qPrintable(what));
    return failed ? 1 : 0;
}

// The program's folder `own` with one planted entry beside a file of its own, next to the
// outside folder the planting reaches.
struct Scene {
    QString own;
    QString outside;
    // The outside folder's state once the entry is planted, which the operation must leave
    // unchanged.
    QStringList before;
};

// Builds the scene in the child process, so a planting that fails is printed rather than asserted.
Scene Plant(const QString& root, Planted what) {
    Scene scene{root + "/own", root + "/outside", {}};
    QDir().mkpath(scene.own);
    QFile(scene.own + "/own.txt").open(QIODevice::WriteOnly);
    if (!Zarvel::Test::Plant(what, scene.own, "entry", scene.outside))
        std::fprintf(stderr, "  cannot plant %s\n", Zarvel::Test::NameOf(what));
    // Taken after the planting, which may itself create or fill the outside folder; an earlier
    // snapshot would report that as damage.
    scene.before = Zarvel::Test::TreeState(scene.outside);
    return scene;
}

// Runs as a normal user, where file modes count: root would hide the chmod through a link.
TEST(OwnFolderTest, CleanUpAndReadsNeverReachWhatAPlantedEntryPointsTo) {
    const Zarvel::Test::NormalUser user;
    using Check = std::function<int(const Scene&, bool special)>;
    // Each check returns how many of its expectations failed, so several problems in one row add
    // up.
    const struct {
        const char* operation;
        Check check;
    } operations[] = {
        {"removing the folder", [](const Scene& scene, bool) {
             // Everything goes by its name: links themselves, a pipe or socket unopened.
             return Failed(!RemoveTree(scene.own), "the result") +
                    Failed(QFileInfo::exists(scene.own + "/own.txt"), "a file of its own is left") +
                    Failed(QFileInfo::exists(scene.own), "the folder");
         }},
        {"removing the entry", [](const Scene& scene, bool) {
             const OwnFolder own(scene.own);
             const bool removed = own.Remove("entry");
             // KindOf returns no value for a name that is gone, which confirms the removal
             // independently of what Remove reported.
             const bool left = own.KindOf("entry").has_value();
             return Failed(!removed || left, "the entry") +
                    Failed(!QFileInfo::exists(scene.own + "/own.txt"), "a file beside it went");
         }},
        {"reading the entry", [](const Scene& scene, bool) {
             // Only a regular file is opened: never a link's target, never a pipe to wait on.
             const int fd = OwnFolder(scene.own).OpenFile("entry");
             // The caller owns the descriptor. After the close only its number is used, to tell
             // whether the opening had succeeded.
             if (fd >= 0)
                 ::close(fd);
             // The counterpart: a regular file in the same folder must open, or refusing
             // everything would pass as well.
             const int own = OwnFolder(scene.own).OpenFile("own.txt");
             if (own >= 0)
                 ::close(own);
             return Failed(fd >= 0, "it was opened") + Failed(own < 0, "a regular file was not");
         }},
        {"listing the folder", [](const Scene& scene, bool special) {
             const auto kind = OwnFolder(scene.own).KindOf("entry");
             // Pipes and sockets count as Other. Of the remaining plantings, a symbolic link must
             // be reported as a link and not as the folder or file behind it; anything else is
             // expected to be a folder.
             const OwnFolder::Kind expected =
                 special ? OwnFolder::Kind::Other
                         : QFileInfo(scene.own + "/entry").isSymLink() ? OwnFolder::Kind::Link : OwnFolder::Kind::Folder;
             return Failed(kind != expected, "its kind");
         }},
    };
    int row = 0;
    for (const Planted what : Zarvel::Test::kEveryPlanting) {
        for (const auto& operation : operations) {
            // A new number for each pair, as in /row1 and /row2, keeps the leftovers of one run
            // out of the next.
            const QString root = user.Folder() + QString("/row%1").arg(++row);
            // An EXPECT inside the child would be recorded in the child's memory and lost, so the
            // result travels back as a number.
            const int failures = user.Run([&] {
                const Scene scene = Plant(root, what);
                const bool special = what == Planted::Pipe || what == Planted::Socket;
                return operation.check(scene, special) +
                       Failed(Zarvel::Test::TreeState(scene.outside) != scene.before, "something outside changed");
            });
            EXPECT_EQ(failures, 0) << operation.operation << " with " << Zarvel::Test::NameOf(what)
                                   << " (-1: it blocked or died)";
        }
    }
}

TEST(OwnFolderTest, AFolderThatIsALinkIsRefusedWhole) {
    const Zarvel::Test::NormalUser user;
    const int failures = user.Run([&] {
        const QString outside = user.Folder() + "/outside";
        const QString own = user.Folder() + "/own";
        QDir().mkpath(outside);
        QFile(outside + "/crash-1-1.raw").open(QIODevice::WriteOnly);
        // Here the folder's own name is the link, not an entry inside it. Opening it would make
        // every later operation act on the outside folder.
        QFile::link(outside, own);
        const QStringList before = Zarvel::Test::TreeState(outside);
        const OwnFolder folder(own);
        // A refused folder must act as empty: no entries, no file to open and nothing to remove,
        // although the named file exists behind the link.
        return Failed(folder.IsOpen() || !folder.Entries().empty(), "it was opened") +
               Failed(folder.OpenFile("crash-1-1.raw") >= 0 || folder.Remove("crash-1-1.raw"), "a file in it was reached") +
               Failed(RemoveTree(own), "it was removed") + Failed(!QFileInfo(own).isSymLink(), "the link went") +
               Failed(Zarvel::Test::TreeState(outside) != before, "something outside changed");
    });
    EXPECT_EQ(failures, 0);
}

TEST(OwnFolderTest, FoldersThatKeepTheirOwnerOutGoWithTheirContent) {
    // File modes do not hold root back, so the test would prove nothing without a normal user.
    const Zarvel::Test::NormalUser user;
    const int failures = user.Run([&] {
        const QString own = user.Folder() + "/own";
        QDir().mkpath(own + "/deep/er/est");
        QFile(own + "/deep/er/est/file").open(QIODevice::WriteOnly);
        QFile(own + "/deep/file").open(QIODevice::WriteOnly);
        // For the owner, 0000 permits nothing, 0100 permits passing through but neither listing
        // nor deleting, and 0300 permits changes but no listing. RemoveTree has to get past all
        // three to reach the files below.
        for (const auto& [folder, mode] : {std::pair{"/deep/er/est", 0000}, {"/deep/er", 0100}, {"/deep", 0300}})
            ::chmod(QFile::encodeName(own + folder).constData(), mode);
        return Failed(!RemoveTree(own), "the result") + Failed(QFileInfo::exists(own), "it is still there");
    });
    EXPECT_EQ(failures, 0);
    // A folder that does not exist counts as removed, so callers need not check for it first.
    EXPECT_TRUE(RemoveTree(user.Folder() + "/never made"));
}

}  // namespace
