#pragma once

#include <Foliandra/Statistics/IStatisticProvider.h>

#include <QObject>

#include <string>

class QWidget;

namespace Zarvel::PDF::Presentation {

// Reports leaving presentation and turning pages, with the control used, while a tracker is
// held.
class PresentationStatistic : public Statistics::IStatisticProvider, public QObject {
public:
    static const std::string kExitEvent;
    static const std::string kRotationEvent;
    static const std::string kSourceKey;
    static const std::string kToolbar;
    static const std::string kHotkey;
    static const std::string kContextMenu;

    PresentationStatistic();
    ~PresentationStatistic() override;

    void SetTracker(const Tracking::ApplicationTrackerPtr& tracker) override;
    void Report(const std::string& event, const std::string& source) const;

private:
    Tracking::ApplicationTrackerPtr tracker;
};

// Connects the window's exit and rotation controls to the provider; nothing for a null window.
void ConnectPresentationStatistic(PresentationStatistic* statistic, QWidget* window);

}  // namespace Zarvel::PDF::Presentation
