/*
 * Runs StatisticsController against a recording tracker and checks the calls that come out: when
 * the tracker is initialized, which events follow and with which parameters. The fixture puts the
 * recorder into the tracker factory, so a controller built by a test picks it up by itself.
 * Consent lives in the sandboxed product settings and has to be set before the controller is
 * built, because construction already sends events. Destroying the controller is part of the
 * behaviour under test, so several tests end its life in an inner scope and read the recorder
 * afterwards. A derived fixture starts after construction with an emptied record and checks single
 * operations.
 */
#include "StatisticsFakes.h"

#include <Foliandra/Statistics/ConvertationStatisticsController.h>
#include <Foliandra/Statistics/StatisticProviders.h>
#include <Foliandra/Statistics/StatisticsController.h>
#include <Foliandra/Workers/PrintDialogParams.h>

#include <TestSupport/LogCapture.h>
#include <TestSupport/SettingsSandbox.h>
#include <Tracking/ApplicationTrackerFactory.h>

#include <gtest/gtest.h>

#include <QFont>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUuid>

#include <functional>
#include <set>

using namespace Zarvel;
using namespace Zarvel::PDF::Statistics;
using Zarvel::Test::RecordingTracker;
using Parameters = Tracking::IApplicationTracker::Parameters;
using Kind = RecordingTracker::Kind;

namespace {

// The tests compare this set for equality, not inclusion, so a key added to or dropped from the
// system parameters has to be changed here too.
const std::set<std::string> kSystemKeys = {
    "APP_LANGUAGE",    "COUNTRY_NAME",         "MEMORY_PHYSICAL_MB",  "MEMORY_VIRTUAL_MB", "MONITOR_WIDTH_HEIGHT",
    "MONITOR_PHYSICAL_DPI", "MONITOR_LOGICAL_DPI", "OS_NAME", "OS_EDITION", "OS_VERSION", "OS_BITS",
    "PROCESSOR_NAME", "PROCESSOR_BITS",
};

// Drops the values, since memory, monitor and processor values differ from machine to machine and
// only the names can be compared with a fixed set.
std::set<std::string> keysOf(const Parameters& parameters) {
    std::set<std::string> keys;
    for (const auto& entry : parameters) {
        keys.insert(entry.first);
    }
    return keys;
}

// Keeps the order and the duplicates of the recorded events, so comparing the result checks
// sequence and count at once.
std::vector<std::string> eventNames(const RecordingTracker& tracker) {
    std::vector<std::string> names;
    for (const auto& call : tracker.events()) {
        names.push_back(call.name);
    }
    return names;
}

// Counts what the controller hands a provider.
class CountingProvider : public IStatisticProvider {
public:
    // A non-null tracker counts as given and a null one as taken back, so the two counters
    // together show how often the provider was called.
    void SetTracker(const Tracking::ApplicationTrackerPtr& tracker) override {
        (tracker ? given : taken) += 1;
    }
    int given = 0;
    int taken = 0;
};

// Members are built in declaration order and destroyed in reverse. tracker_ has to stand before
// override_, which is initialized from it, and the override ends before the fixture lets go of its
// recorder.
class StatisticsControllerTest : public testing::Test {
protected:
    // Returns an owning pointer so that a test decides when the controller dies. Settings, crash
    // sessions and overrides must be in place before the call, because the constructor already
    // reads them and sends the start events.
    std::unique_ptr<StatisticsController> makeController(bool firstLaunch = false) {
        return std::make_unique<StatisticsController>(lookAndFeel_, settings_.product(), settings_.customization(),
                                                      crashTracker_, firstLaunch);
    }
    // Writes the setting itself rather than telling a controller, so it works both before
    // construction and in the middle of a controller's life.
    void consent(bool allowed) { settings_.product()->SetBool("sendStatistics", allowed); }

