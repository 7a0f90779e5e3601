// libFuzzer target: opens the input as a document, fills in a form field, draws its first pages,
// reads what they show and searches it.
#include <Pagiron/Core/DocumentRegistry.h>
#include "../common/QuietInformer.h"

#include <Pagiron/IDocumentController.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/ITextObject.h>

#include "MuPdf.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

using namespace Zarvel::PDF;

class Waiter : public QuietInformer {
public:
    void OnPageImageRendered(unsigned, ViewType, const QImage&) override { loop.quit(); }
    void OnSearchedDataFound(long long, unsigned, const std::vector<SearchResultInfo>&,
                             const std::shared_ptr<ITextObject>&) override {
        if (++searched == expected)
            loop.quit();
    }
    QEventLoop loop;
    int searched = 0;
    int expected = -1;
};

// The queries of the page content, at the page's centre.
void Read(const std::shared_ptr<IPageView>& page, const IPageView::PageInfo& info) {
    const QPointF centre((info.left + info.right) / 2, (info.top + info.bottom) / 2);
    auto text = page->GetTextProvider();
    if (text->GetSymbolCount() > 0)
        text->GetText(0, text->GetSymbolCount() - 1);
    page->IsInsideLink(centre);
    page->GetLink(centre);
    page->GetAnnotation(centre);
    page->GetObjectAt(centre);
    const TextIds ids = page->GetTextIdsAt(centre);
    page->GetTextModel(ids);
    page->GetTextBounds(ids);
}

QCoreApplication* application = nullptr;
QTemporaryDir* folder = nullptr;
Core::DocumentRegistry* registry = nullptr;

// Focuses the first fillable widget found on a grid over the page, types a few keys and commits.
void FillIn(IDocumentController& controller, IPageView& page, int index, const IPageView::PageInfo& info) {
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 16; ++column) {
            const QPointF point(info.left + (info.right - info.left) * (column + 0.5) / 16,
                                info.bottom + (info.top - info.bottom) * (row + 0.5) / 24);
            if (page.GetFormFieldType(point) < 2 || !controller.FocusFormField(index, point))
                continue;
            for (char16_t c : {u'a', u'\x08', u'b', u'\r'})
                controller.FormFieldChar(c, 0);
            for (int key : {0x25, 0x28, 0x2E, 0x24})
                controller.FormFieldKey(key, 0, true);
            controller.FormFieldPaste(L"x\ny");
            controller.CommitFormField();
            return;
        }
}

void Exercise(const QString& file, const std::string& password) {
    const long long id = registry->Open(file.toStdString(), password).first;
    if (id < 0)
        return;
    auto view = registry->GetView(id);
    auto controller = registry->GetController(id);
    Waiter waiter;
    view->AddChangeInformer(&waiter);
    for (int i = 0; i < std::min(3, view->GetPageCount()); ++i) {
        auto page = view->GetPage(i);
        const auto info = page->GeneratePageInfo();
        FillIn(*controller, *page, i, info);
        const double scale = std::min(300 / info.width, 300 / info.height);
        const QSizeF size(info.width * scale, info.height * scale);
        page->RenderImage(size);
        Read(page, info);
        if (size.toSize().isEmpty())
            continue;  // ignored by the engine, so no answer comes
        page->RequestImage(size, ViewType::Page);
        QTimer::singleShot(5000, &waiter.loop, &QEventLoop::quit);
        waiter.loop.exec();
    }
    // A search over every page; each page reports once.
    waiter.expected = view->GetPageCount();
    if (waiter.expected > 0) {
        view->StartSearch(0, L"a e");
        QTimer::singleShot(5000, &waiter.loop, &QEventLoop::quit);
        waiter.loop.exec();
    }
    view->RemoveChangeInformer(&waiter);
    registry->Close(id);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    application = new QCoreApplication(*argc, *argv);
    // The sanitizers run content several times slower: a draw stops at a tenth of the engine's
    // bound of forms, so a document of endless forms (a seed) is not taken for a hang. The bound
    // itself is the engine tests' (HostileTest).
    Core::Mu::SetFormBound(10'000);
    folder = new QTemporaryDir;  // private, mode 0700
    Core::RegistryOptions options;
    options.renderThreads = 2;
    registry = new Core::DocumentRegistry(nullptr, options);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString file = folder->filePath("input");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    Exercise(file, "");
    Exercise(file, "fuzz");
    return 0;
}
