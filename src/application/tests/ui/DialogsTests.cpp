/*
 * Checks the program's small dialogs and message boxes, and the wait effect drawn over a widget,
 * by looking into real Qt widgets through their object names and button texts. A modal dialog
 * blocks in exec(), so those tests first give a ModalDialogDriver a handler that presses buttons
 * or keys, then start the dialog and compare what it returns. The translation tests build the
 * dialog first and then create a ScopedTranslator, which puts source texts in brackets while it
 * lives. The wait effect is judged by pixels grabbed from a white widget of known size, before,
 * during and after it runs.
 */
#include <Foliandra/UI/CloseAllTabsDialog.h>
#include <Foliandra/UI/GraphicsWaitEffect.h>
#include <Foliandra/UI/InfoDialog.h>
#include <Customization/CustomizationManager.h>
#include <ProductServices/AboutBox.h>
#include <QtUtils/AlertBox.h>
#include <TestSupport/ModalDialogDriver.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <algorithm>

namespace Zarvel::PDF::UI {
namespace {

// Translates every text into its source text in brackets.
class BracketTranslator : public QTranslator {
public:
    // A QTranslator without loaded data counts as empty, and installTranslator() sends no
    // LanguageChange for an empty one, so this has to answer false.
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* sourceText, const char*, int) const override {
        return QString("[%1]").arg(QString::fromUtf8(sourceText));
    }
};

// Installs the translator for one test; the widgets receive LanguageChange.
class ScopedTranslator {
public:
    ScopedTranslator() {
        // The application posts LanguageChange to its top-level widgets, so the queue is processed
        // here and the texts are already new when the constructor returns. To test retranslation,
        // the dialog has to exist before this object does.
        QCoreApplication::installTranslator(&translator_);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    ~ScopedTranslator() { QCoreApplication::removeTranslator(&translator_); }

private:
    BracketTranslator translator_;
};

// Positions are mapped into the dialog, so buttons in different nested containers can be compared.
// Show the dialog first, so that its layout has placed them. Mnemonic marks are dropped, so
// "&Cancel" reads "Cancel"; text() returns a copy, and the button keeps its mark.
QStringList ButtonsLeftToRight(QWidget* dialog) {
    QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [dialog](QPushButton* a, QPushButton* b) {
        return a->mapTo(dialog, QPoint()).x() < b->mapTo(dialog, QPoint()).x();
    });
    QStringList texts;
    for (QPushButton* button : buttons) {
        texts << button->text().remove('&');
    }
    return texts;
}

TEST(CloseAllTabsDialogTest, ButtonsAndResults) {
    {
        CloseAllTabsDialog dialog;
        dialog.show();
        EXPECT_EQ(ButtonsLeftToRight(&dialog), QStringList({"Close All", "Close Current", "Cancel"}));
        EXPECT_EQ(dialog.windowTitle(), " ");
        EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        EXPECT_EQ(dialog.findChild<QLabel*>("m_textLabel")->text(), "Close all tabs or just the current tab?");
    }
    struct Case {
        // Either the object name or the visible text without its mnemonic mark; the handler below
        // accepts both.
        const char* button;
        int result;
    };
    for (const Case& c : {Case{"m_discardButton", 2}, Case{"Close Current", 1}, Case{"Cancel", 0}}) {
        SCOPED_TRACE(c.button);
        CloseAllTabsDialog dialog;
        Zarvel::Test::ModalDialogDriver driver;
        driver.onNext([&c](QWidget* modal) {
            for (QPushButton* button : modal->findChildren<QPushButton*>()) {
                if (button->objectName() == c.button || button->text().remove('&') == c.button) {
                    // The click ends exec(), but the dialog lives on the test's stack, so the
                    // remaining buttons in the list stay valid for the rest of the loop.
                    button->click();
                }
            }
        });
        EXPECT_EQ(dialog.exec(), c.result);
    }
    {
        // Enter answers what the user asked for: everything closes.
        CloseAllTabsDialog dialog;
        Zarvel::Test::ModalDialogDriver driver;
        driver.onNext([](QWidget* modal) { QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Return); });
        EXPECT_EQ(dialog.exec(), 2);
    }
    // The check box is independent of the answer: Escape gives 0, yet the tick can still be read
    // after exec() has returned.
    CloseAllTabsDialog dialog;
    Zarvel::Test::ModalDialogDriver driver;
    driver.onNext([](QWidget* modal) {
        modal->findChild<QCheckBox*>("m_alwaysCloseCheckBox")->setChecked(true);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_TRUE(dialog.IsAlwaysCloseChecked());
}

TEST(CloseAllTabsDialogTest, RetranslatesItsOwnTextsAtAFixedSize) {
    CloseAllTabsDialog dialog;
    dialog.show();
    // Taken before the translator is installed: the brackets make each text two characters longer,
    // and the dialog must not grow with them.
    const QSize size = dialog.size();
    ScopedTranslator translator;
    EXPECT_EQ(dialog.findChild<QLabel*>("m_textLabel")->text(), "[Close all tabs or just the current tab?]");
    EXPECT_EQ(dialog.findChild<QCheckBox*>("m_alwaysCloseCheckBox")->text(), "[Always close all tabs]");
    EXPECT_EQ(dialog.findChild<QPushButton*>("m_discardButton")->text(), "[Close All]");
    EXPECT_TRUE(ButtonsLeftToRight(&dialog).contains("[Close Current]"));
    EXPECT_EQ(dialog.size(), size);
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

class GraphicsWaitEffectTest : public ::testing::Test {
protected:
    // A white 100 x 100 widget puts the centre at (50, 50) and gives the dimming a known base
    // colour. setGraphicsEffect() takes ownership, so the widget deletes the effect.
    GraphicsWaitEffectTest() {
        widget.setAutoFillBackground(true);
        widget.setPalette(QPalette(Qt::white));
        widget.resize(100, 100);
        effect = new GraphicsWaitEffect;
        widget.setGraphicsEffect(effect);
    }
    // The colours at the top, right, bottom and left dot centres.
    QList<QColor> Dots() {
        const QImage image = widget.grab().toImage();
        // The offset is 6.15 + 8.4 = 14.55, and toPoint() rounds to whole pixels, so the samples
        // lie at (50, 35), (65, 50), (50, 65) and (35, 50).
        const double d = 12.3 / 2 + 8.4;
        QList<QColor> colours;
        for (const QPointF point : {QPointF(50, 50 - d), QPointF(50 + d, 50), QPointF(50, 50 + d), QPointF(50 - d, 50)}) {
            colours << image.pixelColor(point.toPoint());
        }
        return colours;
    }

    QWidget widget;
    GraphicsWaitEffect* effect = nullptr;
};

// In the order Dots() returns them, clockwise from the top; each colour is about a quarter of the
// way further from the first one towards white.
const QList<QColor> kStartOrder{QColor("#0090FF"), QColor("#40ACFF"), QColor("#7FC7FF"), QColor("#BFE3FF")};

TEST_F(GraphicsWaitEffectTest, DotsTurnClockwiseOnlyWhileRunning) {
    EXPECT_TRUE(effect->isEnabled());
    EXPECT_EQ(Dots(), kStartOrder);
    // Another paint alone must not advance the dots.
    widget.repaint();
    EXPECT_EQ(Dots(), kStartOrder);
    // The widget itself is dimmed by 30 % black.
    EXPECT_EQ(widget.grab().toImage().pixelColor(5, 5), QColor(178, 178, 178));

    effect->Start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Dots() != kStartOrder; }, 3000));
    // One step moves each colour on by one place: the top colour goes to the right, and the left
    // one comes to the top.
    EXPECT_EQ(Dots(), QList<QColor>({kStartOrder[3], kStartOrder[0], kStartOrder[1], kStartOrder[2]}));
    effect->Stop();
    EXPECT_FALSE(effect->isEnabled());
    // A disabled effect is bypassed when the widget is painted, so its plain white returns without
    // the dimming.
    EXPECT_EQ(widget.grab().toImage().pixelColor(50, 50), QColor(Qt::white));
}