    Zarvel::Test::SettingsSandbox settings_;
    std::shared_ptr<Zarvel::Test::FakeLookAndFeel> lookAndFeel_ = std::make_shared<Zarvel::Test::FakeLookAndFeel>();
    std::shared_ptr<Zarvel::Test::FakeCrashTracker> crashTracker_ =
        std::make_shared<Zarvel::Test::FakeCrashTracker>();
    // The fixture keeps its own reference, so the recorded calls can still be read once the
    // controller is gone.
    boost::intrusive_ptr<RecordingTracker> tracker_{new RecordingTracker};
    Tracking::ApplicationTrackerFactory::ScopedOverride override_{tracker_};
};

// With consent the constructor makes exactly three calls in a fixed order: initialize, set the
// global parameters, track the start.
TEST_F(StatisticsControllerTest, ConsentInitializesWithTheUserIdThenSendsTheStartEvent) {
    consent(true);
    // An empty session id must not suppress the global parameters: SID is still sent, with an
    // empty value.
    crashTracker_->session = "";
    {
        // The inner scope ends the controller's life before the final check, which looks for the
        // call made by its destruction.
        auto controller = makeController();
        const std::string userId = settings_.product()->GetString("statisticsUserId", "");
        // QUuid::fromString gives a null id for text it cannot parse, so this proves the stored
        // text is a real UUID.
        EXPECT_FALSE(QUuid::fromString(QString::fromStdString(userId)).isNull()) << userId;
        // QUuid's default text form has braces around it; the stored id must be without them, as
        // it goes straight into the initialization string.
        EXPECT_EQ(userId.find('{'), std::string::npos);

        const auto& calls = tracker_->calls();
        // Asserts rather than expects, because the indexing below would run past the end of a
        // shorter list.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].kind, Kind::Initialize);
        EXPECT_EQ(calls[0].name, "SINK=jsonl#UID=" + userId + "#");
        EXPECT_EQ(calls[0].version, settings_.customization()->GetProductVersion());
        EXPECT_EQ(calls[1].kind, Kind::SetGlobalParameters);
        EXPECT_EQ(calls[1].parameters, (Parameters{{"SID", ""}}));
        EXPECT_EQ(calls[2].kind, Kind::Track);
        EXPECT_EQ(calls[2].name, "APP_EVERY_START");
        EXPECT_TRUE(calls[2].parameters.empty());
    }
    // The shutdown is recorded only when the controller is destroyed, which is why the count
    // inside the scope was three and not four.
    EXPECT_EQ(tracker_->calls().back().kind, Kind::Shutdown) << "the last call";
}

// On a first launch the first-start event replaces the usual one instead of joining it, hence a
// size of one. It carries the system parameters, while the everyday start event has none.
TEST_F(StatisticsControllerTest, FirstLaunchSendsOnlyTheFirstStartWithTheSystem) {
    consent(true);
    auto controller = makeController(true);
    const auto events = tracker_->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "APP_FIRST_START");
    EXPECT_EQ(keysOf(events[0].parameters), kSystemKeys);
}

// Three crashed sessions give four events: the start event at index 0, then one failure event for
// each session in list order.
TEST_F(StatisticsControllerTest, OneFailureEventPerCrashedSessionInOrder) {
    consent(true);
    crashTracker_->badSessions = {"crash-a", "crash-b", "crash-c"};
    auto controller = makeController();
    const auto events = tracker_->events();
    ASSERT_EQ(eventNames(*tracker_), (std::vector<std::string>{"APP_EVERY_START", "APP_FAILED", "APP_FAILED",
                                                               "APP_FAILED"}));
    // A failure event carries the system parameters plus the session id, so the expected set is
    // the thirteen system keys and one more.
    std::set<std::string> expectedKeys = kSystemKeys;
    expectedKeys.insert("CRASHED_SESSION_ID");
    for (int index = 0; index < 3; ++index) {
        // The offset of one skips the start event: session 0, "crash-a", is matched with event 1.
        EXPECT_EQ(events[index + 1].parameters.at("CRASHED_SESSION_ID"), crashTracker_->badSessions[index]);
        EXPECT_EQ(keysOf(events[index + 1].parameters), expectedKeys);
    }
}

