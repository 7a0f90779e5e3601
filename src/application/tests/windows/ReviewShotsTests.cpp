#include "WindowsHarness.h"

#include <Foliandra/UI/CloseAllTabsDialog.h>
#include <Foliandra/UI/InfoDialog.h>
#include <Foliandra/UI/MetadataWindow.h>
#include <Foliandra/View/ApplicationWindow.h>
#include <Foliandra/View/DocumentProperties.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace Zarvel::PDF::UI {
namespace {

// Grabs of the dialogs and of a main window on its start page, with the product's style
// sheet, written to screenshots/windows beside the test programs for review.
class ReviewShots : public WindowsTest {
protected:
    ReviewShots() : WindowsTest(true) {
        QFile sheet(":/productStyle.qss");
        EXPECT_TRUE(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        folder = QCoreApplication::applicationDirPath() + "/../screenshots/windows";
        QDir().mkpath(folder);
    }
    ~ReviewShots() override { qApp->setStyleSheet(QString()); }

    void Save(QWidget& widget, const char* name) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        Settle();
        EXPECT_TRUE(widget.grab().save(folder + "/" + name)) << name;
    }

    QString folder;
};

TEST_F(ReviewShots, DialogsAndStartPage) {
    CloseAllTabsDialog closeAll;
    Save(closeAll, "close_all_tabs_dialog.png");
    InfoDialog info("No connection", "Check the Internet connection and try again.");
    Save(info, "info_dialog.png");
    MetadataWindow metadata(DocumentProperties{{{"Title", "Quarterly report"},
                                                {"Author", "Ann Example"},
                                                {"Keywords", "report, finance, quarter"},
                                                {"CreationDate", "D:20200101120000Z"},
                                                {"Producer", "Folvane"}},
                                               Pdf("report.pdf"),
                                               12,
                                               {595, 842}});
    Save(metadata, "metadata_window.png");

    MakeWindows();
    ApplicationWindow* window = Window(0);
    ASSERT_NE(window, nullptr);
    window->resize(1000, 700);
    Save(*window, "main_window_start_page.png");
}

}  // namespace
}  // namespace Zarvel::PDF::UI
