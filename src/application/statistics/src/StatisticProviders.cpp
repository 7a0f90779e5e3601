/*
 * Providers that report opened files, text edits and image edits through a tracker set from
 * outside. Each one keeps the tracker it was last given and sends nothing while that is empty. The
 * file provider also carries the adding method from one call to the next, until a document can be
 * matched with it.
 */
#include <Foliandra/Statistics/StatisticProviders.h>

#include <Foliandra/Statistics/StatisticsFormatters.h>

#include <Pagiron/IDocumentRegistry.h>
#include <Pagiron/IDocumentView.h>

#include <QFileInfo>
#include <QFont>
#include <QUrl>

namespace Zarvel::PDF::Statistics {

FileOpenedStatController::FileOpenedStatController(const std::shared_ptr<IDocumentRegistry>& registry)
    : registry_(registry) {}

FileOpenedStatController::~FileOpenedStatController() = default;

void FileOpenedStatController::SetTracker(const Tracking::ApplicationTrackerPtr& tracker) { tracker_ = tracker; }

void FileOpenedStatController::TrackFileOpened(const QVariantMap& infoOpening) {
    if (!tracker_) {
        return;
    }
    const int documentId = infoOpening.value(QStringLiteral("documentId"), -1).toInt();
    const QUrl url = infoOpening.value(QStringLiteral("url")).toUrl();
    // Only tested for being empty; the text itself does not enter the event. A value that has no
    // string form would count as no password, which the marker set by ToStatisticsOpeningInfo
    // prevents.
    const QString password = infoOpening.value(QStringLiteral("password")).toString();
    // A map without "method" falls back on the one remembered from an earlier call. So one call
    // may bring the method and a later one the document.
    method_ = infoOpening.value(QStringLiteral("method"), method_).toString();
    const int openedTabs = infoOpening.value(QStringLiteral("openedTabs"), 0).toInt();
    // Returns without clearing method_, so a method that arrived before its document waits for the
    // next call.
    if (documentId < 0 || method_.isEmpty()) {
        return;
    }
    const std::shared_ptr<IDocumentView> view = registry_ ? registry_->GetView(documentId) : nullptr;
    if (!view) {
        // Nothing to describe; the method belonged to this document.
        method_.clear();
        return;
    }

    // Addresses that are not local files report 0, as do files that do not exist. The division
    // below cuts to whole kilobytes: 1535 bytes become 1, and 1023 become 0.
    const qint64 sizeBytes = url.isLocalFile() ? QFileInfo(url.toLocalFile()).size() : 0;
    Tracking::IApplicationTracker::Parameters parameters = {
        {"ADDING_METHOD", ToStatisticsText(method_)},
        {"FILE_SIZE", ToStatisticsNumber(static_cast<long long>(sizeBytes / 1024))},
        {"PAGES", ToStatisticsNumber(view->GetPageCount())},
        {"ANY_PASS", ToStatisticsFlag(false)},
        {"OPENED_TABS", ToStatisticsNumber(openedTabs)},
    };
    const std::pair<const char*, bool> protections[] = {
        {"FROM_COPYING", view->IsCopyTextAndGraphicsProtected()},
        {"FROM_EDITING", view->IsEditContentProtected()},
        {"FROM_OPENING", !password.isEmpty()},
        {"FROM_PRINTING", view->IsPrintProtected()},
    };
    // ANY_PASS is always sent, the FROM_ keys only when they apply. A document protected just
    // against printing gives ANY_PASS and FROM_PRINTING as YES and has no other FROM_ key.
    for (const auto& [key, set] : protections) {
        if (set) {
            parameters["ANY_PASS"] = ToStatisticsFlag(true);
            parameters[key] = ToStatisticsFlag(true);
        }
    }
    tracker_->Track("FILE_OPENED", parameters);
    // The method is used up, so the next document cannot inherit it.
    method_.clear();
}

TextOperationTrackable::~TextOperationTrackable() = default;

void TextOperationTrackable::SetTracker(const Tracking::ApplicationTrackerPtr& tracker) { tracker_ = tracker; }

void TextOperationTrackable::Track(TextOperation operation, const QFont& font) {
    if (!tracker_) {
        return;
    }
    Tracking::IApplicationTracker::Parameters parameters;
    // Applying the text concerns no particular font, so APPLY_TEXT goes out without parameters.
    if (operation != Applied) {
        parameters = {
            {"FONT", ToStatisticsText(font.family())},
            {"STYLE", ToStatisticsText(font.styleName())},
            // Six decimals with a point whatever the C locale says.
            {"SIZE", QString::number(font.pointSizeF(), 'f', 6).toStdString()},
        };
    }
    const char* event = operation == Added ? "TEXT_ADDED" : operation == Edited ? "TEXT_EDITED" : "APPLY_TEXT";
    tracker_->Track(event, parameters);
}

ImageOperationTrackable::~ImageOperationTrackable() = default;

void ImageOperationTrackable::SetTracker(const Tracking::ApplicationTrackerPtr& tracker) { tracker_ = tracker; }

void ImageOperationTrackable::TrackApply() {
    if (tracker_) {
        tracker_->Track("APPLY_IMAGE", {});
    }
}

}  // namespace Zarvel::PDF::Statistics
