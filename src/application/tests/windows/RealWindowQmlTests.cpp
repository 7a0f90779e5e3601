#include "WindowsHarness.h"

#include <Foliandra/QML/FilesListModel.h>
#include <Foliandra/UI/ConvertWindow.h>
#include <Foliandra/UI/ConvertWindowController.h>
#include <Foliandra/UI/MergeWindow.h>
#include <Foliandra/UI/MergeWindowController.h>
#include <QmlTestSupport/QmlTestKit.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>

namespace Zarvel::PDF::UI {
namespace {

// Both windows with the program's own QML: any QML warning fails the test.
class RealWindowQmlTest : public WindowsTest {
protected:
    ~RealWindowQmlTest() override {
        merge.reset();
        convert.reset();
        Settle();
    }

    // A file manager's drag of the files onto the window's middle, dropped when accepted.
    static bool DragOnto(QWidget* window, const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint middle(window->width() / 2, window->height() / 2);
        // The widget takes every entering drag; the move that follows tells whether the QML
        // would take a drop there, as the cursor shows.
        QDragEnterEvent enter(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(window, &leave);
            return false;
        }
        QDropEvent drop(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        return true;
    }
    QUrl File(const QString& name) { return QUrl::fromLocalFile(dir.writeFile(name, "not a document")); }

    Zarvel::Test::QmlMessageGuard messages;
    std::unique_ptr<ReachableMergeController> merge =
        std::make_unique<ReachableMergeController>(engine.get(), controller, registry, settings, statistics);
    std::unique_ptr<ConvertWindowController> convert =
        std::make_unique<ConvertWindowController>(engine.get(), nullptr, nullptr, nullptr);
};

TEST_F(RealWindowQmlTest, TheMergeWindowLoadsAndTakesOnlyTheSupportedFilesOfADrop) {
    merge->ShowWindow(nullptr);
    MergeWindow* window = VisibleHost<MergeWindow>();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->rootObject(), nullptr) << window->errors().value(0).toString().toStdString();
    EXPECT_EQ(window->size(), QSize(838, 562));

    EXPECT_FALSE(DragOnto(window, {File("letter.docx")})) << "nothing it can merge";
    const QUrl pdf = QUrl::fromLocalFile(Pdf("page.pdf"));
    EXPECT_TRUE(DragOnto(window, {File("letter.docx"), pdf}));
    ASSERT_EQ(merge->Files().GetUrls(), QList<QUrl>{pdf});
    EXPECT_TRUE(messages.unexpected().isEmpty()) << messages.unexpected().join("\n").toStdString();
}

TEST_F(RealWindowQmlTest, TheConvertWindowLoadsAndTakesOnlyTheSupportedFilesOfADrop) {
    convert->ShowWindow(nullptr);
    ConvertWindow* window = VisibleHost<ConvertWindow>();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->rootObject(), nullptr) << window->errors().value(0).toString().toStdString();
    EXPECT_EQ(window->size(), QSize(838, 646));

    EXPECT_FALSE(DragOnto(window, {File("anim.gif")})) << "nothing it can convert";
    const QUrl docx = File("letter.docx");
    EXPECT_TRUE(DragOnto(window, {File("anim.gif"), docx}));
    ASSERT_EQ(convert->model()->GetUrls(), QList<QUrl>{docx});
    EXPECT_EQ(convert->GetSourceComboboxText(), "Word");
    EXPECT_TRUE(messages.unexpected().isEmpty()) << messages.unexpected().join("\n").toStdString();

    QSignalSpy closing(convert.get(), &ConvertWindowController::ConvertWindowClosing);
    window->close();
    EXPECT_EQ(closing.count(), 1);
}

}  // namespace
}  // namespace Zarvel::PDF::UI
