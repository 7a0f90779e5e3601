/*
 * Owns the application's tracker for the controller's lifetime and turns user actions into named
 * events with text parameters. Construction sets the tracker up behind a consent gate, then
 * reports the start and any crashed sessions; destruction detaches the providers and shuts it
 * down. The Track and track methods go through Send, which does nothing without a tracker.
 * Attached providers share the same gated tracker but send their own events.
 */
#include <Foliandra/Statistics/StatisticsController.h>

#include "ConsentGate.h"

#include <Foliandra/Statistics/ICrashTracker.h>
#include <Foliandra/Statistics/MergeDocsParams.h>
#include <Foliandra/Statistics/StatisticsFormatters.h>
#include <Foliandra/Workers/PrintDialogParams.h>

#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <Customization/ICustomizationManager.h>
#include <Settings/ISettingsManager.h>
#include <Tracking/ApplicationTrackerFactory.h>
#include <Tracking/ApplicationTrackerWrapper.h>

#include <QUuid>

#include <glog/logging.h>

namespace Zarvel::PDF::Statistics {

namespace {

constexpr const char* kUserIdKey = "statisticsUserId";

// The user's random id, made the first time it is asked for and kept in the product settings.
std::string statisticsUserId(App::ISettingsManager& productSettings) {
    std::string id = productSettings.GetString(kUserIdKey, {});
    // An empty stored value counts as no id and is replaced, so callers get a usable id, which
    // stays the same while the setting is kept.
    if (id.empty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        productSettings.SetString(kUserIdKey, id);
    }
    return id;
}

}  // namespace

StatisticsController::StatisticsController(const std::shared_ptr<App::ILookAndFeelManager>& lookAndFeel,
                                           const std::shared_ptr<App::ISettingsManager>& productSettings,
                                           const std::shared_ptr<const App::ICustomizationManager>& customization,
                                           const std::shared_ptr<const PDF::ICrashTracker>& crashTracker,
                                           bool firstLaunch, QObject* parent)
    : QObject(parent),
      productSettings_(productSettings),
      customization_(customization),
      crashTracker_(crashTracker),
      systemInfo_(lookAndFeel) {
    // Has to come first: the start and crash events below go through tracker_ and would be lost
    // while it is empty.
    InitializeApplicationTracker();
    // Exactly one of the two start events is sent for each controller.
    if (firstLaunch) {
        TrackFirstStart();
    } else {
        TrackEveryStart();
    }
    TrackCrashedSessions();
}

StatisticsController::~StatisticsController() { DeInitializeApplicationTracker(); }

// Ends in one of three states: no tracker at all, a gate that was not initialised because consent
// is missing, or a working one. In the second state events are dropped even if the user agrees
// later, since this class initialises the gate only here, during construction.
void StatisticsController::InitializeApplicationTracker() {
    // The factory keeps the wrapper for the rest of the process; it must not keep the settings.
    const std::weak_ptr<App::ISettingsManager> settings = productSettings_;
    Tracking::ApplicationTrackerFactory::AddWrapper(new Tracking::ApplicationTrackerWrapper(
        [settings] {
            // The wrapper may ask after the settings are gone; it then gets an empty id instead of
            // touching a destroyed object.
            const auto productSettings = settings.lock();
            return productSettings ? statisticsUserId(*productSettings) : std::string();
        },
        productSettings_, 1));
    const Tracking::ApplicationTrackerPtr tracker = Tracking::ApplicationTrackerFactory::GetApplicationTracker();
    if (!tracker) {
        return;
    }
    // Every holder of the tracker gets it behind the consent gate.
    tracker_ = new ConsentGate(tracker, productSettings_);
    // Comes after the gate is stored, so GetTracker and the providers receive a tracker object
    // even without consent. It also comes before the id is read below, so this path creates no id
    // for a user who has not agreed.
    if (!StatisticsAllowed(*productSettings_)) {
        return;
    }
    // Nothing separates the customization's string from the pair appended to it, so that string
    // must end in a way that lets another entry follow. With the id "ab" the appended part is
    // USER_ID's value, then "=ab#".
    const std::string initString = customization_->GetTrackerInitializerString() +
                                   Tracking::IApplicationTracker::USER_ID + "=" +
                                   statisticsUserId(*productSettings_) + "#";
    tracker_->Initialize(initString, customization_->GetProductVersion(), {}, {}, {});
    // The session id comes from the same crash tracker that later names the failed sessions for
    // APP_FAILED.
    tracker_->SetGlobalParameters({{"SID", crashTracker_->SessionId()}});
}

// A second call finds tracker_ empty and returns, so the tracker is shut down once.
void StatisticsController::DeInitializeApplicationTracker() {
    if (!tracker_) {
        return;
    }
    // Providers let go of the tracker before it shuts down, so they cannot send through it
    // afterwards. Those already destroyed are skipped, as the list does not keep them alive.
    for (const auto& entry : providers_) {
        if (const auto provider = entry.lock()) {
            provider->SetTracker({});
        }
    }
    tracker_->Shutdown();
    tracker_.reset();
}

// The provider must not be null. It receives the current tracker at once, which is empty if none
// could be created, and is remembered so that the tracker can be taken away again.
void StatisticsController::AttachStatisticProvider(const std::shared_ptr<IStatisticProvider>& provider) {
    provider->SetTracker(tracker_);
    providers_.push_back(provider);
}

// Empty when the factory gave no tracker. A caller's copy is not reset when the controller goes
// away, unlike those of the attached providers.
Tracking::ApplicationTrackerPtr StatisticsController::GetTracker() const { return tracker_; }

// The callback runs inside this call or not at all, which is why callers may capture their
// arguments by reference. It spares the work of building parameters when there is no tracker.
// Consent is not checked here: the gate does that in Track, after the parameters have been built.
void StatisticsController::Send(const std::string& event, const std::function<Parameters()>& parameters) {
    if (tracker_) {
        tracker_->Track(event, parameters ? parameters() : Parameters());
    }
}

void StatisticsController::TrackFirstStart() {
    // Only the first start and crash reports carry the description of the machine; an ordinary
    // start is sent without parameters.
    Send("APP_FIRST_START", [this] {
        Parameters parameters;
        systemInfo_.AppendTo(parameters);
        return parameters;
    });
}

void StatisticsController::TrackEveryStart() { Send("APP_EVERY_START"); }

void StatisticsController::TrackCrashedSessions() {
    // Without a tracker the list of failed sessions is not even requested.
    if (!tracker_) {
        return;
    }
    // One event per session: two failed sessions give two APP_FAILED events, each with its own id.
    // The machine is described as it is now, not as it was when the session crashed.
    for (const std::string& session : crashTracker_->BadSessionsList()) {
        Send("APP_FAILED", [this, &session] {
            Parameters parameters = {{"CRASHED_SESSION_ID", session}};
            systemInfo_.AppendTo(parameters);
            return parameters;
        });
    }
}

void StatisticsController::TrackAppExit() { Send("APP_EXIT"); }

void StatisticsController::TrackAppError(ErrorType type) {
    Send("APP_ERROR", [&] { return Parameters{{"ERROR_TYPE", ToStatisticsString(type)}}; });
}

void StatisticsController::TrackDocSaved(SaveType type, bool success) {
    Send("DOC_SAVED", [&] {
        return Parameters{{"TYPE_SAVE", ToStatisticsString(type)}, {"SUCCESS", ToStatisticsFlag(success)}};
    });
}

void StatisticsController::TrackOpenGettingStarted() { Send("GS_OPENED"); }

// RANGE, SOURCE and ADVANCED are sent for every print; the remaining keys depend on which dialog
// was used.
void StatisticsController::TrackPrintDoc(const PrintDialogParams& params, PrintParams::Source source) {
    Send("PRINT_DOC", [&] {
        Parameters parameters = {
            {"RANGE", ToStatisticsString(params.range)},
            {"SOURCE", ToStatisticsString(source)},
        };
        // The system print dialog's choices are not known here.
        if (!params.advanced) {
            parameters["SIZE"] = ToStatisticsString(params.placement.scaleMode);
            // The scale matters only in Custom mode, so the other modes send SIZE alone.
            if (params.placement.scaleMode == PageScaleType::Custom) {
                // The cast picks the floating-point overload, so a scale of 1.5 is written as
                // "1.5".
                parameters["CUSTOM_SCALE"] = ToStatisticsNumber(static_cast<double>(params.placement.customScale));
            }
            parameters["COPIES"] = ToStatisticsNumber(params.copies);
            parameters["DETAILS"] = ToStatisticsFlag(params.details);
            parameters["COLLATE"] = ToStatisticsFlag(params.collate);
            parameters["PAGE_SIZE"] = ToStatisticsText(params.paperSize);
            parameters["ORIENTATION"] = ToStatisticsString(params.placement.orientation);
        }
        // Set in both cases, so that a reader of the event can tell why the detailed keys are
        // absent.
        parameters["ADVANCED"] = ToStatisticsFlag(params.advanced);
        return parameters;
    });
}

void StatisticsController::TrackMenuClicked(MenuType::Type type, ContentMode::Mode mode) {
    Send("MENU_CLICKED", [&] {
        return Parameters{{"CLICK_MENU_ITEM", ToStatisticsString(type)}, {"MODE", ToStatisticsString(mode)}};
    });
}

// All eight flags are sent, including those that are NO. Several formats can be YES together when
// the merged files differ in type.
void StatisticsController::TrackMergeDocs(const MergeDocsParams& params) {
    Send("DOCS_MERGED", [&] {
        return Parameters{
            {"ADDING_METHOD_DRAG", params.Dragged()}, {"ADDING_METHOD_BROWSE", params.Browsed()},
            {"FORMAT_PDF", params.HasPdf()},          {"FORMAT_PNG", params.HasPng()},
            {"FORMAT_JPG", params.HasJpg()},          {"FORMAT_BMP", params.HasBmp()},
            {"FORMAT_TIFF", params.HasTiff()},        {"SHUFFLE", params.Shuffled()},
        };
    });
}

void StatisticsController::TrackNewTabOpened(NewTabOpen::Source source, int openedTabs) {
    Send("NEW_TAB_OPENED", [&] {
        return Parameters{{"SOURCE", ToStatisticsString(source)}, {"OPENED_TABS", ToStatisticsNumber(openedTabs)}};
    });
}

void StatisticsController::TrackOpenMetadataWindow(OpenMetadataWindow::Source source) {
    Send("METADATA_OPENED", [&] { return Parameters{{"SOURCE", ToStatisticsString(source)}}; });
}

void StatisticsController::trackCopyText(CopyText::Source source) {
    Send("COPY_TEXT", [&] { return Parameters{{"SOURCE", ToStatisticsString(source)}}; });
}

void StatisticsController::trackCopyImage(CopyImage::Source source) {
    Send("COPY_IMAGE", [&] { return Parameters{{"SOURCE", ToStatisticsString(source)}}; });
}

void StatisticsController::trackTextBlockAction(TextBlockActions::Operation operation,
                                                TextBlockActions::Source source) {
    Send("TEXT_BLOCK_ACTIONS", [&] {
        Parameters parameters = {{"OPERATION", ToStatisticsString(operation)}};
        // None means that the action has no source to name, so the key is left out rather than
        // sent with a value.
        if (source != TextBlockActions::None) {
            parameters["SOURCE"] = ToStatisticsString(source);
        }
        return parameters;
    });
}

// The two colour values agree: yellow from the highlight palette gives DEFAULT with YELLOW, while
// another colour gives CUSTOM with its "#rrggbb" name.
void StatisticsController::trackTextHighlighted(TextHighlightedParams::Source source, QColor color) {
    Send("TEXT_HIGHLIGHTED", [&] {
        return Parameters{{"SOURCE", ToStatisticsString(source)},
                          {"COLOR_TYPE", ToStatisticsColorType(color)},
                          {"COLOR", ToStatisticsColorName(color)}};
    });
}

void StatisticsController::trackHighlightDeleted(HighlightDeletedParams::Source source) {
    Send("HIGHLIGHT_DELETED", [&] { return Parameters{{"SOURCE", ToStatisticsString(source)}}; });
}

void StatisticsController::trackCreateNewFile(CreateFile::Source source) {
    Send("CREATED_NEW_FILE", [&] { return Parameters{{"SOURCE", ToStatisticsString(source)}}; });
}

void StatisticsController::trackHomepageLinkClicked() { Send("SP_LINK_CLICKED"); }

void StatisticsController::trackNewWindowOpened(NewWindowOpen::Source source, int numOfOpenedWindows) {
    Send("NEW_WINDOW_OPENED", [&] {
        return Parameters{{"SOURCE", ToStatisticsString(source)},
                          {"OPENED_WINDOWS", ToStatisticsNumber(numOfOpenedWindows)}};
    });
}

// Case does not matter for the action and the format, but METHOD is passed on as given.
// "convert_to" with "jpeg" gives OPERATION CONVERT_TO and DST_FORMAT JPG. For other actions
// additionalParams is ignored.
void StatisticsController::trackPageAction(QString actionType, QString actionFrom, QString additionalParams) {
    Send("PAGES_ACTIONS", [&] {
        const QString operation = actionType.toUpper();
        Parameters parameters = {{"OPERATION", ToStatisticsText(operation)}, {"METHOD", ToStatisticsText(actionFrom)}};
        if (operation == QLatin1String("CONVERT_TO")) {
            const QString format = additionalParams.toUpper();
            // Both spellings are merged into JPG, as in MergeDocsParams, so one format is not
            // counted under two names.
            parameters["DST_FORMAT"] = format == QLatin1String("JPEG") ? "JPG" : ToStatisticsText(format);
        }
        return parameters;
    });
}

// Meant for actions without a target format; CONVERT_TO through this overload would send an empty
// DST_FORMAT.
void StatisticsController::trackPageAction(QString actionType, QString actionFrom) {
    trackPageAction(std::move(actionType), std::move(actionFrom), QString());
}

// The source is free text here and goes out unchanged, with no table to check it against, unlike
// the enumerated sources.
void StatisticsController::trackAddImage(QString source) {
    Send("ADD_IMAGE", [&] { return Parameters{{"SOURCE", ToStatisticsText(source)}}; });
}

void StatisticsController::trackShowSearch(SearchFile::Source source) {
    Send("SEARCH_SHOWED", [&] { return Parameters{{"SOURCE", ToStatisticsString(source)}}; });
}

void StatisticsController::trackSearchRequest(int size) {
    Send("SEARCH_REQUEST", [&] { return Parameters{{"SIZE", ToStatisticsNumber(size)}}; });
}

void StatisticsController::trackOpenMergeWindow(QString source) {
    Send("MERGE_OPENED", [&] { return Parameters{{"SOURCE", ToStatisticsText(source)}}; });
}

// The texts are parsed before Send is reached, so an unknown word is logged even when there is no
// tracker. "drag" with "gif" gives a warning and no DOCS_MERGED event, not a partial one. The
// exception ends here, so a caller passing wrong text is not interrupted.
void StatisticsController::trackMergeDocs(QString addingMethods, QString formats, bool wasShuffled) {
    try {
        TrackMergeDocs(MergeDocsParams(addingMethods.toStdString(), formats.toStdString(), wasShuffled));
    } catch (const std::exception& error) {
        LOG(WARNING) << "Zarvel::PDF::Statistics::StatisticsController::trackMergeDocs: "
                     << "Cannot create MergeDocsParams. Error: " << error.what();
    }
}

void StatisticsController::trackSaveClicked(SaveFile::Source source) {
    Send("SAVE_CLICKED", [&] { return Parameters{{"SOURCE", ToStatisticsString(source)}}; });
}

// Both texts are sent as given, so callers must keep their spelling constant for events to be
// grouped together.
void StatisticsController::trackFitTo(QString source, QString type) {
    Send("FIT_TO", [&] { return Parameters{{"SOURCE", ToStatisticsText(source)}, {"TYPE", ToStatisticsText(type)}}; });
}

void StatisticsController::trackTurnPage(QString type) {
    Send("TURN_PAGE", [&] { return Parameters{{"TYPE", ToStatisticsText(type)}}; });
}

void StatisticsController::trackChangePage() { Send("CHANGE_PAGE"); }

void StatisticsController::trackFullscreenOpened(SlidaraOpen::Source source) {
    Send("FULLSCREEN_OPENED", [&] { return Parameters{{"SOURCE", ToStatisticsString(source)}}; });
}

void StatisticsController::trackOperationWithProtectedFileNotification(OperationWithProtectedFile::Source source) {
    Send("NOTIFICATION_PROTECTED_FILE", [&] { return Parameters{{"SOURCE", ToStatisticsString(source)}}; });
}

}  // namespace Zarvel::PDF::Statistics
