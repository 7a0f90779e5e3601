/*
 * Gives the window tests their shared tools: finding items by object name, sending mouse and drag
 * events, saving pictures, and two scenes that load a window and show it. ConvertWindowScene also
 * plays the part of the window's host: it catches the request signals of the QML root and passes
 * them to windowController. MergeWindowScene works on the model alone and keeps pointers to the
 * list and its content. In both, Show must succeed before the other helpers that look into the
 * window are used.
 */
#include "FileWindowsHarness.h"

#include <Foliandra/Utils/Conversions.h>
#include <TestSupport/PdfFixtures.h>

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QQuickItemGrabResult>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace Zarvel::PDF::Testing {

// A missing root or item fails the test but does not stop it, and the caller gets null.
QQuickItem* Find(QObject* root, const char* name) {
    QQuickItem* item = root ? root->findChild<QQuickItem*>(name) : nullptr;
    EXPECT_NE(item, nullptr) << name;
    return item;
}

// Takes the parents into account: an item inside a hidden one counts as hidden.
bool Visible(QObject* root, const char* name) {
    QQuickItem* item = Find(root, name);
    return item != nullptr && item->isVisible();
}

// Gives the middle of the item in window coordinates, as the mouse functions expect. The item must
// not be null.
QPoint Centre(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Sends the drag straight to the window and returns whether it was accepted on entering, not what
// became of the drop. A drag that is refused, or not meant to be dropped, is ended with a leave
// event so that the window does not keep it open.
bool DragFiles(QQuickWindow* window, const QPoint& at, const QList<QUrl>& urls, bool drop) {
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    const bool accepted = enter.isAccepted();
    if (accepted && drop) {
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &dropEvent);
    } else {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
    }
    return accepted;
}

// Holds the row and moves it, but leaves the button down, so the caller has to release it.
void PressAndDrag(QQuickWindow* window, QQuickItem* row, const QPoint& to, int steps) {
    const QPoint from = Centre(row);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // A row can be dragged only after it has been held for a while; moves sent earlier would not
    // carry it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return row->property("held").toBool(); }, 2000));
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing spreads the moves evenly and lands the last one exactly on
        // the goal: 14 pixels in two steps give 7, then 14.
        QTest::mouseMove(window, from + (to - from) * i / steps);
        QCoreApplication::processEvents();
    }
}

QImage GrabImage(QQuickItem* item) {
    // The picture is taken asynchronously, and the result object must be kept until it reports
    // ready.
    const QSharedPointer<QQuickItemGrabResult> shot = item ? item->grabToImage() : nullptr;
    EXPECT_NE(shot, nullptr);
    if (shot == nullptr)
        return {};
    bool ready = false;
    QObject::connect(shot.data(), &QQuickItemGrabResult::ready, [&ready] { ready = true; });
    EXPECT_TRUE(QTest::qWaitFor([&ready] { return ready; }));
    return ready ? shot->image() : QImage();
}

// Saves a picture under the given name. A failed assertion leaves this function only, so the
// calling test carries on.
void Grab(QQuickItem* item, const QString& name) {
    QDir().mkpath(FOLIANDRA_REVIEW_FOLDER);
    const QImage image = GrabImage(item);
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_TRUE(image.save(QString(FOLIANDRA_REVIEW_FOLDER) + "/" + name)) << name.toStdString();
}

bool ConvertWindowScene::Show() {
    // Set before the window is created, so the controller already has its scripted answers when
    // the QML first uses it.
    windowController->SetInteractions(interactions);
    interactions->folderAnswer = out;
    root.reset(qobject_cast<QQuickItem*>(engine.create(
        QUrl("qrc:/components/ConvertWindow.qml"),
        {{"convertWindowWidget", QVariant::fromValue<QObject*>(&host)},
         {"windowController", QVariant::fromValue<QObject*>(windowController.get())},
         {"convertationStatisticsController", QVariant::fromValue<QObject*>(statistics.get())}})));
    EXPECT_NE(root, nullptr);
    if (root == nullptr)
        return false;
    window = Zarvel::Test::ShowInWindow(root.get(), {838, 646});
    return QTest::qWaitForWindowExposed(window.get());
}

// Writes a real document of one page, which the controller can open, into a folder of its own.
QUrl ConvertWindowScene::Pdf(const QString& name) {
    const QString path = dir.filePath("in/" + name);
    QDir().mkpath(dir.filePath("in"));
    EXPECT_TRUE(Zarvel::Test::Fixtures::WriteNumberedPdf(path.toStdString(), 1));
    return QUrl::fromLocalFile(path);
}

