/*
 * Drives ConvertWindow.qml with synthetic mouse and drag events and checks what it shows before,
 * during and after a conversion. Dropping files and pressing the convert button make the window
 * emit request signals; Drop and StartConversion catch these with a spy and pass them to
 * windowController, whose changes then come back to the window. A test therefore drops files
 * first, starts the conversion next, and only then has a progress window to look into. The run
 * ends when the test says so, by finishing or failing the tasks of the scripted converters or by
 * cancelling.
 */
#include "FileWindowsHarness.h"

#include <Foliandra/QML/FilesListModel.h>
#include <Foliandra/Utils/Conversions.h>

#include <QJSValue>
#include <QQmlContext>

namespace Zarvel::PDF::Convertation::Testing {
namespace {

using PDF::Testing::Centre;
using PDF::Testing::DragFiles;
using PDF::Testing::Find;
using PDF::Testing::Grab;
using PDF::Testing::Visible;

// ConvertWindow.qml over the convert window controller and the conversion controller with
// scripted converters.
class ConvertWindowQmlTest : public ::testing::Test, public PDF::Testing::ConvertWindowScene {
protected:
    // Show reports failure by its result, and a fatal failure in SetUp makes gtest skip the test
    // body, so the tests can use root and window without checking them.
    void SetUp() override { ASSERT_TRUE(Show()); }

