#pragma once

#include <Pagiron/IDocumentView.h>

#include <memory>
#include <string>
#include <vector>

namespace Zarvel::Test {

// A forwarding wrapper around a real document view and the page views it hands out. It records
// every call and, for tests that inject an abnormal timing, can hold back page geometry and
// informer callbacks. The engine's callbacks reach the informers registered with View()
// through the tap.
//
// Log lines: "GetPage 2", "GetPageInfo 2", "GeneratePageInfo 2", "RequestPageInfo 2",
// "CancelPageInfoRequest 2", "RequestImage 2 Page 116x162", "CancelImageRequest 2 Preview",
// "RenderImage 2", "RequestFittedImage 2", and the view's own calls by name ("GetPageCount", "AddChangeInformer", …).
class EngineTap {
public:
    explicit EngineTap(std::shared_ptr<PDF::IDocumentView> real);
    ~EngineTap();
    EngineTap(const EngineTap&) = delete;
    EngineTap& operator=(const EngineTap&) = delete;

    // What the code under test gets instead of the real view.
    std::shared_ptr<PDF::IDocumentView> View() const;

    std::vector<std::string> Calls() const;
    // Calls whose line is exactly this text or starts with it and a space.
    int Count(const std::string& call) const;
    void ClearCalls();

    // While a page's geometry is held, its GetPageInfo answers empty and RequestPageInfo is only
    // recorded. The page is followed through insertions and deletions that the engine reports.
    void HoldPageInfo();  // every page
    void HoldPageInfo(int page);
    // Computes the geometry of every held page that was asked for it and reports it with the
    // page's current index (at once, on the calling thread); then nothing is held.
    void ReleasePageInfo();

    // While held, engine callbacks are queued instead of delivered.
    void HoldCallbacks();
    int QueuedCallbackCount() const;
    // Delivers the queued callbacks in order on the calling thread.
    void ReleaseCallbacks();

    // Shared by the tap and the views it hands out; defined in the source.
    class State;

private:
    std::shared_ptr<State> state;
};

}  // namespace Zarvel::Test