QQuickItem* ConvertWindowScene::Item(const char* name) { return Find(root.get(), name); }

bool ConvertWindowScene::Enabled(const char* name) {
    QQuickItem* item = Item(name);
    return item != nullptr && item->isEnabled();
}

void ConvertWindowScene::Click(const char* name) {
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, Centre(Item(name)));
}

// The window answers a drop with a signal only, so the files are handed to the controller here;
// without that the list would stay empty.
void ConvertWindowScene::Drop(const QList<QUrl>& files) {
    QSignalSpy dropped(root.get(), SIGNAL(appendFilesByDragRequested(QVariant)));
    ASSERT_TRUE(DragFiles(window.get(), {400, 300}, files, true));
    ASSERT_EQ(dropped.count(), 1);
    windowController->AppendFilesByDrag(Util::VariantToUrlList(dropped.at(0).at(0)));
}

void ConvertWindowScene::StartConversion() {
    QSignalSpy convert(root.get(), SIGNAL(convertFilesRequested(bool)));
    Click("convertButton");
    ASSERT_EQ(convert.count(), 1);
    // Passes on the flag exactly as the window sent it, so the state of the window decides and not
    // the test.
    windowController->ConvertFiles(convert.at(0).at(0).toBool());
    ASSERT_TRUE(windowController->IsConvertationRunning());
    // The request reaches the converters through the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !images->tasks.empty() || !remote->tasks.empty(); }, 2000));
}

// Null while the loader is inactive, which is the case before a conversion and after its window is
// closed.
QQuickWindow* ConvertWindowScene::Progress() {
    QQuickItem* loader = Item("progressLoader");
    return loader ? qobject_cast<QQuickWindow*>(loader->property("item").value<QObject*>()) : nullptr;
}

void ConvertWindowScene::ClickInProgress(const char* name) {
    QQuickWindow* progress = Progress();
    ASSERT_NE(progress, nullptr);
    // A new window may not be on screen yet, and a click sent too early could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(progress));
    QTest::mouseClick(progress, Qt::LeftButton, {}, Centre(Find(progress, name)));
}

void ConvertWindowScene::FinishAll() {
    for (auto* converter : {images.get(), remote.get()}) {
        for (const auto& task : converter->tasks)
            Finish(*converter, task.source);
        // Forgets the finished tasks. Left in place, they would be reported again by the next
        // call, and StartConversion would take them for new ones and stop waiting at once.
        converter->tasks.clear();
    }
}

QQuickWindow* ConvertWindowScene::ShowAddError(const QString& name) {
    // Must come before the file is added: it puts the real error dialog in place for the dialog
    // that the refused file brings up.
    engine.redirect("ErrorDialog.qml", QUrl("qrc:/components/ErrorDialog.qml"));
    windowController->AppendFilesByDrag({Input(name)});  // not a PDF inside: it cannot be added
    auto* dialog = host.findChild<QQuickWindow*>();
    EXPECT_NE(dialog, nullptr);
    if (dialog != nullptr) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }
    return dialog;
}

bool MergeWindowScene::Show() {
    root.reset(qobject_cast<QQuickItem*>(engine.create(
        QUrl("qrc:/components/MergeWindow.qml"), {{"filesListModel", QVariant::fromValue<QObject*>(&model)}})));
    EXPECT_NE(root, nullptr);
    if (root == nullptr)
        return false;
    window = Zarvel::Test::ShowInWindow(root.get(), {838, 562});
    list = Find(root.get(), "fileList");
    content = Find(root.get(), "content");
    return QTest::qWaitForWindowExposed(window.get());
}

// Fills the file with the letter x, so 2 kilobytes give 2048 bytes: the size is right, but the
// content is no PDF.
QUrl MergeWindowScene::File(const QString& name, int kilobytes) {
    return QUrl::fromLocalFile(dir.writeFile(name, QByteArray(kilobytes * 1024, 'x')));
}

QPoint MergeWindowScene::At(const char* name) { return Centre(Find(root.get(), name)); }

// Leaves out children that are not rows, such as the drag placeholder, and sorts by y because the
// order of the children need not follow the order on screen. A row being held has another parent
// and is missing here.
std::vector<QQuickItem*> MergeWindowScene::Rows() const {
    std::vector<QQuickItem*> rows;
    for (QQuickItem* item : content->childItems())
        if (item->property("isFileListViewItem").toBool())
            rows.push_back(item);
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    return rows;
}

}  // namespace Zarvel::PDF::Testing
