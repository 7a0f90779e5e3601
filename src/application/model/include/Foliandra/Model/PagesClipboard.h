#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

namespace Zarvel::PDF {

class IDocumentRegistry;

// The pages the user copied, kept as copies in a hidden engine document of their own, so they
// can be pasted any number of times, also after their document was closed.
class PagesClipboard : public QObject {
    Q_OBJECT
public:
    PagesClipboard(std::shared_ptr<IDocumentRegistry> registry, QObject* parent = nullptr);
    ~PagesClipboard() override;

    // Replaces the content with copies of the pages, in list order.
    void SetPages(long long sourceDocumentId, const std::vector<uint32_t>& pages);
    // Negative when empty.
    long long GetDocumentId() const { return clipboardDocumentId; }

signals:
    void EmptyChanged();

private:
    long long clipboardDocumentId = -1;
    std::shared_ptr<IDocumentRegistry> documentRegistry;
};

}  // namespace Zarvel::PDF
