#pragma once

#include <QObject>

#include <memory>

namespace Zarvel::PDF {
class IDocumentRegistry;
}

namespace Zarvel::PDF::Presentation {

// Shows one open document full screen, one page at a time. Until the presentation window
// exists, entering and closing do nothing and no signal is emitted.
class PresentationController : public QObject {
    Q_OBJECT
public:
    explicit PresentationController(const std::shared_ptr<IDocumentRegistry>& registry);
    ~PresentationController() override;

    // Presents the document from that page, or raises the open presentation.
    void EnterSlidara(int documentId, int pageIndex);
    // Ends an open presentation; nothing otherwise.
    void CloseSlidara();

signals:
    void SlidaraEntered(int documentId);
    void SwitchToNormalModeRequested(int documentId, int pageIndex);
    void CloseWindowRequested(int documentId, int pageIndex);

private:
    std::shared_ptr<IDocumentRegistry> registry;
};

}  // namespace Zarvel::PDF::Presentation