    // Reads a property that holds a JavaScript function and calls it without arguments. The
    // dialogs' button texts are such getters, so reading the property as a string would not give
    // the text.
    static QString Call(QObject* object, const char* function) {
        return object->property(function).value<QJSValue>().call().toString();
    }
};

TEST_F(ConvertWindowQmlTest, EveryWindowFileLoads) {
    // Declared before the objects created in the loop, so the model is still alive when each of
    // them is destroyed.
    QML::FilesListModel model;
    const QVariantMap context = {{"windowController", QVariant::fromValue<QObject*>(windowController.get())},
                                 {"filesListModel", QVariant::fromValue<QObject*>(&model)}};
    for (const char* file : {"ConvertComboBox.qml", "ConvertProgressWindow.qml", "MergeWindow.qml",
                             "elements/FileListView.qml", "elements/FileListViewItem.qml"}) {
        // Each object is dropped at the end of its pass, so the files are loaded one at a time and
        // none can lean on another still being there.
        std::unique_ptr<QObject> object(engine.create(QUrl(QString("qrc:/components/") + file), context));
        EXPECT_NE(object, nullptr) << file;
    }
    // The window from SetUp has the size that Show gives it; the fixed positions and drop points
    // in the other tests count on these 838 by 646 pixels.
    EXPECT_EQ(root->size(), QSizeF(838, 646));
}

// Empty -> list -> progress (dimmed, boxes and list at rest) -> finished with the open button.
TEST_F(ConvertWindowQmlTest, RunsFromEmptyThroughProgressToTheResults) {
    // One pass through the window: what is dropped, which target is then shown, and the label the
    // open button must have at the end.
    struct Case {
        bool pdfSource;
        QString target;
        QString openText;
    };
    const std::vector<Case> cases = {{false, "PDF", "Open file"}, {true, "Word", "Open folder"}};
    // Both passes use the same window and controller, so the checks at the top of the second pass
    // also prove that hiding the list brings the empty state back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        EXPECT_TRUE(Visible(root.get(), "dropZone"));
        EXPECT_FALSE(Visible(root.get(), "fileList"));
        EXPECT_FALSE(Visible(root.get(), "convertButton"));
        EXPECT_FALSE(Visible(root.get(), "mergeCheckBox"));
        EXPECT_EQ(Item("selectButton")->state(), "centered");
        EXPECT_EQ(Item("selectButton")->position(), QPointF(339, 369));
        if (!c.pdfSource)
            Grab(root.get(), "convert_empty.png");

        // The PDF must be a real document, because one that cannot be read is refused when it is
        // added; ShowAddError relies on that refusal.
        Drop(c.pdfSource ? QList<QUrl>{Pdf("a.pdf")} : QList<QUrl>{Input("a.png"), Input("b.png")});
        EXPECT_FALSE(Visible(root.get(), "dropZone"));
        EXPECT_TRUE(Visible(root.get(), "fileList"));
        EXPECT_TRUE(Visible(root.get(), "convertButton"));
        EXPECT_TRUE(Visible(root.get(), "mergeCheckBox"));
        EXPECT_EQ(Item("selectButton")->state(), "movedDown");
        EXPECT_EQ(Item("selectButton")->position(), QPointF(470, 593));
        // For a PDF source the test picks the target itself, looking the index up by its text so
        // that the order of the entries does not matter. For images the box must show PDF without
        // a pick.
        if (c.pdfSource)
            windowController->HandleDestComboboxItemSelected(windowController->GetDestComboboxModel().indexOf("Word"));
        EXPECT_EQ(Item("destComboBox")->property("displayText").toString(), c.target);
        if (!c.pdfSource) {
            // A second drop adds to the list instead of replacing it.
            Drop({Input("c.png")});
            Grab(root.get(), "convert_three_files.png");
        }

        // Returns once a converter holds a task. Without that wait FinishAll below could find
        // nothing to finish.
        StartConversion();
        EXPECT_TRUE(Visible(root.get(), "dimming"));
        EXPECT_EQ(Item("background")->opacity(), 0.4);
        for (const char* name : {"sourceComboBox", "destComboBox", "fileList", "dropArea"})
            EXPECT_FALSE(Enabled(name)) << name;
        // The progress is a window of its own, made by progressLoader, so its items are looked up
        // from there and not from root.
        QQuickWindow* progress = Progress();
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(Visible(progress, "busyMark"));
        EXPECT_FALSE(Visible(progress, "finishedMark"));
        EXPECT_FALSE(Visible(progress, "openButton"));
        EXPECT_EQ(Find(progress, "status")->property("text").toString(), "ConvertationStarted");
        EXPECT_EQ(Find(progress, "status")->y(), 44);
        if (!c.pdfSource) {
            Grab(root.get(), "convert_running.png");
            Grab(progress->contentItem(), "convert_running_progress.png");
        }

        // A status of two lines sits higher.
        windowController->SetProgressStatus("Converting\nlarge files");
        // One line sat at 44, two lines sit at 36: the text moves up eight pixels to make room for
        // the second line.
        EXPECT_EQ(Find(progress, "status")->y(), 36);
        // Reports the held tasks as done one after the other. The controller ends the run within
        // this call, so the checks below need no wait.
        FinishAll();
        EXPECT_FALSE(windowController->IsConvertationRunning());
        EXPECT_FALSE(Visible(progress, "busyMark"));
        EXPECT_TRUE(Visible(progress, "finishedMark"));
        EXPECT_EQ(Find(progress, "finishedMark")->property("source").toUrl(), QUrl("qrc:/Icons/circle_checked.png"));
        EXPECT_TRUE(Visible(progress, "openButton"));
        EXPECT_EQ(Find(progress, "openButton")->property("text").toString(), c.openText);
        EXPECT_EQ(Find(progress, "status")->property("text").toString(), "FileConverted");
        if (!c.pdfSource)
            Grab(progress->contentItem(), "convert_finished_progress.png");
        // The finished list stays behind the progress window.
        EXPECT_TRUE(Visible(root.get(), "fileList"));

        // The signals are declared in QML and have no C++ member to point at, so the spies take
        // them by their text signature.
        QSignalSpy closing(root.get(), SIGNAL(windowClosing()));
        QSignalSpy open(root.get(), SIGNAL(openConvertedFilesRequested()));
        ClickInProgress("openButton");
        EXPECT_EQ(closing.count(), 1);
        EXPECT_EQ(open.count(), 1);
        // An inactive loader destroys its item, so the progress pointer must not be used from here
        // on.
        EXPECT_FALSE(Item("progressLoader")->property("active").toBool());

        // The next use of the window starts from a new window; here the same one goes back.
        Item("fileList")->setVisible(false);
    }
}

// Walks the merge box through one file, two files and back to one. In between, the target box's
// pop-up is opened to see that the rest of the window is disabled with it and enabled again after
// it.
TEST_F(ConvertWindowQmlTest, MergeCheckBoxNeedsTwoFilesAndPopUpsRestTheWindow) {
    QQuickItem* source = Item("sourceComboBox");
    QQuickItem* target = Item("destComboBox");
    QQuickItem* indicator = source->findChild<QQuickItem*>("indicator");
    ASSERT_NE(indicator, nullptr);
    // With no file in the list the source box can still be used; the first dropped file narrows it
    // to one entry, which the checks after the drop show.
    EXPECT_TRUE(source->isEnabled());
    EXPECT_TRUE(indicator->isVisible());

    Drop({Pdf("a.pdf")});
    EXPECT_FALSE(Enabled("mergeCheckBox"));
    // One source entry: the box rests and shows no indicator.
    EXPECT_FALSE(source->isEnabled());
    EXPECT_FALSE(indicator->isVisible());
    Drop({Pdf("b.pdf")});
    EXPECT_TRUE(Enabled("mergeCheckBox"));
    Click("mergeCheckBox");
    EXPECT_TRUE(root->property("isMergeChecked").toBool());
    EXPECT_EQ(Item("mergeCheckBox")->property("resSource").toString(), "convertWindowCheckBoxChecked");

    // The target pop-up rests everything else until it closes.
    QObject* popup = target->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    QMetaObject::invokeMethod(popup, "open");
    // The property turns true when the opening transition is over, so the checks below see the
    // settled state and not a half-open pop-up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 2000));
    for (const char* name : {"selectButton", "convertButton", "mergeCheckBox", "fileList", "dropArea", "dropZone"})
        EXPECT_FALSE(Enabled(name)) << name;
    Grab(window->contentItem(), "convert_target_popup.png");
    QMetaObject::invokeMethod(popup, "close");
    // The pop-up stays visible while its closing transition runs, hence the wait for visible and
    // not for opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 2000));
    for (const char* name : {"selectButton", "convertButton", "mergeCheckBox", "fileList", "dropArea"})
        EXPECT_TRUE(Enabled(name)) << name;

    // Picking an entry reports its index and leaves the text to the controller.
    QSignalSpy picked(root.get(), SIGNAL(handleDestComboboxItemSelectRequested(int)));
    // Emits the box's own signal in place of a real pick. The window must pass on the 2 unchanged,
    // while currentIndex stays at -1, which means no selection in the box itself.
    QMetaObject::invokeMethod(target, "activated", Q_ARG(int, 2));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toInt(), 2);
    EXPECT_EQ(target->property("currentIndex").toInt(), -1);

