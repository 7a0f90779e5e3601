#pragma once

#include <Tracking/IApplicationTracker.h>

#include <QVariantMap>

class QFont;

namespace Zarvel::PDF::Statistics {

// Reports one kind of events through the tracker the statistics controller hands it.
class IStatisticProvider {
public:
    virtual ~IStatisticProvider() = default;
    // The tracker to send through; empty: send nothing.
    virtual void SetTracker(const Tracking::ApplicationTrackerPtr& tracker) = 0;
};

class IFileOpenedTrackable : public IStatisticProvider {
public:
    // The open request's map: "documentId", "url", "password", "method", "openedTabs".
    virtual void TrackFileOpened(const QVariantMap& infoOpening) = 0;
};

class ITextOperationTrackable : public IStatisticProvider {
public:
    enum TextOperation { Added = 0, Edited = 1, Applied = 2 };
    virtual void Track(TextOperation operation, const QFont& font) = 0;
};

class IImageOperationTrackable : public IStatisticProvider {
public:
    virtual void TrackApply() = 0;
};

}  // namespace Zarvel::PDF::Statistics