TEST_F(GraphicsWaitEffectTest, StopWithoutStartOnlyDisables) {
    effect->Stop();
    EXPECT_FALSE(effect->isEnabled());
    // Enabling the effect again makes the dots visible, which shows that Stop() left them in their
    // starting order.
    effect->setEnabled(true);
    EXPECT_EQ(Dots(), kStartOrder);
}

TEST(InfoDialogTest, EmptyTextsHideTheirLabels) {
    InfoDialog titled("Offline", "<b>No connection</b>");
    // isVisible() is false for a child of a hidden window, so the dialog must be shown before the
    // labels are checked.
    titled.show();
    EXPECT_TRUE(titled.findChild<QLabel*>("dialogTitleLabel")->isVisible());
    EXPECT_EQ(titled.findChild<QLabel*>("messageLabel")->textFormat(), Qt::PlainText);
    EXPECT_EQ(titled.findChild<QLabel*>("dialogTitleLabel")->textFormat(), Qt::PlainText);
    EXPECT_EQ(titled.findChild<QPushButton*>("okButton")->text(), "OK");
    EXPECT_EQ(titled.windowTitle(), " ");

    // With a single argument the text is the message, and the title stays empty.
    InfoDialog messageOnly("Saved to the cloud");
    messageOnly.show();
    EXPECT_FALSE(messageOnly.findChild<QLabel*>("dialogTitleLabel")->isVisible());
    EXPECT_TRUE(messageOnly.findChild<QLabel*>("messageLabel")->isVisible());

    InfoDialog titleOnly("Storage full", QString());
    titleOnly.show();
    EXPECT_TRUE(titleOnly.findChild<QLabel*>("dialogTitleLabel")->isVisible());
    EXPECT_FALSE(titleOnly.findChild<QLabel*>("messageLabel")->isVisible());
}