    // Fewer than two files: cleared and disabled.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, Centre(Item("removeButton")));
    // The click removes one of the two rows, and the remaining single file also takes the check
    // mark away, not just the right to change it.
    EXPECT_EQ(windowController->model()->rowCount(), 1);
    EXPECT_FALSE(root->property("isMergeChecked").toBool());
    EXPECT_FALSE(Enabled("mergeCheckBox"));
}

// Asks twice: the first question is dismissed and the run goes on, the second is accepted and the
// run is cancelled.
TEST_F(ConvertWindowQmlTest, ClosingTheProgressWhileRunningAsksFirst) {
    Drop({Input("a.png")});
    StartConversion();
    QObject* progress = Progress();
    ClickInProgress("closeButton");
    QObject* question = progress->findChild<QObject*>("MessageDialogStandIn");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->property("messageText").toString(), "Are you sure to cancel convertation?");
    EXPECT_EQ(question->property("visibleButtons").toString(), "OkCancel");
    // The texts are functions on the dialog, so they go through Call.
    EXPECT_EQ(Call(question, "okButtonTextGetter"), "Abort convertation");
    EXPECT_EQ(Call(question, "cancelButtonTextGetter"), "Continue convertation");

    // "Continue convertation" only closes the question.
    delete question;
    // Deleting the question accepts nothing, so the run must still be going. It also leaves no old
    // dialog that the next findChild could return.
    EXPECT_TRUE(windowController->IsConvertationRunning());
    EXPECT_TRUE(Item("progressLoader")->property("active").toBool());

    QSignalSpy cancel(root.get(), SIGNAL(cancelConvertationRequested()));
    ClickInProgress("closeButton");
    question = progress->findChild<QObject*>("MessageDialogStandIn");
    ASSERT_NE(question, nullptr);
    QMetaObject::invokeMethod(question, "accept");
    ASSERT_EQ(cancel.count(), 1);
    // Accepting only sends the request, which the test must hand to the controller itself. The
    // closed progress window and the usable list below are the result of this call.
    windowController->CancelConvertation();
    EXPECT_FALSE(Item("progressLoader")->property("active").toBool());
    EXPECT_FALSE(windowController->IsConvertationRunning());
    // Back to the list, which stays.
    EXPECT_TRUE(Visible(root.get(), "fileList"));
    EXPECT_TRUE(Enabled("fileList"));
    EXPECT_FALSE(Visible(root.get(), "dimming"));
}