// Gives the controller each reason to send, a first launch, a crashed session and a row of
// operations, and expects silence. A missing setting has to count as a refusal just as an explicit
// false does.
TEST_F(StatisticsControllerTest, WithoutConsentNothingReachesTheTracker) {
    for (const bool absent : {true, false}) {
        // The first pass's controller is destroyed at the end of the loop body, so whatever that
        // recorded is removed here before the second pass.
        tracker_->clear();
        if (absent) {
            settings_.product()->Remove("sendStatistics");
        } else {
            consent(false);
        }
        crashTracker_->badSessions = {"crash-a"};
        auto controller = makeController(true);
        auto fileOpened = std::make_shared<FileOpenedStatController>(std::make_shared<Zarvel::Test::FakeDocumentRegistry>());
        auto text = std::make_shared<TextOperationTrackable>();
        auto image = std::make_shared<ImageOperationTrackable>();
        controller->AttachStatisticProvider(fileOpened);
        controller->AttachStatisticProvider(text);
        controller->AttachStatisticProvider(image);
        // This class gets the controller's tracker directly and does not report through the
        // controller, so its silence is checked separately.
        PDF::Convertation::ConvertationStatisticsController conversion(controller->GetTracker());

        controller->TrackAppExit();
        controller->trackChangePage();
        text->Track(ITextOperationTrackable::Applied, QFont());
        image->TrackApply();
        conversion.trackCloseConvertWindow();
        conversion.TrackConvertation(true, false, "00:00:01");
        for (const auto& call : tracker_->calls()) {
            // Shutdown is the only kind tolerated. Even an Initialize would fail here, since it
            // would carry a user id to the tracker.
            EXPECT_EQ(call.kind, Kind::Shutdown) << "absent: " << absent << ", call " << call.name;
        }
        // The id must not be created either, so refusing leaves no identifier behind in the
        // settings.
        EXPECT_EQ(settings_.product()->GetString("statisticsUserId", ""), "") << "no id without consent";
    }
}

// Consent is looked up for each event, not once at construction. The exit event is sent while
// allowed, the next two operations are dropped, and the last is sent after consent returns. The
// dropped ones are not delivered later, so two names remain.
TEST_F(StatisticsControllerTest, WithdrawnConsentStopsTheNextEvent) {
    consent(true);
    auto controller = makeController();
    auto image = std::make_shared<ImageOperationTrackable>();
    controller->AttachStatisticProvider(image);
    // Removes the initialization and start calls, so the list at the end holds just the operations
    // below.
    tracker_->clear();
    controller->TrackAppExit();
    consent(false);
    controller->TrackAppExit();
    image->TrackApply();
    consent(true);
    controller->TrackOpenGettingStarted();
    EXPECT_EQ(eventNames(*tracker_), (std::vector<std::string>{"APP_EXIT", "GS_OPENED"}));
}

TEST_F(StatisticsControllerTest, TheUserIdIsKeptAcrossRuns) {
    consent(true);
    // The returned pointer is a temporary, so the controller is destroyed at the end of this
    // statement and the first run is over before the second begins.
    makeController();
    const std::string first = settings_.product()->GetString("statisticsUserId", "");
    makeController();
    // Without this check two empty ids would satisfy the comparison that follows.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(settings_.product()->GetString("statisticsUserId", ""), first);
    const auto& calls = tracker_->calls();
    int initializations = 0;
    for (const auto& call : calls) {
        if (call.kind == Kind::Initialize) {
            EXPECT_EQ(call.name, "SINK=jsonl#UID=" + first + "#");
            ++initializations;
        }
    }
    // Each run initializes the tracker once, and the loop has checked that both used the same id.
    EXPECT_EQ(initializations, 2);
}

