#pragma once

#include <Foliandra/Statistics/IStatisticProvider.h>
#include <Foliandra/Statistics/StatisticsEnums.h>
#include <Foliandra/Statistics/SystemInfoParams.h>

#include <Tracking/IApplicationTracker.h>

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <list>
#include <memory>

namespace Zarvel::App {
class ICustomizationManager;
class ILookAndFeelManager;
class ISettingsManager;
}  // namespace Zarvel::App

namespace Zarvel::PDF {
class ICrashTracker;
struct PrintDialogParams;
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::Statistics {

struct MergeDocsParams;

// Turns user actions and application events into named usage events. It sends the start
// events when it is built and hands its tracker to the providers attached to it. Nothing is
// sent unless the user allows statistics; a change of that consent stops events at once, and
// a new consent applies from the next start. GUI thread only; no operation reports failure.
class StatisticsController : public QObject {
    Q_OBJECT
public:
    // All collaborators must be non-null.
    StatisticsController(const std::shared_ptr<App::ILookAndFeelManager>& lookAndFeel,
                         const std::shared_ptr<App::ISettingsManager>& productSettings,
                         const std::shared_ptr<const App::ICustomizationManager>& customization,
                         const std::shared_ptr<const PDF::ICrashTracker>& crashTracker, bool firstLaunch,
                         QObject* parent = nullptr);
    ~StatisticsController() override;

    // Gives the provider the tracker now and takes it back when the controller goes.
    void AttachStatisticProvider(const std::shared_ptr<IStatisticProvider>& provider);
    // Another reference to the tracker; empty when there is none.
    Tracking::ApplicationTrackerPtr GetTracker() const;

    void TrackAppExit();
    void TrackAppError(ErrorType type);
    void TrackDocSaved(SaveType type, bool success);
    void TrackOpenGettingStarted();
    void TrackPrintDoc(const PrintDialogParams& params, PrintParams::Source source);
    void TrackMenuClicked(MenuType::Type type, ContentMode::Mode mode);
    void TrackMergeDocs(const MergeDocsParams& params);
    void TrackNewTabOpened(NewTabOpen::Source source, int openedTabs);
    void TrackOpenMetadataWindow(OpenMetadataWindow::Source source);

    Q_INVOKABLE void trackCopyText(CopyText::Source source);
    Q_INVOKABLE void trackCopyImage(CopyImage::Source source);
    Q_INVOKABLE void trackTextBlockAction(TextBlockActions::Operation operation, TextBlockActions::Source source);
    Q_INVOKABLE void trackTextHighlighted(TextHighlightedParams::Source source, QColor color);
    Q_INVOKABLE void trackHighlightDeleted(HighlightDeletedParams::Source source);
    Q_INVOKABLE void trackCreateNewFile(CreateFile::Source source);
    Q_INVOKABLE void trackHomepageLinkClicked();
    Q_INVOKABLE void trackNewWindowOpened(NewWindowOpen::Source source, int numOfOpenedWindows);
    Q_INVOKABLE void trackPageAction(QString actionType, QString actionFrom, QString additionalParams);
    Q_INVOKABLE void trackPageAction(QString actionType, QString actionFrom);
    Q_INVOKABLE void trackAddImage(QString source);
    Q_INVOKABLE void trackShowSearch(SearchFile::Source source);
    Q_INVOKABLE void trackSearchRequest(int size);
    Q_INVOKABLE void trackOpenMergeWindow(QString source);
    // Logs a warning and sends nothing when the texts hold an unknown token.
    Q_INVOKABLE void trackMergeDocs(QString addingMethods, QString formats, bool wasShuffled);
    Q_INVOKABLE void trackSaveClicked(SaveFile::Source source);
    Q_INVOKABLE void trackFitTo(QString source, QString type);
    Q_INVOKABLE void trackTurnPage(QString type);
    Q_INVOKABLE void trackChangePage();
    Q_INVOKABLE void trackFullscreenOpened(SlidaraOpen::Source source);
    Q_INVOKABLE void trackOperationWithProtectedFileNotification(OperationWithProtectedFile::Source source);

private:
    using Parameters = Tracking::IApplicationTracker::Parameters;

    void InitializeApplicationTracker();
    void DeInitializeApplicationTracker();
    void TrackFirstStart();
    void TrackEveryStart();
    void TrackCrashedSessions();
    // One event, when there is a tracker; the parameters are built only then.
    void Send(const std::string& event, const std::function<Parameters()>& parameters = {});

    std::shared_ptr<App::ISettingsManager> productSettings_;
    std::shared_ptr<const App::ICustomizationManager> customization_;
    std::shared_ptr<const PDF::ICrashTracker> crashTracker_;
    Tracking::ApplicationTrackerPtr tracker_;
    SystemInfoParams systemInfo_;
    std::list<std::weak_ptr<IStatisticProvider>> providers_;
};

}  // namespace Zarvel::PDF::Statistics
