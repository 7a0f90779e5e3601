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

class ConvertWindowTest : public WindowsTest {
public:  // the close table reaches the window through the test
    ConvertWindowTest() {
        qml->redirect("ConvertWindow.qml", QUrl("qrc:/windowsTests/ConvertWindowFixture.qml"));
    }
    ~ConvertWindowTest() override {
        controller_.reset();
        Settle();
    }

    ConvertWindow* Window() const { return VisibleHost<ConvertWindow>(); }
    template <typename... Args>
    void FromQml(const char* signal, Args... args) {
        ASSERT_TRUE(EmitFromQml(Window(), signal, args...)) << signal;
    }
    QUrl Document(const QString& name) { return QUrl::fromLocalFile(dir.writeFile(name, "document")); }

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

    FromQml("appendFilesByDragRequested", Q_ARG(QVariant, QVariant::fromValue(QList<QUrl>{Document("a.docx")})));
    FromQml("appendFilesByFileExplorerRequested", Q_ARG(QVariant, QVariantList{Document("b.docx")}));
    FromQml("appendFilesByDragRequested", Q_ARG(QVariant, QVariantList{}));  // nothing: dropped
    EXPECT_EQ(controller_->model()->rowCount(), 2);
    EXPECT_EQ(controller_->GetSourceComboboxText(), "Word");

    QSignalSpy errors(controller_.get(), &ConvertWindowController::showErrorMessage);
    controller_->SetDestComboboxText("Convert to");
    FromQml("convertFilesRequested", Q_ARG(bool, false));
    ASSERT_EQ(errors.count(), 1) << "no target chosen";
    FromQml("handleDestComboboxItemSelectRequested", Q_ARG(int, 0));
    EXPECT_EQ(controller_->GetDestComboboxText(), "PDF");

    controller_->ShowWindowAndAppendFiles({Document("c.docx")}, nullptr);
    EXPECT_EQ(shown.count(), 1) << "an open window is only raised";
    EXPECT_EQ(controller_->model()->rowCount(), 3) << "and takes the files";
}

// Two copies handed in one after the other both go, whichever way the window closes, and
// each way reports the closing once.
TEST_F(ConvertWindowTest, EveryCloseRemovesEveryTemporaryDocumentAndIsReportedOnce) {
    const std::vector<std::pair<const char*, std::function<void(ConvertWindowTest&)>>> closes = {
        {"from the window", [](ConvertWindowTest& t) { t.FromQml("windowClosing"); }},
        {"by the system", [](ConvertWindowTest& t) { t.Window()->close(); }},
    };
    for (const auto& [name, close] : closes) {
        const QUrl one = Document(QString(name) + " 1.pdf");
        const QUrl two = Document(QString(name) + " 2.pdf");
        QSignalSpy closing(controller_.get(), &ConvertWindowController::ConvertWindowClosing);
        controller_->ShowWindowAndAppendTempFile(one, nullptr);
        controller_->ShowWindowAndAppendTempFile(two, nullptr);
        ConvertWindow* window = Window();
        ASSERT_NE(window, nullptr) << name;
        close(*this);
        window->close();  // a second close of the same window reports nothing
        EXPECT_EQ(closing.count(), 1) << name;
        EXPECT_FALSE(QFile::exists(one.toLocalFile())) << name;
        EXPECT_FALSE(QFile::exists(two.toLocalFile())) << name;
        Settle();
        EXPECT_EQ(Window(), nullptr) << name;
    }
}

}  // namespace
}  // namespace Zarvel::PDF::UI