TEST_F(StatisticsControllerTest, WithoutATrackerNothingIsSentAndProvidersGetNone) {
    consent(true);
    // Lies over the fixture's override for the rest of the test, so the factory yields a null
    // tracker. The fixture's recorder stays around to prove that nothing reached it.
    Tracking::ApplicationTrackerFactory::ScopedOverride none(nullptr);
    Zarvel::Test::LogCapture log;
    // Created outside the scope so that its counters can be read after the controller is
    // destroyed.
    auto provider = std::make_shared<CountingProvider>();
    {
        auto controller = makeController(true);
        EXPECT_FALSE(controller->GetTracker());
        controller->AttachStatisticProvider(provider);
        // Casts in a raw number instead of a named menu item. The absence of logged errors below
        // shows that the value is not even converted when there is no tracker.
        controller->TrackMenuClicked(static_cast<MenuType::Type>(7), ContentMode::Content);
        // The merge arguments are parsed before the lack of a tracker matters: this
        // semicolon-separated text is rejected and gives the one warning counted below.
        controller->trackMergeDocs("drag;browse", "", false);
    }
    EXPECT_TRUE(tracker_->calls().empty());
    EXPECT_EQ(provider->given, 0);
    // Attaching hands over the null tracker, counted as one. Destruction does not add a second,
    // since there was no tracker to take back.
    EXPECT_EQ(provider->taken, 1) << "handed the empty tracker at attach time only";
    EXPECT_EQ(log.count(google::GLOG_ERROR), 0) << "nothing converted: " << log.dump();
    EXPECT_EQ(log.count(google::GLOG_WARNING, "Cannot create MergeDocsParams. Error: "), 1) << log.dump();
}

// Consent is not set here, yet providers still receive the tracker: handing it out does not depend
// on the setting. On destruction the controller hands null to each registration whose provider is
// still alive.
TEST_F(StatisticsControllerTest, ProvidersGetTheTrackerAndGiveItBackLiveOnesOnly) {
    auto twice = std::make_shared<CountingProvider>();
    auto expired = std::make_shared<CountingProvider>();
    std::weak_ptr<CountingProvider> expiredWatch = expired;
    {
        auto controller = makeController();
        controller->AttachStatisticProvider(twice);
        // Attaching the same provider again is not filtered out. It counts as a second
        // registration, which gives two trackers now and two withdrawals at the end.
        controller->AttachStatisticProvider(twice);
        controller->AttachStatisticProvider(expired);
        EXPECT_EQ(twice->given, 2);
        // Drops the test's only strong reference. That the watch has expired proves the controller
        // does not keep providers alive, so its destructor has to cope with one that is gone.
        expired.reset();
        EXPECT_TRUE(expiredWatch.expired());
    }
    EXPECT_EQ(twice->taken, 2);
    // Calling back() on an empty list is undefined, so emptiness has to stop the test first.
    ASSERT_FALSE(tracker_->calls().empty());
    EXPECT_EQ(tracker_->calls().back().kind, Kind::Shutdown);
}

// Holds a consenting controller whose construction calls are already wiped, so a test sees only
// the events of its own operations.
class StatisticsEventsTest : public StatisticsControllerTest {
protected:
    // The order matters: consent before construction, so that the tracker is initialized, and the
    // wipe after it, so that the start event is not counted.
    void SetUp() override {
        consent(true);
        controller_ = makeController();
        tracker_->clear();
    }
    // As a member of the derived class it is destroyed before the settings, tracker and override
    // of the base fixture.
    std::unique_ptr<StatisticsController> controller_;
};

