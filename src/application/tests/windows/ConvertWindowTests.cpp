#include "WindowsHarness.h"

#include <Foliandra/Logs/GuiLogsController.h>
#include <Foliandra/QML/FilesListModel.h>
#include <Foliandra/Statistics/ConvertationStatisticsController.h>
#include <Foliandra/UI/ConvertWindow.h>
#include <Foliandra/UI/ConvertWindowController.h>
#include <QmlTestSupport/QmlTestKit.h>

#include <QApplication>
#include <QQuickItem>
#include <QFile>
#include <QSignalSpy>

namespace Zarvel::PDF::UI {
namespace {

class ConvertWindowTest : public HostWindowTest<ConvertWindow> {
protected:
    ConvertWindowTest() {
        // Member initializers run before this body, so the controller already exists; the window
        // is made later, in ShowWindow, and finds the redirect in place.
        qml->redirect("ConvertWindow.qml", QUrl("qrc:/windowsTests/ConvertWindowFixture.qml"));
    }
    ~ConvertWindowTest() override {
        controller_.reset();
        Settle();
    }

    // Plain text under a .docx name is enough here: the rows are added although the content is no
    // Word document.
    QUrl Document(const QString& name) { return QUrl::fromLocalFile(dir.writeFile(name, "document")); }

    // Declared before controller_, whose initializer takes both objects; members are initialized
    // in declaration order.
    std::shared_ptr<QML::GuiLogsController> logs = std::make_shared<QML::GuiLogsController>();
    std::shared_ptr<Convertation::ConvertationStatisticsController> conversions =
        std::make_shared<Convertation::ConvertationStatisticsController>(tracker);
    std::unique_ptr<ConvertWindowController> controller_ =
        std::make_unique<ConvertWindowController>(engine.get(), nullptr, logs, conversions);
};

TEST_F(ConvertWindowTest, TheHostPublishesItsCollaboratorsAndPassesTheRequestsOn) {
    QSignalSpy shown(controller_.get(), &ConvertWindowController::ConvertWindowShown);
    controller_->ShowWindow(nullptr);
    ConvertWindow* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(shown.count(), 1);
    QObject* root = window->rootObject();
    EXPECT_EQ(root->property("widget").value<QObject*>(), window);
    EXPECT_EQ(root->property("controller").value<QObject*>(), controller_.get());
    EXPECT_EQ(root->property("logs").value<QObject*>(), logs.get());
    EXPECT_EQ(root->property("statistics").value<QObject*>(), conversions.get());
    EXPECT_EQ(window->size(), QSize(838, 646));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));

    const QPoint before = window->pos();
    FromQml("moveWindowRequested", Q_ARG(int, -3), Q_ARG(int, 9));
    EXPECT_EQ(window->pos(), before + QPoint(-3, 9));

    // One list comes as QList<QUrl> and the other as QVariantList, since both forms must arrive as
    // files.
    FromQml("appendFilesByDragRequested", Q_ARG(QVariant, QVariant::fromValue(QList<QUrl>{Document("a.docx")})));
    FromQml("appendFilesByFileExplorerRequested", Q_ARG(QVariant, QVariantList{Document("b.docx")}));
    FromQml("appendFilesByDragRequested", Q_ARG(QVariant, QVariantList{}));  // nothing: dropped
    EXPECT_EQ(controller_->model()->rowCount(), 2);
    EXPECT_EQ(controller_->GetSourceComboboxText(), "Word");

    QSignalSpy errors(controller_.get(), &ConvertWindowController::showErrorMessage);
    // This text stands for no choice, so the conversion ends in one error; choosing entry 0 then
    // sets PDF.
    controller_->SetDestComboboxText("Convert to");
    FromQml("convertFilesRequested", Q_ARG(bool, false));
    ASSERT_EQ(errors.count(), 1) << "no target chosen";
    FromQml("handleDestComboboxItemSelectRequested", Q_ARG(int, 0));
    EXPECT_EQ(controller_->GetDestComboboxText(), "PDF");

    controller_->ShowWindowAndAppendFiles({Document("c.docx")}, nullptr);
    EXPECT_EQ(shown.count(), 1) << "an open window is only raised";
    EXPECT_EQ(controller_->model()->rowCount(), 3) << "and takes the files";
}

TEST_F(ConvertWindowTest, EveryCloseRemovesEveryTemporaryDocumentAndIsReportedOnce) {
    ExpectEveryCloseRemovesBothCopies(*controller_, &ConvertWindowController::ConvertWindowClosing, "windowClosing");
}

}  // namespace
}  // namespace Zarvel::PDF::UI
