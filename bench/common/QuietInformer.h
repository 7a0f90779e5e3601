/*
 * Empty bodies meet the informer interface, so a subclass such as ImageWaiter adds only its own
 * waiting. The class holds no state, and because its methods are marked override, a signature
 * changed in the interface stops the build here.
 */
#pragma once

#include <Pagiron/IDocumentChangeInformer.h>

// An informer that ignores every report; benchmarks override the one they wait for.
class QuietInformer : public Zarvel::PDF::IDocumentChangeInformer {
public:
    void OnPageAdded(unsigned) override {}
    void OnPageContentChanged(unsigned) override {}
    void OnPageRotated(unsigned, Zarvel::PDF::Rotation) override {}
    void OnPagesContentChanged(unsigned, unsigned) override {}
    void OnPagesDeleted(const std::vector<unsigned>&) override {}
    void OnFormChanged() override {}
    void OnSearchedDataFound(long long, unsigned, const std::vector<Zarvel::PDF::SearchResultInfo>&,
                             const std::shared_ptr<Zarvel::PDF::ITextObject>&) override {}
    void OnPageInfoUpdated(unsigned) override {}
    void OnPageImageRendered(unsigned, Zarvel::PDF::ViewType, const QImage&) override {}
};
