#pragma once

#include <Foliandra/Print/PrintDialog.h>
#include <Foliandra/Workers/PrintWorker.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentView.h>

#include <TestSupport/CupsPdfQueue.h>
#include <TestSupport/FakeLookAndFeel.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QPrinter>
#include <QRect>
#include <QSemaphore>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zarvel::PDF::Testing {

template <typename Widget>
Widget* Child(QObject* parent, const char* name) {
    auto* widget = parent->findChild<Widget*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Points libcups at a socket that does not exist, so this process sees no printer, until the
// scope goes.
std::unique_ptr<::Zarvel::Test::PrintServerScope> UseNoPrintServer(const ::Zarvel::Test::TempDir& dir);

// Accepts every connection and reads what comes, but never answers.
class SilentServer {
public:
    SilentServer();
    QString Address() const;

    QTcpServer server;
    qint64 received = 0;
};

// Every thread of the global pool busy until the scope ends, as behind a long hash prefetch.
class BusyGlobalPool {
public:
    BusyGlobalPool();
    ~BusyGlobalPool();
    BusyGlobalPool(const BusyGlobalPool&) = delete;
    BusyGlobalPool& operator=(const BusyGlobalPool&) = delete;

private:
    int threads_ = 0;
    std::shared_ptr<QSemaphore> release_ = std::make_shared<QSemaphore>();
};

// Runs a print request to its end, the event loop turning: the choices of an accepted print,
// empty when nothing was printed.
std::optional<PrintDialogParams> PrintToTheEnd(PrintWorker& worker, int currentPage = 0);

// A page of the fixture's size, A4 portrait in points.
::Zarvel::Test::Fixtures::PageSpec A4Page();
::Zarvel::Test::Fixtures::PageSpec A4LandscapePage();

// Where a red mark lies in a page image: "top-left", "top-right", "bottom-left",
// "bottom-right", or "" when none shows.
std::string RedMarkCorner(const QImage& image);
// The bounding box of everything that is not white.
QRect InkBounds(const QImage& image);

// An open engine, temporary files and a look-and-feel for the print tests.
class PrintTest : public ::testing::Test {
protected:
    std::shared_ptr<IDocumentView> OpenCoded(const std::vector<::Zarvel::Test::Fixtures::PageSpec>& pages,
                                             const QString& name = QStringLiteral("coded.pdf"));
    std::shared_ptr<IDocumentView> OpenFile(const std::string& path);
    // Every page of a printed PDF rendered at the given resolution.
    std::vector<QImage> RenderPages(const QString& path, double dpi = 50);
    // Page sizes in points of a printed PDF.
    std::vector<QSizeF> PageSizes(const QString& path);
    static bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000);

    ::Zarvel::Test::TempDir dir;
    std::shared_ptr<::Zarvel::Test::FakeLookAndFeel> lookAndFeel = std::make_shared<::Zarvel::Test::FakeLookAndFeel>();
    std::unique_ptr<Core::DocumentRegistry> registry = std::make_unique<Core::DocumentRegistry>(nullptr);
};

// A print dialog on a printer that writes nothing (no print server), with the page range the
// worker would set from the settings.
class DialogTest : public PrintTest {
protected:
    void SetUp() override;
    std::unique_ptr<PrintDialog> MakeDialog(const PrintSettings& settings = {}, int currentPage = 1, int pageCount = 10);
    std::vector<int> Pages(const PrintDialog& dialog) const { return dialog.GetPagesToPrint(); }

    std::unique_ptr<::Zarvel::Test::PrintServerScope> noServer;
    std::unique_ptr<QPrinter> printer;
};

}  // namespace Zarvel::PDF::Testing
