/*
 * Tests the page view by itself: input must come out as page or close requests, and the image must
 * be fetched from the model only when needed. The input tests send events straight to a frame that
 * is never shown and collect the signals raised after each one. The last test grabs the frame to
 * force a repaint and reads the model's per-row counters to tell a fetch from a cached image.
 */
#include "Harness.h"

#include <Slidara/ViewFrame.h>

#include <QtUtils/StandardKeys.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace Zarvel::PDF::Presentation::UI {
namespace {

// Which of the five signals one input event raised, in signal order.
class Signals {
public:
    // The spies must stand in the same order as the names in Take, which pairs them by index.
    explicit Signals(ViewFrame& frame)
        : spies{std::make_unique<QSignalSpy>(&frame, &ViewFrame::FirstPageRequested),
                std::make_unique<QSignalSpy>(&frame, &ViewFrame::LastPageRequested),
                std::make_unique<QSignalSpy>(&frame, &ViewFrame::NextPageRequested),
                std::make_unique<QSignalSpy>(&frame, &ViewFrame::PreviousPageRequested),
                std::make_unique<QSignalSpy>(&frame, &ViewFrame::CloseRequested)} {}
    // "first", "last", "next", "previous", "close" joined by blanks, then cleared.
    std::string Take() {
        // A signal raised twice is named twice, as in "next next", so repeated requests show up.
        // The order is that of this list, not the order in which the signals were raised.
        static const char* names[] = {"first", "last", "next", "previous", "close"};
        std::string raised;
        for (size_t i = 0; i < spies.size(); ++i) {
            for (int n = 0; n < spies[i]->count(); ++n)
                raised += (raised.empty() ? "" : " ") + std::string(names[i]);
            spies[i]->clear();
        }
        return raised;
    }

private:
    std::array<std::unique_ptr<QSignalSpy>, 5> spies;
};

// Records whether a key reached the parent, that is whether the frame passed it on.
class KeyParent : public QWidget {
public:
    int keys = 0;

protected:
    // The base class is not called, so the event stays accepted and goes no further up.
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Each key must raise the expected request, or none, and still reach the parent widget. That holds
// for keys the frame acts on as well as for "A", so the parent can handle them too. Keypad arrows
// count like plain ones, while Shift+Right asks for nothing.
TEST(ViewFrameTest, KeysTurnIntoPageRequests) {
    KeyParent parent;
    auto* frame = new ViewFrame(&parent);
    Signals raised(*frame);
    const auto key = [](const char* text) { return QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText); };
    const std::pair<QKeySequence, std::string> cases[] = {
        {key("Down"), "next"},      {key("Num+Down"), "next"},         {key("Right"), "next"},
        {key("Num+Right"), "next"}, {key("Space"), "next"},            {key("PgDown"), "next"},
        {key("Up"), "previous"},    {key("Num+Up"), "previous"},       {key("Left"), "previous"},
        {key("Num+Left"), "previous"}, {key("PgUp"), "previous"},      {key("Esc"), "close"},
        {key("Ctrl+L"), "close"},   {Util::FullScreenKeySequence(), "close"}, {key("Home"), "first"},
        {key("Ctrl+Home"), "first"}, {key("End"), "last"},             {key("Ctrl+End"), "last"},
        {key("Shift+Right"), ""},   {key("A"), ""},
    };
    for (const auto& [sequence, expected] : cases) {
        const int combined = sequence[0];
        QKeyEvent press(QEvent::KeyPress, combined & ~Qt::KeyboardModifierMask,
                        Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
        // The parent's counter is never reset, so the check is for exactly one more than before.
        const int before = parent.keys;
        QApplication::sendEvent(frame, &press);
        EXPECT_EQ(raised.Take(), expected) << sequence.toString().toStdString();
        EXPECT_EQ(parent.keys, before + 1) << "passed on: " << sequence.toString().toStdString();
    }
}

// The wheel's vertical direction picks the request, whatever the distance: 120 upwards gives one
// "previous", and -360, three usual notches, gives a single "next". Sideways movement gives none.
// Of the mouse buttons only the left one turns the page.
TEST(ViewFrameTest, WheelAndLeftReleaseTurnPages) {
    ViewFrame frame;
    Signals raised(frame);
    const auto wheel = [&frame](QPoint delta) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), {}, delta, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&frame, &event);
        // The test expects vertical wheel events to come back unaccepted, which leaves them open
        // to a parent widget.
        return event.isAccepted();
    };
    EXPECT_FALSE(wheel({0, 120}));
    EXPECT_EQ(raised.Take(), "previous");
    EXPECT_FALSE(wheel({0, -360}));
    EXPECT_EQ(raised.Take(), "next");
    wheel({120, 0});
    EXPECT_EQ(raised.Take(), "");

    for (const auto& [button, expected] : {std::pair{Qt::LeftButton, "next"}, std::pair{Qt::RightButton, ""},
                                           std::pair{Qt::MiddleButton, ""}}) {
        QTest::mouseClick(&frame, button, {}, QPoint(5, 5));
        EXPECT_EQ(raised.Take(), expected) << button;
    }
}

// Follows the read counter of row 2 through a series of changes, each followed by a grab that
// would fetch the image if the cached one had been dropped.
TEST(ViewFrameTest, RefreshesOnlyForTheCurrentRowOfItsModel) {
    ViewFrame frame;
    frame.resize(200, 200);
    Zarvel::Test::ImageListModel model(5, {50, 50});
    Zarvel::Test::ImageListModel other(5, {50, 50});
    frame.SetModel(&model);
    frame.SetCurrentIndex(2);
    frame.grab();
    frame.grab();
    EXPECT_EQ(model.asked[2], 1) << "the image is cached";

    model.Touch(1, 3);  // covers the current row, starts before it
    frame.grab();
    EXPECT_EQ(model.asked[2], 1);
    // Only a change that starts at the current row drops the image, so the counter goes from 1 to
    // 2 here and not after the wider range above.
    model.Touch(2, 2);
    frame.grab();
    EXPECT_EQ(model.asked[2], 2);

    frame.SetCurrentIndex(2);
    frame.grab();
    EXPECT_EQ(model.asked[2], 3) << "setting the same index fetches again";

    frame.resize(300, 300);
    frame.grab();
    EXPECT_EQ(model.asked[2], 3) << "a resize keeps the image";

    frame.SetModel(&other);
    // Both models announce a change before a single grab. The old one must not be read again, and
    // the new one is read once, at row 2, so the current index outlives the change of model.
    model.Touch(2, 2);
    other.Touch(2, 2);
    frame.grab();
    EXPECT_EQ(model.asked[2], 3) << "the replaced model is ignored";
    EXPECT_EQ(other.asked[2], 1);
}

}  // namespace
}  // namespace Zarvel::PDF::Presentation::UI