TEST_F(StatisticsEventsTest, EachOperationSendsItsEvent) {
    // For an advanced print only the range, source and advanced flag are expected in the event;
    // copies, scale and the rest are left out.
    PDF::PrintDialogParams advanced;
    advanced.advanced = true;
    advanced.range = PDF::PrintRange::Range;
    // Every field set here departs from the defaults, which the toolbar case in the table covers
    // with an untouched PrintDialogParams.
    PDF::PrintDialogParams custom;
    custom.copies = 2;
    custom.collate = false;
    custom.details = true;
    custom.paperSize = "A4";
    custom.placement.orientation = PDF::PrintOrientation::Landscape;
    custom.placement.scaleMode = PDF::PageScaleType::Custom;
    // One half is exact in binary, so the expected text "0.5" does not depend on rounding. The
    // scale is expected only with the custom size.
    custom.placement.customScale = 0.5f;

    // Each row is an operation with the exact event it must give. Lambdas capturing by reference
    // use the print parameters above, so those must outlive the table. In the tab bar row the
    // literal is split after the byte escapes, because a hex escape takes in all following hex
    // digits and would swallow the A and B letters.
    const struct {
        std::function<void(StatisticsController&)> operation;
        std::string event;
        Parameters parameters;
    } cases[] = {
        {[](auto& c) { c.TrackAppExit(); }, "APP_EXIT", {}},
        {[](auto& c) { c.TrackAppError(ErrorType::AddUnsupportedFile); }, "APP_ERROR",
         {{"ERROR_TYPE", "ADD_UNSUPPORTED_FILE"}}},
        {[](auto& c) { c.TrackAppError(static_cast<ErrorType>(7)); }, "APP_ERROR", {{"ERROR_TYPE", ""}}},
        {[](auto& c) { c.TrackDocSaved(SaveType::SaveAs, false); }, "DOC_SAVED",
         {{"TYPE_SAVE", "SAVE_AS"}, {"SUCCESS", "NO"}}},
        {[](auto& c) { c.TrackOpenGettingStarted(); }, "GS_OPENED", {}},
        {[&](auto& c) { c.TrackPrintDoc(advanced, PrintParams::Hotkey); }, "PRINT_DOC",
         {{"RANGE", "PAGES"}, {"SOURCE", "HOTKEY"}, {"ADVANCED", "YES"}}},
        {[&](auto& c) { c.TrackPrintDoc(custom, PrintParams::FileMenu); }, "PRINT_DOC",
         {{"RANGE", "ALL"}, {"SOURCE", "MENU"}, {"SIZE", "CUSTOM"}, {"CUSTOM_SCALE", "0.5"}, {"COPIES", "2"},
          {"DETAILS", "YES"}, {"COLLATE", "NO"}, {"PAGE_SIZE", "A4"}, {"ORIENTATION", "LANDSCAPE"},
          {"ADVANCED", "NO"}}},
        {[&](auto& c) { c.TrackPrintDoc(PDF::PrintDialogParams(), PrintParams::Toolbar); }, "PRINT_DOC",
         {{"RANGE", "ALL"}, {"SOURCE", "TOOLBAR"}, {"SIZE", "FITTED"}, {"COPIES", "1"}, {"DETAILS", "NO"},
          {"COLLATE", "YES"}, {"PAGE_SIZE", ""}, {"ORIENTATION", "AUTO"}, {"ADVANCED", "NO"}}},
        {[](auto& c) { c.TrackMenuClicked(MenuType::Pages, ContentMode::FSP); }, "MENU_CLICKED",
         {{"CLICK_MENU_ITEM", "PAGES"}, {"MODE", "FSP"}}},
        {[](auto& c) { c.TrackNewTabOpened(NewTabOpen::TabBar, -1); }, "NEW_TAB_OPENED",
         {{"SOURCE", "\xD0\xA2" "ABBAR"}, {"OPENED_TABS", "-1"}}},
        {[](auto& c) { c.TrackOpenMetadataWindow(OpenMetadataWindow::FileMenu); }, "METADATA_OPENED",
         {{"SOURCE", "MENU"}}},
        {[](auto& c) { c.trackCopyText(CopyText::ContextMenu); }, "COPY_TEXT", {{"SOURCE", "C_MENU"}}},
        {[](auto& c) { c.trackCopyImage(CopyImage::Hotkey); }, "COPY_IMAGE", {{"SOURCE", "HOTKEY"}}},
        {[](auto& c) { c.trackTextBlockAction(TextBlockActions::Paste, TextBlockActions::None); },
         "TEXT_BLOCK_ACTIONS", {{"OPERATION", "PASTE"}}},
        {[](auto& c) { c.trackTextBlockAction(TextBlockActions::Move, TextBlockActions::ContextMenu); },
         "TEXT_BLOCK_ACTIONS", {{"OPERATION", "MOVE"}, {"SOURCE", "C_MENU"}}},
        {[](auto& c) { c.trackTextHighlighted(TextHighlightedParams::MouseMoving, QColor("#FF8721")); },
         "TEXT_HIGHLIGHTED", {{"SOURCE", "MOUSE_MOVING"}, {"COLOR_TYPE", "DEFAULT"}, {"COLOR", "ORANGE"}}},
        {[](auto& c) { c.trackTextHighlighted(TextHighlightedParams::Toolbar, QColor(0x12, 0x34, 0x56)); },
         "TEXT_HIGHLIGHTED", {{"SOURCE", "TOOLBAR"}, {"COLOR_TYPE", "CUSTOM"}, {"COLOR", "#123456"}}},
        {[](auto& c) { c.trackHighlightDeleted(HighlightDeletedParams::Sidebar); }, "HIGHLIGHT_DELETED",
         {{"SOURCE", "SIDEBAR"}}},
        {[](auto& c) { c.trackCreateNewFile(CreateFile::StartPage); }, "CREATED_NEW_FILE",
         {{"SOURCE", "START_PAGE"}}},
        {[](auto& c) { c.trackHomepageLinkClicked(); }, "SP_LINK_CLICKED", {}},
        {[](auto& c) { c.trackNewWindowOpened(NewWindowOpen::TabDrag, 3); }, "NEW_WINDOW_OPENED",
         {{"SOURCE", "TAB_DRAG"}, {"OPENED_WINDOWS", "3"}}},
        {[](auto& c) { c.trackPageAction("convert_to", "MENU", "jpeg"); }, "PAGES_ACTIONS",
         {{"OPERATION", "CONVERT_TO"}, {"METHOD", "MENU"}, {"DST_FORMAT", "JPG"}}},
        {[](auto& c) { c.trackPageAction("CONVERT_TO", "SIDEBAR", "png"); }, "PAGES_ACTIONS",
         {{"OPERATION", "CONVERT_TO"}, {"METHOD", "SIDEBAR"}, {"DST_FORMAT", "PNG"}}},
        {[](auto& c) { c.trackPageAction("ROTATE", "menu", "png"); }, "PAGES_ACTIONS",
         {{"OPERATION", "ROTATE"}, {"METHOD", "menu"}}},
        {[](auto& c) { c.trackPageAction("delete", "CONTEXT_FSP"); }, "PAGES_ACTIONS",
         {{"OPERATION", "DELETE"}, {"METHOD", "CONTEXT_FSP"}}},
        {[](auto& c) { c.trackAddImage("SIGN \"DRAW\"\n"); }, "ADD_IMAGE", {{"SOURCE", "SIGN \"DRAW\"\n"}}},
        {[](auto& c) { c.trackShowSearch(SearchFile::Menu); }, "SEARCH_SHOWED", {{"SOURCE", "MENU"}}},
        {[](auto& c) { c.trackSearchRequest(0); }, "SEARCH_REQUEST", {{"SIZE", "0"}}},
        {[](auto& c) { c.trackOpenMergeWindow("START_PAGE"); }, "MERGE_OPENED", {{"SOURCE", "START_PAGE"}}},
        {[](auto& c) { c.trackMergeDocs(",drag", ",pdf,JPEG", true); }, "DOCS_MERGED",
         {{"ADDING_METHOD_DRAG", "YES"}, {"ADDING_METHOD_BROWSE", "NO"}, {"FORMAT_PDF", "YES"},
          {"FORMAT_PNG", "NO"}, {"FORMAT_JPG", "YES"}, {"FORMAT_BMP", "NO"}, {"FORMAT_TIFF", "NO"},
          {"SHUFFLE", "YES"}}},
        {[](auto& c) { c.trackSaveClicked(SaveFile::HotKeySaveAs); }, "SAVE_CLICKED",
         {{"SOURCE", "HOTKEY_SAVE_AS"}}},
        {[](auto& c) { c.trackFitTo("MENU", "WIDTH"); }, "FIT_TO", {{"SOURCE", "MENU"}, {"TYPE", "WIDTH"}}},
        {[](auto& c) { c.trackTurnPage("NEXT_PAGE"); }, "TURN_PAGE", {{"TYPE", "NEXT_PAGE"}}},
        {[](auto& c) { c.trackChangePage(); }, "CHANGE_PAGE", {}},
        {[](auto& c) { c.trackFullscreenOpened(SlidaraOpen::ContextMenu); }, "FULLSCREEN_OPENED",
         {{"SOURCE", "CONTEXT_MENU"}}},
        {[](auto& c) { c.trackOperationWithProtectedFileNotification(OperationWithProtectedFile::UndoRedo); },
         "NOTIFICATION_PROTECTED_FILE", {{"SOURCE", "UNDO_REDO"}}},
    };
    // Parameters are compared as whole maps, so an extra key fails as surely as a missing one.
    // Some rows fix edge cases: an unknown error type gives an empty value, a source of None is
    // omitted, "jpeg" becomes "JPG", and a target format is dropped unless the operation is a
    // conversion. In the merge row ",pdf,JPEG" starts with an empty token, which is skipped, and
    // sets FORMAT_PDF and FORMAT_JPG to YES and the other formats to NO.
    for (const auto& c : cases) {
        tracker_->clear();
        // A fresh capture for each row ties a stray log message to the operation that wrote it.
        Zarvel::Test::LogCapture log;
        c.operation(*controller_);
        const auto events = tracker_->events();
        ASSERT_EQ(events.size(), 1u) << c.event;
        EXPECT_EQ(events[0].name, c.event);
        EXPECT_EQ(events[0].parameters, c.parameters) << c.event;
        EXPECT_TRUE(log.entries().empty()) << c.event << ": " << log.dump();
    }
}