TEST_F(ConvertWindowQmlTest, AnErrorDuringProgressShowsThereAndClosingItGoesBackToTheList) {
    Drop({Input("a.png")});
    StartConversion();
    QSignalSpy closing(root.get(), SIGNAL(windowClosing()));
    QObject* progress = Progress();
    // Fails the only task there is, so nothing is left to wait for and the run ends with no result
    // at all.
    emit images->Failed(images->tasks.at(0).source, AbstractConverter::ConversionFailed);
    EXPECT_FALSE(windowController->IsConvertationRunning());
    QObject* error = progress->findChild<QObject*>("ErrorDialogStandIn");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->property("descriptionText").toString(), "Convertation of a.png failed");
    EXPECT_EQ(error->property("dialogType").toInt(), 4);
    QMetaObject::invokeMethod(error, "close");
    // The window and the failed file's row stay for another try.
    EXPECT_EQ(closing.count(), 0);
    // With no results to offer, closing the error closes the progress window too; the next test
    // shows the opposite case.
    EXPECT_FALSE(Item("progressLoader")->property("active").toBool());
    EXPECT_EQ(windowController->model()->rowCount(), 1);
}

// One file converts and the other fails, so the progress window has both an error and a result to
// show, and closing the error must not take the result away.
TEST_F(ConvertWindowQmlTest, AnErrorBesideResultsKeepsTheResultsOnShow) {
    Drop({Input("a.png"), Input("b.png")});
    StartConversion();
    QSignalSpy closing(root.get(), SIGNAL(windowClosing()));
    QQuickWindow* progress = Progress();
    ASSERT_NE(progress, nullptr);
    // Both tasks must have reached the converter by now, in the order of the drop: the status
    // expected below names b.png, the second file, as the failed one.
    Finish(*images, images->tasks.at(0).source);
    emit images->Failed(images->tasks.at(1).source, AbstractConverter::ConversionFailed);
    QObject* error = progress->findChild<QObject*>("ErrorDialogStandIn");
    ASSERT_NE(error, nullptr);
    QMetaObject::invokeMethod(error, "close");
    EXPECT_TRUE(Item("progressLoader")->property("active").toBool()) << "the results and their Open button stay";
    // The end tells of the file that did not convert, within the box's two lines.
    QQuickItem* status = Find(progress, "status");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->property("text").toString(), "1 of 2 files converted.\nNot converted: b.png");
    EXPECT_EQ(status->property("lineCount").toInt(), 2);
    EXPECT_EQ(Find(progress, "finishedMark")->property("source").toUrl(), QUrl("qrc:/Icons/red_exclamation.png"))
        << "no success tick over files that failed";
    Grab(progress->contentItem(), "convert_partly_converted_progress.png");
    // Many files that failed are cut short rather than run into the button below.
    windowController->SetProgressStatus("1 of 9 files converted.\nNot converted: " +
                                        QString("a rather long name of a report.docx, ").repeated(8));
    // The second line of this status runs to 311 characters: 15 of introduction and eight names of
    // 37 each. It must be elided on that line and not wrapped onto a third.
    EXPECT_EQ(status->property("lineCount").toInt(), 2);
    EXPECT_TRUE(status->property("truncated").toBool());
    // The lower edge of the text may touch the top of the button but not pass it.
    EXPECT_LE(status->y() + status->height(), Find(progress, "openButton")->y());
    Grab(progress->contentItem(), "convert_many_failed_progress.png");
    // Two files were dropped and one row is left: the list gets shorter by the file that was
    // converted.
    EXPECT_EQ(windowController->model()->rowCount(), 1);
    EXPECT_EQ(closing.count(), 0);
}

