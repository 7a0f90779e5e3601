/*
 * Sets up the surroundings for print tests and measures what comes out of them. A print is started
 * on a worker and the event loop turns until its callback arrives; a printed PDF is then opened
 * through the fixture's registry, rendered page by page, and reduced to a corner name, an ink
 * rectangle or a list of sizes that a test can compare. Two helper objects create bad conditions
 * for as long as they live: a mute TCP server and a global thread pool without a free thread.
 */
#include "PrintTestSupport.h"

#include <Pagiron/IPageView.h>
#include <TestSupport/CupsPdfQueue.h>

#include <QRunnable>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>

namespace Zarvel::PDF::Testing {

namespace F = ::Zarvel::Test::Fixtures;

SilentServer::SilentServer() {
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
        // One newConnection signal may stand for several waiting sockets, so the queue is drained
        // until it gives null.
        while (QTcpSocket* socket = server.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { received += socket->readAll().size(); });
    });
}

QString SilentServer::Address() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }

BusyGlobalPool::BusyGlobalPool() {
    QThreadPool* pool = QThreadPool::globalInstance();
    threads_ = pool->maxThreadCount();
    // Each task holds its own reference to both semaphores, because the destructor does not wait
    // for the tasks and they may wake after this object is gone.
    const auto started = std::make_shared<QSemaphore>();
    for (int i = 0; i < threads_; ++i) {
        pool->start(QRunnable::create([started, release = release_] {
            started->release();
            release->acquire();
        }));
    }
    // All permits are taken in one go: with 8 threads this succeeds only once 8 tasks are running,
    // each blocked until the destructor releases it.
    EXPECT_TRUE(started->tryAcquire(threads_, 20000)) << "the global pool did not fill";
}

BusyGlobalPool::~BusyGlobalPool() { release_->release(threads_); }

std::optional<PrintDialogParams> PrintToTheEnd(PrintWorker& worker, int currentPage) {
    struct End {
        bool reached = false;
        std::optional<PrintDialogParams> params;
    };
    // Shared with the callback, which may still come after the wait below has timed out and this
    // function has returned. The flag is separate because empty params also mark an end.
    const auto end = std::make_shared<End>();
    worker.Print(currentPage, [end](const std::optional<PrintDialogParams>& params) {
        EXPECT_FALSE(end->reached) << "a print ends once";
        end->reached = true;
        end->params = params;
    });
    EXPECT_TRUE(QTest::qWaitFor([&end] { return end->reached; }, 60000));
    return end->params;
}

std::unique_ptr<::Zarvel::Test::PrintServerScope> UseNoPrintServer(const ::Zarvel::Test::TempDir& dir) {
    return std::make_unique<::Zarvel::Test::PrintServerScope>(dir.filePath(QStringLiteral("no-cups.sock")));
}

F::PageSpec A4Page() { return {595, 842, 0}; }
F::PageSpec A4LandscapePage() { return {842, 595, 0}; }

namespace {
bool IsRed(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80; }
bool IsWhite(QRgb pixel) { return qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240; }
}  // namespace

std::string RedMarkCorner(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Red pixels counted per quarter. With a height of 100, y = 49 gives 98 / 100 = row 0 and y =
    // 50 gives row 1.
    int reds[2][2] = {{0, 0}, {0, 0}};
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (IsRed(rgb.pixel(x, y)))
                ++reds[y * 2 / rgb.height()][x * 2 / rgb.width()];
    const char* names[2][2] = {{"top-left", "top-right"}, {"bottom-left", "bottom-right"}};
    std::string best;
    int most = 0;
    // A quarter needs strictly more red to win, so a tie keeps the earlier one and an image
    // without red leaves the name empty.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            if (reds[row][column] > most) {
                most = reds[row][column];
                best = names[row][column];
            }
    return best;
}

QRect InkBounds(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Starts null, and a null rectangle united with a pixel gives just that pixel; an all-white
    // image returns it still null.
    QRect bounds;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (!IsWhite(rgb.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

std::shared_ptr<IDocumentView> PrintTest::OpenCoded(const std::vector<F::PageSpec>& pages, const QString& name) {
    const std::string path = dir.filePathUtf8(name);
    EXPECT_TRUE(F::WriteNumberCodedPdf(path, pages));
    return OpenFile(path);
}

std::shared_ptr<IDocumentView> PrintTest::OpenFile(const std::string& path) {
    const auto [id, needsPassword] = registry->Open(path);
    EXPECT_GE(id, 0) << path;
    EXPECT_FALSE(needsPassword);
    return registry->GetView(id);
}

std::vector<QImage> PrintTest::RenderPages(const QString& path, double dpi) {
    const auto view = OpenFile(path.toStdString());
    std::vector<QImage> images;
    for (int i = 0; i < view->GetPageCount(); ++i) {
        auto page = view->GetPage(i);
        const auto info = page->GeneratePageInfo();
        // Page sizes are in points, 72 to the inch: 595 points at 50 dpi become about 413 pixels.
        images.push_back(page->RenderImage(QSizeF(info.width * dpi / 72, info.height * dpi / 72)));
    }
    return images;
}

std::vector<QSizeF> PrintTest::PageSizes(const QString& path) {
    const auto view = OpenFile(path.toStdString());
    std::vector<QSizeF> sizes;
    for (int i = 0; i < view->GetPageCount(); ++i) {
        const auto info = view->GetPage(i)->GeneratePageInfo();
        sizes.emplace_back(info.width, info.height);
    }
    return sizes;
}

void DialogTest::SetUp() {
    noServer = UseNoPrintServer(dir);
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
}

std::unique_ptr<PrintDialog> DialogTest::MakeDialog(const PrintSettings& settings, int currentPage, int pageCount) {
    // Indexed by the numeric value of settings.range, so the order here must follow that enum.
    const QPrinter::PrintRange ranges[] = {QPrinter::AllPages, QPrinter::CurrentPage, QPrinter::PageRange};
    printer->setPrintRange(ranges[static_cast<int>(settings.range)]);
    return std::make_unique<PrintDialog>(printer.get(), settings, currentPage, pageCount, lookAndFeel);
}

bool PrintTest::WaitFor(const std::function<bool()>& done, int timeoutMs) { return QTest::qWaitFor(done, timeoutMs); }

}  // namespace Zarvel::PDF::Testing
