#pragma once

#include <Foliandra/Statistics/IStatisticProvider.h>

#include <QString>

#include <memory>

namespace Zarvel::PDF {
class IDocumentRegistry;
}

namespace Zarvel::PDF::Statistics {

// "FILE_OPENED" for every opened document and every file appended to one. A request may
// name its method before the document opens (a password prompt in between): the method is
// remembered until an event is sent.
class FileOpenedStatController : public IFileOpenedTrackable {
public:
    explicit FileOpenedStatController(const std::shared_ptr<IDocumentRegistry>& registry);
    ~FileOpenedStatController() override;

    void SetTracker(const Tracking::ApplicationTrackerPtr& tracker) override;
    void TrackFileOpened(const QVariantMap& infoOpening) override;

private:
    QString method_;
    Tracking::ApplicationTrackerPtr tracker_;
    std::shared_ptr<IDocumentRegistry> registry_;
};

// "TEXT_ADDED", "TEXT_EDITED" with the font, and "APPLY_TEXT".
class TextOperationTrackable : public ITextOperationTrackable {
public:
    ~TextOperationTrackable() override;

    void SetTracker(const Tracking::ApplicationTrackerPtr& tracker) override;
    void Track(TextOperation operation, const QFont& font) override;

private:
    Tracking::ApplicationTrackerPtr tracker_;
};

// "APPLY_IMAGE".
class ImageOperationTrackable : public IImageOperationTrackable {
public:
    ~ImageOperationTrackable() override;

    void SetTracker(const Tracking::ApplicationTrackerPtr& tracker) override;
    void TrackApply() override;

private:
    Tracking::ApplicationTrackerPtr tracker_;
};

}  // namespace Zarvel::PDF::Statistics