TEST_F(ConvertWindowQmlTest, AnErrorOverTheWindowShowsFileNamesAsWritten) {
    // Holds tags and an entity and is longer than 30 characters, so both escaping and shortening
    // take part. It must stay free of quotes and backslashes, because it is pasted into a QML
    // string literal below.
    const QString name = "<b>x&amp;<i> and a name long enough to be shortened.pdf";
    QQuickWindow* dialog = ShowAddError(name);
    ASSERT_NE(dialog, nullptr);
    QQuickItem* description = Find(dialog, "description");
    ASSERT_NE(description, nullptr);
    // The name is cut first and escaped second. The first 30 raw characters end in "name long e",
    // then "...pdf" follows; escaping first would count the longer entities and could cut one in
    // half.
    EXPECT_EQ(description->property("text").toString(),
              "Cannot add file: " + QString(name.left(30) + "...pdf").toHtmlEscaped() +
                  ".<br>File possibly may be broken.");
    Grab(dialog->contentItem(), "convert_error_dialog.png");
    // The escaped text reads as the name itself.
    std::unique_ptr<QObject> probe(engine.createFromText(
        "import QtQuick 2.12\nimport \"js/StringUtils.js\" as StringUtils\n"
        "Item { property Text styled: Text { textFormat: Text.StyledText; text: StringUtils.escapeMarkup(\"" +
        name.toUtf8() + "\") }\n property Text plain: Text { textFormat: Text.PlainText; text: \"" + name.toUtf8() +
        "\" } }"));
    ASSERT_NE(probe, nullptr);
    // Equal widths show that the escaped text is drawn character for character. A tag taken as
    // markup would vanish from the styled text and make it narrower.
    EXPECT_EQ(probe->property("styled").value<QObject*>()->property("implicitWidth"),
              probe->property("plain").value<QObject*>()->property("implicitWidth"));
    // The dialog is a child of host. Deleting it here also takes it off its parent, so it is not
    // deleted a second time with host.
    delete dialog;
}

TEST_F(ConvertWindowQmlTest, DragsNeedOneConvertibleFileAndTheControllerKeepsOnlyThose) {
    // Neither file can be converted, so the window refuses the drag on entering and DragFiles
    // sends no drop, although one was asked for.
    EXPECT_FALSE(DragFiles(window.get(), {400, 300}, {Input("a.gif"), Input("noSuffix")}, true));
    // One convertible file is enough for the whole drag to be accepted. The window then passes on
    // both, and the controller leaves out the one it cannot use.
    Drop({Input("report.docx"), Input("b.gif")});
    ASSERT_EQ(windowController->model()->rowCount(), 1);
    EXPECT_EQ(windowController->model()->GetUrls().at(0).fileName(), "report.docx");
}

TEST_F(ConvertWindowQmlTest, TheCloseButtonRecordsTheCloseAndAsksToClose) {
    QSignalSpy closing(root.get(), SIGNAL(windowClosing()));
    Click("closeButton");
    EXPECT_EQ(closing.count(), 1);
    const auto events = tracker->events();
    ASSERT_FALSE(events.empty());
    // Other events may have been recorded earlier, so only the last one is compared.
    EXPECT_EQ(events.back().name, "CONVERT_EXIT");
}

TEST_F(ConvertWindowQmlTest, SelectFileOpensTheDialogForTheShownSourceFormat) {
    Drop({Input("a.docx")});
    Click("selectButton");
    QObject* dialog = root->findChild<QObject*>("FileDialogCustomStandIn");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("mode").toString(), "openFiles");
    // The format follows from the dropped .docx, so a file must be in the list before the button
    // is clicked.
    EXPECT_EQ(dialog->property("format").toString(), "word");
    EXPECT_EQ(dialog->property("modality").toInt(), Qt::WindowModal);
    EXPECT_TRUE(dialog->property("opened").toBool());
    QSignalSpy chosen(root.get(), SIGNAL(appendFilesByFileExplorerRequested(QVariant)));
    const QUrl more = Input("b.docx");
    // A function written in QML takes its arguments as QVariant, so the list is wrapped once more
    // to arrive as a single argument.
    QMetaObject::invokeMethod(dialog, "accept", Q_ARG(QVariant, QVariant::fromValue(QList<QUrl>{more})));
    ASSERT_EQ(chosen.count(), 1);
    // The test stops at the signal: the controller is not told, so the chosen file never reaches
    // the list.
    EXPECT_EQ(Util::VariantToUrlList(chosen.at(0).at(0)), QList<QUrl>{more});
}

}  // namespace
}  // namespace Zarvel::PDF::Convertation::Testing
