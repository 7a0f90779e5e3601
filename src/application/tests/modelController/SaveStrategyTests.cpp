#include "Harness.h"

#include <Foliandra/Model/SaveDialogStrategy.h>
#include <Foliandra/Utils/ProductFolders.h>

#include <QDir>
#include <QMetaEnum>
#include <QQmlEngine>
#include <QStandardPaths>

namespace Zarvel::PDF::Testing {
namespace {

// These two must stay above the strings built from them, as constants in one file are initialised
// from top to bottom.
const QString kSaveChanges = "Are you sure you want to save changes?";
const QString kOverwrite = "Are you sure you want to overwrite the existing file?";
// The questions about report.pdf.
const QString kSaveReportChanges = "\"report.pdf\"\n" + kSaveChanges;
const QString kOverwriteReport = "\"report.pdf\"\n" + kOverwrite;

class SaveStrategyTest : public ::testing::Test {
protected:
    // The slash at the end matters: the dialog is given a folder to start in, not a file name, and
    // the tests compare the whole string.
    QString DocumentsFolder() const {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/" + Util::kProductFolderName + "/";
    }

    // The strategy is built from the two objects above it, and members are initialised in the
    // order they are declared, so it has to come last. The tests keep their own shared pointers to
    // change the answers after the strategy exists.
    std::shared_ptr<FixedGsHelper> gsHelper = std::make_shared<FixedGsHelper>();
    std::shared_ptr<ScriptedInteractions> ui = std::make_shared<ScriptedInteractions>();
    SaveDialogStrategy strategy{gsHelper, nullptr, ui};
};

TEST_F(SaveStrategyTest, AskToSaveQuestionsAndAnswers) {
    using I = IDocumentInteractions;
    // Closing asks about losing changes and is the one case here that can be answered with
    // Discarded. The other ways of saving ask about overwriting, with a different set of buttons.
    const struct {
        Invoker::Type invoker;
        int answer;
        QString question;
        int buttons;
        SaveDecision decision;
    } cases[] = {
        {Invoker::Close, I::Accepted, kSaveReportChanges, 7, SaveDecision::Save},
        {Invoker::Close, I::Discarded, kSaveReportChanges, 7, SaveDecision::DontSave},
        {Invoker::Close, I::Cancelled, kSaveReportChanges, 7, SaveDecision::Cancel},
        {Invoker::Menu, I::Accepted, kOverwriteReport, 3, SaveDecision::Save},
        {Invoker::Hotkey, I::Cancelled, kOverwriteReport, 3, SaveDecision::Cancel},
        {Invoker::Toolbar, I::Accepted, kOverwriteReport, 3, SaveDecision::Save},
    };
    for (const auto& c : cases) {
        ui->saveQuestions.clear();
        ui->saveAnswer = c.answer;
        EXPECT_EQ(strategy.AskToSave(ioPath("/data/report.pdf"), c.invoker), c.decision);
        ASSERT_EQ(ui->saveQuestions.size(), 1u);
        EXPECT_EQ(ui->saveQuestions[0].first, c.question);
        EXPECT_EQ(ui->saveQuestions[0].second, c.buttons);
    }
    // Without a file the question is the dialog's own text.
    ui->saveQuestions.clear();
    strategy.AskToSave(ioPath(), Invoker::Close);
    ASSERT_EQ(ui->saveQuestions.size(), 1u);
    EXPECT_EQ(ui->saveQuestions[0].first, kSaveChanges);
}

TEST_F(SaveStrategyTest, AskSavePathStartsWhereTheDocumentIs) {
    gsHelper->available = true;
    // While the helper is available, its folder is not offered as a place to save. A document
    // inside it starts the dialog in the documents folder, just like one without a path, and a
    // document elsewhere starts at its own path.
    gsHelper->folder = ioPath("/home/user/Getting started/");
    ui->fileDialogAnswer = "/tmp/chosen.pdf";
    const struct {
        std::string current;
        QString startPath;
    } cases[] = {
        {"", DocumentsFolder()},
        {"/home/user/Getting started/Guide.pdf", DocumentsFolder()},
        {"/data/report.pdf", "/data/report.pdf"},
    };
    for (const auto& c : cases) {
        ui->fileDialogs.clear();
        const SaveAsAnswer answer = strategy.AskSavePath(ioPath(c.current), Invoker::Menu);
        EXPECT_EQ(answer.decision, SaveDecision::Save);
        EXPECT_EQ(answer.path, ioPath("/tmp/chosen.pdf"));
        ASSERT_EQ(ui->fileDialogs.size(), 1u);
        EXPECT_EQ(ui->fileDialogs[0].startPath, c.startPath);
        EXPECT_EQ(ui->fileDialogs[0].caption, "Save File As...");
        EXPECT_EQ(ui->fileDialogs[0].filter, "PDF documents (*.pdf)");
    }
    EXPECT_TRUE(ui->saveQuestions.empty());

    // With the helper unavailable its folder has no special meaning, so the same Guide.pdf now
    // starts the dialog where it lies.
    gsHelper->available = false;
    ui->fileDialogs.clear();
    strategy.AskSavePath(ioPath("/home/user/Getting started/Guide.pdf"), Invoker::Menu);
    EXPECT_EQ(ui->fileDialogs[0].startPath, "/home/user/Getting started/Guide.pdf");

    // An empty answer is a file dialog closed without a choice. It must come back as Cancel with
    // an empty path, never as Save to nowhere.
    ui->fileDialogAnswer.clear();
    const SaveAsAnswer cancelled = strategy.AskSavePath(ioPath("/data/report.pdf"), Invoker::Toolbar);
    EXPECT_EQ(cancelled.decision, SaveDecision::Cancel);
    EXPECT_TRUE(cancelled.path.empty());
}

TEST_F(SaveStrategyTest, ClosingAsksBeforeTheFileDialog) {
    ui->fileDialogAnswer = "/tmp/chosen.pdf";
    // The file dialog follows only when the question is accepted; the two other answers end the
    // matter with no dialog and an empty path. The question itself is asked exactly once in each
    // case.
    const struct {
        int answer;
        SaveDecision decision;
        size_t fileDialogs;
    } cases[] = {
        {IDocumentInteractions::Discarded, SaveDecision::DontSave, 0},
        {IDocumentInteractions::Cancelled, SaveDecision::Cancel, 0},
        {IDocumentInteractions::Accepted, SaveDecision::Save, 1},
    };
    for (const auto& c : cases) {
        ui->fileDialogs.clear();
        ui->saveQuestions.clear();
        ui->saveAnswer = c.answer;
        const SaveAsAnswer answer = strategy.AskSavePath(ioPath("/data/report.pdf"), Invoker::Close);
        EXPECT_EQ(answer.decision, c.decision);
        EXPECT_EQ(answer.path.empty(), c.decision != SaveDecision::Save);
        EXPECT_EQ(ui->saveQuestions, (std::vector<std::pair<QString, int>>{{kSaveReportChanges, 7}}));
        EXPECT_EQ(ui->fileDialogs.size(), c.fileDialogs);
    }
}

TEST(InvokerTest, QmlSeesTheEnumeration) {
    const QMetaEnum type = QMetaEnum::fromType<Invoker::Type>();
    EXPECT_STREQ(type.name(), "Type");
    // Both the names and the numbers are pinned, so reordering the enumeration or renaming an
    // entry fails here. An unknown key would give -1.
    const std::pair<const char*, int> keys[] = {{"Close", 0}, {"Menu", 1}, {"Hotkey", 2}, {"Toolbar", 3}};
    for (const auto& [key, value] : keys)
        EXPECT_EQ(type.keyToValue(key), value) << key;
    // Registered as uncreatable, the type lends QML its enumeration values but cannot be
    // instantiated there. A negative result means the registration failed.
    EXPECT_GE(qmlRegisterUncreatableMetaObject(Invoker::staticMetaObject, "com.zarvel.qmlitems", 1, 0, "Invoker",
                                               "Enum for SaveStrategy invoke"),
              0);
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
