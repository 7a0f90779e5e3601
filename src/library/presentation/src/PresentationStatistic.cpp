/*
 * Reports how the user leaves a presentation and rotates pages. ConnectPresentationStatistic looks
 * up the window's controls by object name or type and ties each one it finds to a closure that
 * calls Report, which passes an event with its source to the tracker. The window must therefore be
 * fully built before the call, and renaming a control there silently ends its counting.
 */
#include <Slidara/PresentationStatistic.h>

#include <Slidara/ViewFrame.h>

#include <QAbstractButton>
#include <QAction>
#include <QWidget>

namespace Zarvel::PDF::Presentation {

namespace {

// A control that is not found is simply not counted.
template <typename Sender, typename Signal, typename Slot>
void ConnectIfFound(Sender* sender, Signal signal, QObject* context, Slot slot) {
    // The context also ends the connection when it is destroyed, so no slot runs on a dead
    // statistic.
    if (sender)
        QObject::connect(sender, signal, context, slot);
}

}  // namespace

const std::string PresentationStatistic::kExitEvent = "FULLSCREEN_EXIT";
const std::string PresentationStatistic::kRotationEvent = "FULLSCREEN_ROTATION";
const std::string PresentationStatistic::kSourceKey = "SOURCE";
const std::string PresentationStatistic::kToolbar = "TOOLBAR";
const std::string PresentationStatistic::kHotkey = "HOTKEY";
const std::string PresentationStatistic::kContextMenu = "CONTEXT_MENU";

PresentationStatistic::PresentationStatistic() = default;
PresentationStatistic::~PresentationStatistic() = default;

void PresentationStatistic::SetTracker(const Tracking::ApplicationTrackerPtr& tracker_) { tracker = tracker_; }

void PresentationStatistic::Report(const std::string& event, const std::string& source) const {
    // Checked at each report, so the tracker may be set after the controls are connected; until
    // then events are dropped.
    if (tracker)
        tracker->Track(event, {{kSourceKey, source}});
}

void ConnectPresentationStatistic(PresentationStatistic* statistic, QWidget* window) {
    if (!window)
        return;
    QObject* context = statistic;
    // The inner closure copies event and source, as the arguments are gone by the time a control
    // fires.
    const auto report = [statistic](const std::string& event, const std::string& source) {
        return [statistic, event, source] { statistic->Report(event, source); };
    };
    using S = PresentationStatistic;
    const auto button = [window](const char* name) { return window->findChild<QAbstractButton*>(name); };
    const auto action = [window](const char* name) { return window->findChild<QAction*>(name); };
    ConnectIfFound(button("exitFullScreenButton"), &QAbstractButton::clicked, context,
                     report(S::kExitEvent, S::kToolbar));
    // The view asks to close only on one of its close keys, hence the hotkey source.
    ConnectIfFound(window->findChild<UI::ViewFrame*>(), &UI::ViewFrame::CloseRequested, context,
                     report(S::kExitEvent, S::kHotkey));
    ConnectIfFound(action("closeAction"), &QAction::triggered, context, report(S::kExitEvent, S::kContextMenu));
    ConnectIfFound(button("rotatePageLeft"), &QAbstractButton::clicked, context,
                     report(S::kRotationEvent, S::kToolbar));
    ConnectIfFound(button("rotatePageRight"), &QAbstractButton::clicked, context,
                     report(S::kRotationEvent, S::kToolbar));
    ConnectIfFound(action("rotatePageLeftAction"), &QAction::triggered, context,
                     report(S::kRotationEvent, S::kContextMenu));
    ConnectIfFound(action("rotatePageRightAction"), &QAction::triggered, context,
                     report(S::kRotationEvent, S::kContextMenu));
}

}  // namespace Zarvel::PDF::Presentation
