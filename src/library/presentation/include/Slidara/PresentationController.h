#pragma once

#include <QObject>

#include <memory>

namespace Zarvel::PDF {
class IDocumentRegistry;
namespace Statistics {
class IStatisticProvider;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::Presentation {

// Shows one open document full screen, one page at a time, in at most one window. Leaving
// takes back the page turns made meanwhile and reports the page that was on screen.
class PresentationController : public QObject {
    Q_OBJECT
public:
    explicit PresentationController(const std::shared_ptr<IDocumentRegistry>& registry);
    ~PresentationController() override;

    // Presents the document from that page, or only raises the open presentation.
    void EnterSlidara(int documentId, int pageIndex);
    // Ends an open presentation; nothing otherwise.
    void CloseSlidara();
    // The same provider for the controller's whole life.
    std::shared_ptr<Statistics::IStatisticProvider> GetStatisticProvider() const;

signals:
    void SlidaraEntered(int documentId);
    void SwitchToNormalModeRequested(int documentId, int pageIndex);
    void CloseWindowRequested(int documentId, int pageIndex);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::PDF::Presentation
