/*
 * Tests two dialog helpers that keep user choices in the application settings. The first copies
 * Qt's custom colour table from the settings when it is constructed and back when it is destroyed,
 * so the tests use scopes to trigger the save. The second is a message box that can remember its
 * answer under a confirmation id, so that a later Exec() with the same id returns without showing
 * anything. A driver answers the modal boxes, and each test has its own settings sandbox.
 */
#include <Application/LookAndFeel/ColorDialogHelper.h>
#include <Application/LookAndFeel/ConfirmationAlertBox.h>

#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/SettingsSandbox.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>

#include <optional>

using namespace Zarvel::App;
using Box = QMessageBox;

namespace {

const std::string kGroup = "Zarvel::App::ColorDialogHelper";

class ColorDialogHelperTest : public testing::Test {
protected:
    // Declared before settings, which is initialised from it.
    Zarvel::Test::SettingsSandbox sandbox;
    std::shared_ptr<IApplicationSettingsManager> settings = sandbox.application();
};

}  // namespace

TEST_F(ColorDialogHelperTest, FirstRunWritesTheWholeTableOnDestruction) {
    // The custom colours are static in QColorDialog and carry over between tests, so the expected
    // value is read here and not assumed.
    const QColor first = QColorDialog::customColor(0);
    { ColorDialogHelper helper(settings); }
    EXPECT_EQ(settings->GetInt(kGroup + "/ColorsCount", 0), 16);
    // Sixteen colours plus the ColorsCount entry.
    EXPECT_EQ(settings->GetGroupKeys(kGroup).size(), 17u);
    EXPECT_EQ(settings->GetString(kGroup + "/Color0", ""), first.name().toStdString());
    EXPECT_EQ(QColorDialog::customColor(0), first);
}

TEST_F(ColorDialogHelperTest, ColoursComeBackOpaque) {
    {
        ColorDialogHelper helper(settings);
        QColorDialog::setCustomColor(3, QColor(10, 20, 30, 40));
    }
    // Stored as #rrggbb: 10, 20, 30 become 0a, 14, 1e, and the alpha of 40 is lost.
    EXPECT_EQ(settings->GetString(kGroup + "/Color3", ""), "#0a141e");
    // Overwrites the shared table, so the colour checked below can only have come from the
    // settings.
    QColorDialog::setCustomColor(3, Qt::white);
    ColorDialogHelper helper(settings);
    EXPECT_EQ(QColorDialog::customColor(3), QColor(10, 20, 30));
}

TEST_F(ColorDialogHelperTest, LongerStoredListIsCutToTheTable) {
    // Four more than the table's 16 slots. Saving must lower the count and also remove the surplus
    // entries, Color16 to Color19.
    settings->SetInt(kGroup + "/ColorsCount", 20);
    for (int i = 0; i < 20; ++i) {
        settings->SetString(kGroup + "/Color" + std::to_string(i), "red");
    }
    settings->Remove(kGroup + "/Color5");  // a missing entry reads as black
    {
        ColorDialogHelper helper(settings);
        EXPECT_EQ(QColorDialog::customColor(15), QColor(Qt::red));
        EXPECT_EQ(QColorDialog::customColor(5), QColor(Qt::black));
        // The copy is destroyed before the helper, so the table is saved twice, with the same
        // result.
        const ColorDialogHelper copy(helper);  // loads nothing, saves too
    }
    EXPECT_EQ(settings->GetInt(kGroup + "/ColorsCount", 0), 16);
    EXPECT_EQ(settings->GetString(kGroup + "/Color15", ""), "#ff0000");
    EXPECT_FALSE(settings->Contains(kGroup + "/Color16"));
    EXPECT_FALSE(settings->Contains(kGroup + "/Color19"));
}

namespace {

class ConfirmationTest : public testing::Test {
protected:
    // Each call gives a new box on the same settings. Two boxes with one id therefore share
    // nothing but what was stored.
    std::unique_ptr<ConfirmationAlertBox> MakeBox(const QString& id = "delete") {
        auto box = std::make_unique<ConfirmationAlertBox>(
            settings, Zarvel::Util::AlertBox::Warning, "Title", "Sure?",
            Box::Yes | Box::No | Box::Cancel);
        box->SetConfirmationId(id);
        return box;
    }

    // Exec with the box answered by ticking (or not) and clicking; nullopt when no box came.
    std::optional<Box::StandardButton> Answer(ConfirmationAlertBox& box, bool tick,
                                              Box::StandardButton click) {
        Zarvel::Test::ModalDialogDriver driver;
        driver.onNext([tick, click](QWidget* dialog) {
            auto* message = qobject_cast<QMessageBox*>(dialog);
            message->findChild<QCheckBox*>("dontConfirmCheckBox")->setChecked(tick);
            message->button(click)->click();
        });
        // Blocks until the driver's click closes the box, or returns at once with a remembered
        // answer. In that case the driver has handled nothing, which is how the two are told
        // apart.
        const Box::StandardButton result = box.Exec();
        if (!driver.handled()) {
            return std::nullopt;
        }
        return result;
    }

