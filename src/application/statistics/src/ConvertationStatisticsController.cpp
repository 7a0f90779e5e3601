/*
 * Collects the figures of one conversion job through setters and sends them as a single CONVERTED
 * event. The setters write into one shared set of figures, which TrackConvertation takes out and
 * resets, so they have to be called before it. Closing the convert window discards whatever was
 * collected. Without a tracker the figures are still gathered and reset, but nothing is sent.
 */
#include <Foliandra/Statistics/ConvertationStatisticsController.h>

#include <Foliandra/Statistics/StatisticsFormatters.h>

#include <QMetaType>

#include <utility>

namespace Zarvel::PDF::Convertation {

using Statistics::ToStatisticsFlag;
using Statistics::ToStatisticsNumber;

struct ConvertationStatisticsController::Impl {
    // The default values are the state of a job nobody has described yet: assigning {} brings back
    // zeros, false and empty strings. A new field needs a default here, or a reset may not give it
    // a defined start.
    struct Figures {
        std::string addingMethods;
        std::string fromFormat;
        std::string toFormat;
        std::string errors;
        qint64 filesCount = 0;
        qint64 filesSize = 0;
        qint64 unconvertedFilesCount = 0;
        bool mergeFilesChecked = false;
        bool shuffled = false;
    };

    Figures figures;
    // Kept outside Figures so that it survives the reset between jobs.
    Tracking::ApplicationTrackerPtr tracker;
};

ConvertationStatisticsController::ConvertationStatisticsController(const Tracking::ApplicationTrackerPtr& tracker,
                                                                   QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>()) {
    impl_->tracker = tracker;
    qRegisterMetaType<ConvertationStatisticsController*>("convertationStatisticsControllerPointer");
}

// Defined here because destroying the unique_ptr needs the complete Impl.
ConvertationStatisticsController::~ConvertationStatisticsController() = default;

// Joins the names without a separator, which is enough because TrackConvertation only searches for
// substrings. "drag" followed by "browse" gives "dragbrowse", and both flags become YES. The
// search is case-sensitive, so "Drag" would not count.
void ConvertationStatisticsController::AppendAddingMethod(const QString& method) {
    impl_->figures.addingMethods += method.toStdString();
}

void ConvertationStatisticsController::SetFromFormat(const QString& format) {
    impl_->figures.fromFormat = format.toStdString();
}

void ConvertationStatisticsController::SetToFormat(const QString& format) {
    impl_->figures.toFormat = format.toStdString();
}

// Relies on the connection errors being consecutive in the enumeration, from NoConnection to
// ConnectionTimeout. Each call replaces the previous result; a job without a call reports an empty
// ERRORS.
void ConvertationStatisticsController::SetErrors(Converter::AbstractConverter::ErrorType type) {
    const bool connection = type >= Converter::AbstractConverter::NoConnection &&
                            type <= Converter::AbstractConverter::ConnectionTimeout;
    impl_->figures.errors = connection ? "NO_INT" : "OTHER_ERROR";
}

void ConvertationStatisticsController::SetFilesCount(qint64 count) { impl_->figures.filesCount = count; }

void ConvertationStatisticsController::SetFilesSize(qint64 size) { impl_->figures.filesSize = size; }

void ConvertationStatisticsController::SetUnconvertedFilesCount(qint64 count) {
    impl_->figures.unconvertedFilesCount = count;
}

void ConvertationStatisticsController::SetMergeFilesChecked(bool checked) {
    impl_->figures.mergeFilesChecked = checked;
}

void ConvertationStatisticsController::SetShuffled(bool shuffled) { impl_->figures.shuffled = shuffled; }

// Reads the job still being collected, so it gives 0 again after TrackConvertation or after the
// window closes.
qint64 ConvertationStatisticsController::GetFilesCount() const { return impl_->figures.filesCount; }

qint64 ConvertationStatisticsController::GetUnconvertedFilesCount() const {
    return impl_->figures.unconvertedFilesCount;
}

void ConvertationStatisticsController::TrackConvertation(bool success, bool canceled,
                                                         const std::string& processingTime) {
    // The job's figures end with the job, sent or not: the next job starts from zero.
    const Impl::Figures job = std::exchange(impl_->figures, {});
    // Checked after the exchange, so a missing tracker cannot leave old figures for the next job.
    if (!impl_->tracker) {
        return;
    }
    // The same thirteen keys go out for every job, whether it succeeded, failed or was cancelled;
    // figures never set appear with their defaults.
    impl_->tracker->Track("CONVERTED", {
        {"ADDING_METHOD_DRAG", ToStatisticsFlag(job.addingMethods.find("drag") != std::string::npos)},
        {"ADDING_METHOD_BROWSE", ToStatisticsFlag(job.addingMethods.find("browse") != std::string::npos)},
        {"SHUFFLE", ToStatisticsFlag(job.shuffled)},
        {"FROM", job.fromFormat},
        {"TO", job.toFormat},
        {"ERRORS", job.errors},
        {"PROCESSING_TIME", processingTime},
        {"FILES_NUMBER", ToStatisticsNumber(job.filesCount)},
        {"FILE_SIZE", ToStatisticsNumber(job.filesSize)},
        {"UNCONVERTED_FILES", ToStatisticsNumber(job.unconvertedFilesCount)},
        {"MERGE_FILES", ToStatisticsFlag(job.mergeFilesChecked)},
        {"SUCCESS", ToStatisticsFlag(success)},
        {"CANCELED", ToStatisticsFlag(canceled)},
    });
}

void ConvertationStatisticsController::trackOpenConvertWindow(QString source) {
    if (impl_->tracker) {
        impl_->tracker->Track("CONVERT_OPENED", {{"SOURCE", source.toStdString()}});
    }
}

void ConvertationStatisticsController::trackCloseConvertWindow() {
    // Drops figures of a job that was prepared but never tracked, before the tracker check, so it
    // happens in either case.
    impl_->figures = {};
    if (impl_->tracker) {
        impl_->tracker->Track("CONVERT_EXIT", {});
    }
}

}  // namespace Zarvel::PDF::Convertation