TEST(InfoDialogTest, OkAcceptsEscapeRejectsAndOnlyOkIsTranslated) {
    for (const bool ok : {true, false}) {
        InfoDialog dialog("Title", "Message");
        Zarvel::Test::ModalDialogDriver driver;
        driver.onNext([ok](QWidget* modal) {
            if (ok) {
                modal->findChild<QPushButton*>("okButton")->click();
            } else {
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(dialog.exec(), ok ? QDialog::Accepted : QDialog::Rejected);
    }
    // The title and message come from the caller and stay as given; the button text is the
    // dialog's own and follows the language.
    InfoDialog dialog("Title", "Message");
    ScopedTranslator translator;
    EXPECT_EQ(dialog.findChild<QPushButton*>("okButton")->text(), "[OK]");
    EXPECT_EQ(dialog.findChild<QLabel*>("dialogTitleLabel")->text(), "Title");
    EXPECT_EQ(dialog.findChild<QLabel*>("messageLabel")->text(), "Message");
}

}  // namespace
}  // namespace Zarvel::PDF::UI

namespace Zarvel::PDF::UI {
namespace {

// The about box names the program and its version, in the customization's own words.
TEST(AboutBoxTest, ShowsTheProductNameAndVersion) {
    const App::CustomizationManager customization(ioPath("/nonexistent/DoxentaCustom.ini"));
    const QString version = QString::fromStdString(customization.GetProductVersion().ToString());
    // An empty version would reduce the expected text below to a bare "Version ".
    ASSERT_FALSE(version.isEmpty());
    Zarvel::Test::ModalDialogDriver driver;
    QString shownName, shownVersion;
    driver.onNext([&](QWidget* box) {
        shownName = box->findChild<QLabel*>("aboutProductName")->text();
        QLabel* versionLabel = box->findChild<QLabel*>("aboutVersion");
        // A hidden label is recorded as empty, so text left in it cannot pass for a shown version.
        shownVersion = versionLabel->isVisibleTo(box) ? versionLabel->text() : QString();
        box->close();
    });
    App::AboutBoxDialog::ShowAbout("Folvane", {}, "https://example.com", {},
                                   std::make_shared<App::CustomizationManager>(ioPath("/nonexistent/DoxentaCustom.ini")),
                                   nullptr, nullptr, nullptr);
    // If the handler never ran, both strings would still be empty, so this is checked before them.
    ASSERT_TRUE(driver.handled());
    EXPECT_EQ(shownName, "Folvane");
    EXPECT_EQ(shownVersion, "Version " + version);

    // This box gets no customization and is never shown, hence isVisibleTo(), which tells whether
    // the label would appear along with the box.
    App::AboutBoxDialog unversioned("Folvane", {}, {}, {}, {});
    EXPECT_FALSE(unversioned.findChild<QLabel*>("aboutVersion")->isVisibleTo(&unversioned));
}

// Message boxes show the program's own picture, never the platform's stock icon.
TEST(AlertBoxLookTest, WarningsShowTheProgramsPictureAndInformationNone) {
    const QImage own = QIcon(":/Icons/red_exclamation.png").pixmap(QSize(40, 40)).toImage();
    // Without the resource, both pictures could be null and compare equal, so the loop would prove
    // nothing.
    ASSERT_FALSE(own.isNull());
    for (const auto level : {Util::AlertBox::Warning, Util::AlertBox::Critical}) {
        Util::AlertBox box(level, " ", "Delete the selected page?", QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box.iconPixmap().toImage(), own);
    }
    Util::AlertBox information(Util::AlertBox::Information, " ", "Done.", QMessageBox::Ok);
    EXPECT_TRUE(information.iconPixmap().isNull());
}

}  // namespace
}  // namespace Zarvel::PDF::UI