    // Builds the settings key, for example confirm/first_answer for the id "first".
    std::string Key(const std::string& id, const std::string& entry) {
        return "confirm/" + id + "_" + entry;
    }

    Zarvel::Test::SettingsSandbox sandbox;
    std::shared_ptr<IApplicationSettingsManager> settings = sandbox.application();
};

}  // namespace

TEST_F(ConfirmationTest, RemembersWhatTheRulesAllow) {
    // An empty rememberOnly sets no limit. A forced value replaces what is stored, not what the
    // first Exec returns.
    struct Case {
        bool tick;
        Box::StandardButton click;
        bool rememberOnReject;
        Box::StandardButtons rememberOnly;
        std::optional<int> forced;
        std::optional<int> stored;  // the answer that later Execs give, if any
    };
    // Two rows to trace: a ticked No with rememberOnly set to Yes stores nothing, so the box comes
    // again. A ticked Yes with Ok forced returns Yes now and Ok from later Execs. Cancel, unlike
    // No, is remembered only with rememberOnReject.
    const Case cases[] = {
        {false, Box::Yes, false, {}, {}, {}},
        {false, Box::No, true, {}, {}, {}},
        {true, Box::Yes, false, {}, {}, Box::Yes},
        {true, Box::No, false, {}, {}, Box::No},
        {true, Box::Cancel, false, {}, {}, {}},
        {true, Box::Cancel, true, {}, {}, Box::Cancel},
        {true, Box::No, false, Box::Yes, {}, {}},
        {true, Box::Yes, false, Box::Yes, {}, Box::Yes},
        {true, Box::Yes, false, {}, int(Box::Ok), Box::Ok},
        {false, Box::Yes, false, {}, int(Box::Ok), {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A fresh id per row, so an answer remembered by one row cannot silence the box of the
        // next.
        const QString id = QString("case%1").arg(index++);
        auto box = MakeBox(id);
        box->SetRememberOnReject(c.rememberOnReject);
        box->SetRememberOnly(c.rememberOnly);
        if (c.forced) {
            box->SetForceSaveAnswer(*c.forced);
        }
        EXPECT_EQ(Answer(*box, c.tick, c.click), c.click) << id.toStdString();

        auto again = MakeBox(id);
        if (c.stored) {
            // No driver is armed here: the answer has to come from the settings, as a box would
            // wait with nobody to close it.
            EXPECT_EQ(again->Exec(), *c.stored) << id.toStdString();
            EXPECT_EQ(settings->GetInt(Key(id.toStdString(), "answer"), 0), *c.stored);
        } else {
            // Answered without the tick, so this probe stores nothing itself.
            EXPECT_EQ(Answer(*again, false, Box::No), Box::No) << id.toStdString();
            EXPECT_FALSE(settings->Contains(Key(id.toStdString(), "dont_confirm")));
        }
    }
}

TEST_F(ConfirmationTest, ResetShowsTheBoxAgainAndIdsStaySeparate) {
    auto box = MakeBox("first");
    ASSERT_EQ(Answer(*box, true, Box::Yes), Box::Yes);
    EXPECT_FALSE(MakeBox("first")->IsDontConfirm());  // reports only its own check box
    EXPECT_EQ(Answer(*MakeBox("second"), false, Box::No), Box::No);

    MakeBox("first")->Reset();
    EXPECT_EQ(Answer(*MakeBox("first"), false, Box::No), Box::No);
    // Reset leaves the old answer in the settings, yet the box is shown again, so a stored answer
    // alone does not suppress it.
    EXPECT_EQ(settings->GetInt(Key("first", "answer"), 0), int(Box::Yes));
}

TEST_F(ConfirmationTest, RememberedFlagWithoutAnswerShowsTheBox) {
    // The flag is set but no answer is stored, so there is nothing to return and the user has to
    // be asked.
    settings->SetBool(Key("orphan", "dont_confirm"), true);
    EXPECT_EQ(Answer(*MakeBox("orphan"), false, Box::Cancel), Box::Cancel);
}

TEST_F(ConfirmationTest, ShowTouchesNoSettings) {
    auto box = MakeBox("shown");
    box->SetDontConfirm(true);
    EXPECT_TRUE(box->IsDontConfirm());
    // Unlike Exec, Show returns while the box is open, so the test can click the button itself.
    // Even with the tick set, nothing is stored this way.
    box->Show(false);
    box->button(Box::Yes)->click();
    EXPECT_TRUE(settings->GetGroupKeys("confirm").empty());
    EXPECT_EQ(box->GetConfirmationText(), "Don't show this again");
}
