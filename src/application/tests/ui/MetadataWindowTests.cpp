/*
 * Checks the document properties window by building it from made-up metadata and a real temporary
 * file, then reading the texts of its labels and its path button. Show() assembles the properties
 * and the window, File() supplies the file whose size, times and folder are displayed, and Text()
 * reads a value by object name. Most tests never put the window on screen; the one about geometry
 * has to, because it compares laid-out positions. Some tests set the application-wide style sheet
 * and clear it again at the end, since it would otherwise carry over into later tests.
 */
#include <Foliandra/Model/IDocumentInteractions.h>
#include <Foliandra/UI/MetadataWindow.h>
#include <Foliandra/View/DocumentProperties.h>
#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/TempDir.h>
#include <TestSupport/UrlRecorder.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <ctime>
#include <memory>

namespace Zarvel::PDF::UI {
namespace {

class MetadataWindowTest : public ::testing::Test {
protected:
    MetadataWindowTest() {
        // Dates are shown in local time, so the zone is fixed to keep the expected texts the same
        // on each machine. tzset() makes the C library read the changed variable; the setting
        // stays for the rest of the process.
        qputenv("TZ", "UTC");
        tzset();
    }
    // Builds the window without displaying it; a test that needs positions calls show() itself.
    // The page count is fixed at 3, and the default page size is in points.
    std::unique_ptr<MetadataWindow> Show(std::map<std::string, std::string> metadata, const QString& path,
                                         QSize pageSize = {595, 842}) {
        DocumentProperties properties{std::move(metadata), path, 3, pageSize};
        return std::make_unique<MetadataWindow>(properties);
    }
    // Values are held by labels, except the path, which is a button, so a label is tried first.
    // The name must belong to one of the two, as the button lookup is used without a check.
    static QString Text(const std::unique_ptr<MetadataWindow>& window, const char* name) {
        if (auto* label = window->findChild<QLabel*>(name)) {
            return label->text();
        }
        return window->findChild<QPushButton*>(name)->text();
    }
    // Only the size and the name matter here: the content is a run of 'x', and the metadata comes
    // from Show() instead.
    QString File(qint64 bytes) { return dir.writeFile("doc.pdf", QByteArray(bytes, 'x')); }

