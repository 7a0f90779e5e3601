// How long the GUI thread stalls while the cloud list is refreshed with many synced documents:
// the real cloud manager, cloud files manager and controller over a protocol that answers at
// once, as the 30 s refresh does while signed in. Each answer of the protocol (the list, then
// three previews per document) is one event of the GUI thread; the longest one is the stall.
//
//   cloud_refresh [--documents N] [--megabytes M] [--rounds R]
//
// Prints the longest event of each refresh, with the hash of every local copy read each time
// (as before the hash cache), with the cache of hashes, and with the cache filled in the
// background first, as the program does at start.
#include <AppUtils/CommandLine.h>
#include <ZarvelCloudTestSupport/FakeCloudProtocol.h>
#include <ZarvelCloudTestSupport/FixedCloudSettings.h>
#include <ZarvelCloudTestSupport/RecordingCloudStorage.h>

#include <Diskwell/FSOnIOTypes.h>
#include <Docfila/CachingHashCalculator.h>
#include <Docfila/FileInfo.h>
#include <Docfila/Md5HashCalculator.h>
#include <Foliandra/Model/CloudFilesController.h>
#include <ZarvelCloud/ZarvelCloudFilesManager.h>
#include <ZarvelCloud/ZarvelCloudManager.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace Zarvel::PDF;
using Zarvel::ioPath;
using Zarvel::Social::RequestResult;

namespace {

struct Options {
    int documents = 50;
    int megabytes = 20;
    int rounds = 3;
};

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--documents") == 0) {
            options.documents = value;
        } else if (std::strcmp(argv[i], "--megabytes") == 0) {
            options.megabytes = value;
        } else if (std::strcmp(argv[i], "--rounds") == 0) {
            options.rounds = value;
        }
    }
    return options;
}

// The longest of the timed calls, in milliseconds.
class Stall {
public:
    template <typename Call>
    void Time(Call&& call) {
        QElapsedTimer timer;
        timer.start();
        call();
        longest_ = std::max(longest_, timer.nsecsElapsed() / 1e6);
    }
    double Longest() const { return longest_; }

private:
    double longest_ = 0;
};

void Run(const char* label, const std::shared_ptr<IHashCalculator>& hashes, const QStringList& paths,
         const QList<Cloud::ICloudProtocol::CloudFile>& listed, int rounds) {
    auto protocol = std::make_shared<Cloud::Testing::FakeCloudProtocol>();
    auto settings = std::make_shared<Cloud::Testing::FixedCloudSettings>();
    auto storage = std::make_shared<Cloud::Testing::RecordingCloudStorage>();
    auto fileSystem = std::make_shared<FSOnIOTypes>();
    auto manager = std::make_shared<Cloud::ZarvelCloudManager>(protocol, hashes, fileSystem, settings);
    auto files = std::make_shared<Cloud::ZarvelCloudFilesManager>(storage, fileSystem, hashes);
    CloudFilesController controller(files, manager, settings, fileSystem, hashes);
    QObject::connect(manager.get(), &Cloud::AbstractCloudManager::RetrievingFilesListFinished, &controller,
                     &CloudFilesController::AddFiles);
    for (int i = 0; i < listed.size(); ++i) {
        auto record = std::make_shared<FileInfo>(FileInfo::CloudInfo(
            listed[i].id.toStdString(), listed[i].name.toStdString(), static_cast<std::uint64_t>(listed[i].size),
            true, QUrl(), QDateTime(), QDateTime(), 0, listed[i].md5.toStdString()));
        record->SetPath(ioPath(paths[i].toStdString()), listed[i].md5.toStdString(), listed[i].md5.toStdString());
        files->Add(record);
    }
    QImage image(191, 140, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QPixmap preview = QPixmap::fromImage(image);
    for (int round = 1; round <= rounds; ++round) {
        Stall stall;
        protocol->calls.clear();
        manager->RetrieveFilesList();
        stall.Time([&] { protocol->finishList(protocol->lastId("retriveFileList"), RequestResult::Success, listed); });
        const double list = stall.Longest();
        for (const auto& call : protocol->callsOf("retrievePreview")) {
            stall.Time([&] { protocol->finishPreview(call.id, RequestResult::Success, preview); });
        }
        std::printf("%-24s refresh %d: longest GUI-thread event %8.1f ms (the list %8.1f ms)\n", label, round,
                    stall.Longest(), list);
        std::fflush(stdout);
    }
}

const char kUsage[] =
    "Usage: cloud_refresh [--documents N] [--megabytes M] [--rounds R]\n"
    "Prints the longest event of the GUI thread while the cloud list of N synced documents is\n"
    "refreshed, without and with the cache of hashes.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "cloud_refresh", kUsage,
                                                            {"--documents=", "--megabytes=", "--rounds="}, 0, 0);
        exitCode >= 0)
        return exitCode;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The previews go to a cache of the run's own, not the user's.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QGuiApplication app(argc, argv);
    const Options options = Parse(argc, argv);
    QTemporaryDir folder;
    QStringList paths;
    QList<Cloud::ICloudProtocol::CloudFile> listed;
    QByteArray bytes(options.megabytes * 1024 * 1024, '\0');
    for (int i = 0; i < options.documents; ++i) {
        // Different bytes in each, so that no layer below could share work between them.
        std::memcpy(bytes.data(), &i, sizeof i);
        const QString path = QDir(folder.path()).filePath(QStringLiteral("doc%1.pdf").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.close();
        paths.append(path);
        Cloud::ICloudProtocol::CloudFile entry;
        entry.id = QStringLiteral("id-%1").arg(i);
        entry.name = QStringLiteral("doc%1.pdf").arg(i);
        entry.size = bytes.size();
        entry.md5 = QString::fromStdString(Md5HashCalculator().GetHash(ioPath(path.toStdString())));
        listed.append(entry);
    }
    std::printf("%d synced documents of %d MB, %d refreshes each\n", options.documents, options.megabytes,
                options.rounds);
    Run("every hash read again", std::make_shared<Md5HashCalculator>(), paths, listed, options.rounds);
    Run("hashes cached", std::make_shared<CachingHashCalculator>(std::make_shared<Md5HashCalculator>()), paths,
        listed, options.rounds);
    // As the program starts: the local copies are read in the background before the first refresh.
    const auto prefetched = std::make_shared<CachingHashCalculator>(std::make_shared<Md5HashCalculator>());
    std::vector<ioPath> local;
    for (const QString& path : paths) {
        local.emplace_back(path.toStdString());
    }
    prefetched->Prefetch(std::move(local));
    QThreadPool::globalInstance()->waitForDone();
    Run("hashes read at start", prefetched, paths, listed, options.rounds);
    return 0;
}