// One bad token rejects the whole call: "drag" and "pdf" are valid, but "gif" is not a known
// format, so no partial event may go out.
TEST_F(StatisticsEventsTest, ABadMergeTokenSendsNothingAndWarnsOnce) {
    Zarvel::Test::LogCapture log;
    controller_->trackMergeDocs(",drag", ",pdf,gif", false);
    EXPECT_TRUE(tracker_->events().empty());
    ASSERT_EQ(log.count(google::GLOG_WARNING), 1) << log.dump();
    // The text shows the path of the failure: MergeDocsParams reports the bad format, and
    // trackMergeDocs turns that into a warning instead of passing it on to the caller.
    EXPECT_TRUE(log.contains(google::GLOG_WARNING,
                             "Zarvel::PDF::Statistics::StatisticsController::trackMergeDocs: Cannot create "
                             "MergeDocsParams. Error: Zarvel::PDF::Statistics::MergeDocsParams::MergeDocsParams: "
                             "invalid format argument"))
        << log.dump();
}

TEST_F(StatisticsEventsTest, QmlCallsTheInvokablesWithTheModuleValues) {
    // Registers the types of the Statistics module, so it has to run before the component that
    // imports them is compiled.
    DeclareQML();
    QQmlEngine engine;
    // A context property does not pass ownership, so the fixture still deletes the controller. It
    // must be set before create(), because Component.onCompleted uses the name during creation.
    engine.rootContext()->setContextProperty("statisticsController", controller_.get());
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.0\nimport Statistics 1.0\n"
                      "QtObject { Component.onCompleted: {\n"
                      "  statisticsController.trackShowSearch(SearchFile.HotKey);\n"
                      "  statisticsController.trackTextBlockAction(TextBlockActions.Cut, TextBlockActions.Hotkey);\n"
                      "  statisticsController.trackPageAction(\"rotate\", \"SIDEBAR\");\n"
                      "  statisticsController.trackTextHighlighted(TextHighlightedParams.Toolbar, \"#ff0000\");\n"
                      "} }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    // create() returns null when the source does not compile, for instance if an enum name is
    // missing from the module, and errorString() then says why.
    ASSERT_TRUE(object) << component.errorString().toStdString();
    const auto events = tracker_->events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].name, "SEARCH_SHOWED");
    EXPECT_EQ(events[0].parameters, (Parameters{{"SOURCE", "HOTKEY"}}));
    EXPECT_EQ(events[1].parameters, (Parameters{{"OPERATION", "CUT"}, {"SOURCE", "HOTKEY"}}));
    EXPECT_EQ(events[2].parameters, (Parameters{{"OPERATION", "ROTATE"}, {"METHOD", "SIDEBAR"}}));
    // QML passes the colour as a string, so this also covers its conversion to QColor: "#ff0000"
    // arrives as red and is reported by name.
    EXPECT_EQ(events[3].parameters.at("COLOR"), "RED");
}

}  // namespace