    Zarvel::Test::TempDir dir;
};

TEST_F(MetadataWindowTest, FileSizesInTheirUnits) {
    // Units change at powers of 1024. 1048576 is 1024 * 1024 and gives 1.00 MB; one byte less
    // stays in KB, where 1023.999 rounds to 1024.00. 1536 / 1024 = 1.5.
    const std::pair<qint64, const char*> cases[] = {
        {1048576, "1.00 MB"}, {1048575, "1024.00 KB"}, {1023, "1023.00 bytes"}, {1536, "1.50 KB"}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Text(Show({}, File(bytes)), "fileSizeValueLabel"), text) << bytes;
    }
}

TEST_F(MetadataWindowTest, PdfDatesInLocalTime) {
    // The offset is removed to reach UTC: 12:00 at +03'00' is 09:00, and at -03'30' it is 15:30.
    // Missing parts fall back to the first of January and to midnight. A text without the "D:"
    // prefix, or with month 13, gives an empty result.
    const std::pair<const char*, const char*> cases[] = {
        {"D:20200101120000+03'00'", "01.01.2020, 09:00:00"},
        {"D:20200101120000-03'30'", "01.01.2020, 15:30:00"},
        {"D:20200101120000Z", "01.01.2020, 12:00:00"},
        {"D:20200101120000", "01.01.2020, 12:00:00"},
        {"D:2020", "01.01.2020, 00:00:00"},
        {"D:20200315", "15.03.2020, 00:00:00"},
        {"20200101120000", ""},
        {"D:20201301", ""},
        {"no date", ""},
    };
    for (const auto& [date, text] : cases) {
        EXPECT_EQ(MetadataWindow::FormatPdfDate(date), text) << date;
    }
    const auto window = Show({{"CreationDate", "D:2020"}, {"ModDate", "D:20200101120000Z"}}, File(10));
    EXPECT_EQ(Text(window, "creationDateTimeValueLabel"), "01.01.2020, 00:00:00");
    EXPECT_EQ(Text(window, "modifiedDateTimeValueLabel"), "01.01.2020, 12:00:00");
}

TEST_F(MetadataWindowTest, FirstPageSizeInMillimetres) {
    // A point is 25.4 / 72 mm. 595 x 842 comes to 209.90 x 297.04 and is expected as whole
    // millimetres, while 612 x 792 is 215.9 x 279.4 and keeps its decimals.
    EXPECT_EQ(Text(Show({}, File(1), {595, 842}), "pageSizeValueLabel"), "210 x 297 mm");
    EXPECT_EQ(Text(Show({}, File(1), {612, 792}), "pageSizeValueLabel"), "215.9 x 279.4 mm");
    EXPECT_EQ(Text(Show({}, File(1)), "pageCountValueLabel"), "3");
}

TEST_F(MetadataWindowTest, MissingEntriesShowPlaceholdersAndValuesArePlainText) {
    const auto empty = Show({}, File(1));
    for (const char* name : {"titleValueLabel", "authorValueLabel", "subjectValueLabel",
                             "keywordsValueScrollAreaContentLabel"}) {
        EXPECT_EQ(Text(empty, name), "No") << name;
    }
    // Unlike the four entries above, a missing producer stays empty instead of reading "No".
    EXPECT_EQ(Text(empty, "producerValueLabel"), "");
    // Without dates in the document, the file's own times show.
    EXPECT_FALSE(Text(empty, "modifiedDateTimeValueLabel").isEmpty());
    EXPECT_EQ(empty->windowTitle(), "Document properties");

    const auto filled = Show({{"Title", "<b>x</b>"}, {"Author", "Ann"}, {"Producer", "<img src=a>"}}, File(1));
    EXPECT_EQ(Text(filled, "titleValueLabel"), "<b>x</b>");
    EXPECT_EQ(Text(filled, "authorValueLabel"), "Ann");
    EXPECT_EQ(Text(filled, "subjectValueLabel"), "No");
    // Metadata comes from the document, so no label may interpret markup in it; the tags have to
    // appear as typed.
    for (QLabel* label : filled->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    // The label must also be measured as plain text: its size hint has to fit all eight characters
    // of "<b>x</b>", as in a reference label, and not just a bold x.
    EXPECT_EQ(filled->findChild<QLabel*>("titleValueLabel")->sizeHint(),
              [] {
                  QLabel plain("<b>x</b>");
                  plain.setTextFormat(Qt::PlainText);
                  return plain.sizeHint();
              }());
}

TEST_F(MetadataWindowTest, DeletedFileKeepsItsNameOnly) {
    const QString path = File(100);
    // Removed before the window is built, so only the path string is left: the name can be taken
    // from it, but size, times and folder stay empty.
    QFile::remove(path);
    const auto window = Show({}, path);
    EXPECT_EQ(Text(window, "fileNameValueLabel"), "doc.pdf");
    EXPECT_EQ(Text(window, "fileSizeValueLabel"), "");
    EXPECT_EQ(Text(window, "creationDateTimeValueLabel"), "");
    EXPECT_EQ(Text(window, "modifiedDateTimeValueLabel"), "");
    EXPECT_EQ(Text(window, "pathValueButton"), "");
    // The recorder has to exist before the click; with no folder shown, the click must not open
    // anything.
    Zarvel::Test::UrlRecorder recorder("file");
    window->findChild<QPushButton*>("pathValueButton")->click();
    EXPECT_TRUE(recorder.urls().isEmpty());
}

TEST_F(MetadataWindowTest, PathButtonOpensTheFolder) {
    const auto window = Show({}, File(1));
    auto* button = window->findChild<QPushButton*>("pathValueButton");
    EXPECT_EQ(button->text(), dir.path());
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    Zarvel::Test::UrlRecorder recorder("file");
    button->click();
    EXPECT_EQ(recorder.urls(), QList<QUrl>() << QUrl::fromLocalFile(dir.path()));
}

TEST_F(MetadataWindowTest, LongKeywordsFillTheScrollArea) {
    // The height limit has to be in place before the windows are built, since the property is read
    // without showing them.
    qApp->setStyleSheet("QScrollArea#keywordsValueScrollArea { max-height: 40px; }");
    const auto shortWindow = Show({{"Keywords", "pdf"}}, File(1));
    auto* shortArea = shortWindow->findChild<QScrollArea*>("keywordsValueScrollArea");
    EXPECT_FALSE(shortArea->property("IsMaxPossibleSize").toBool());

    QString keywords;
    // Sixty words, "keyword0" to "keyword59", need far more than 40 pixels of height once wrapped,
    // while the single word above fits.
    for (int i = 0; i < 60; ++i) {
        keywords += QString("keyword%1 ").arg(i);
    }
    const auto longWindow = Show({{"Keywords", keywords.toStdString()}}, File(1));
    auto* area = longWindow->findChild<QScrollArea*>("keywordsValueScrollArea");
    EXPECT_TRUE(area->property("IsMaxPossibleSize").toBool());
    EXPECT_EQ(area->widget()->contentsMargins(), QMargins(8, 8, 0, 8));
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    qApp->setStyleSheet(QString());
}

// In the program's style: each value on its caption's row, the values of both sections in one
// column, the last row clear of the bottom edge, and placeholders marked as such.
TEST_F(MetadataWindowTest, ValuesStandInOneColumnBesideTheirCaptions) {
    QFile sheet(":/productStyle.qss");
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    // The first pass shows placeholders only, the second real keywords and a title, so the
    // alignment is checked for both kinds of content.
    for (const auto& metadata : {std::map<std::string, std::string>{},
                                 std::map<std::string, std::string>{{"Keywords", "pdf, manual"}, {"Title", "T"}}}) {
        const auto window = Show(metadata, File(1));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Gives a widget's rectangle in window coordinates, so that widgets with different parents
        // can be compared.
        const auto at = [&](const char* name) {
            QWidget* widget = window->findChild<QWidget*>(name);
            return QRect(widget->mapTo(window.get(), QPoint()), widget->size());
        };
        const std::pair<const char*, const char*> rows[] = {
            {"fileNameLabel", "fileNameValueLabel"},         {"titleLabel", "titleValueLabel"},
            {"keywordsLabel", "keywordsValueScrollAreaContentLabel"}, {"fileSizeLabel", "fileSizeValueLabel"},
            {"producerLabel", "producerValueLabel"},         {"pathLabel", "pathValueButton"},
            {"pageCountLabel", "pageCountValueLabel"}};
        const int valueLeft = at("fileNameValueLabel").left();
        for (const auto& [caption, value] : rows) {
            EXPECT_EQ(at(value).top(), at(caption).top()) << value;
            EXPECT_EQ(at(value).left(), valueLeft) << value;
            // Left plus width minus 1 is the caption's last pixel column, and the value has to
            // start after it. A caption at 20 that needs 50 pixels ends at 69, so the value may
            // start at 70.
            EXPECT_GT(at(value).left(), at(caption).left() + window->findChild<QLabel*>(caption)->sizeHint().width() - 1)
                << caption;
        }
        // contentsRect() is relative to the label, so the label's top is added. With a window 500
        // high, a top of 470 and a contents bottom of 17, the distance is 13, which passes.
        const QRect lastText = window->findChild<QLabel*>("pageCountValueLabel")->contentsRect();
        EXPECT_GE(window->height() - (at("pageCountValueLabel").top() + lastText.bottom()), 12);
        EXPECT_EQ(window->findChild<QLabel*>("titleValueLabel")->property("placeholder").toBool(),
                  metadata.count("Title") == 0);
        // Neither pass supplies an author, so this one is a placeholder both times.
        EXPECT_EQ(window->findChild<QLabel*>("authorValueLabel")->property("placeholder").toBool(), true);
    }
    qApp->setStyleSheet(QString());
}

TEST_F(MetadataWindowTest, DefaultInteractionsShowTheWindowModally) {
    DefaultDocumentInteractions interactions;
    Zarvel::Test::ModalDialogDriver driver;
    QString shownName;
    driver.onNext([&shownName](QWidget* modal) {
        if (auto* window = qobject_cast<MetadataWindow*>(modal)) {
            // Copied out while the window is open, because the test cannot reach it after
            // ShowProperties() returns.
            shownName = window->findChild<QLabel*>("fileNameValueLabel")->text();
            EXPECT_EQ(window->parentWidget(), nullptr);
            EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
        }
        // Outside the type check on purpose: a different dialog is closed too, so the test fails
        // on the empty name instead of hanging.
        qobject_cast<QDialog*>(modal)->reject();
    });
    interactions.ShowProperties(DocumentProperties{{}, File(1), 1, {595, 842}});
    EXPECT_TRUE(driver.handled());
    EXPECT_EQ(shownName, "doc.pdf");
}

}  // namespace
}  // namespace Zarvel::PDF::UI
