#pragma once

#include <Foliandra/Model/Page.h>
#include <FontsProvider/IFontProvider.h>
#include <Pagiron/Types.h>

#include <QList>
#include <QMatrix>
#include <QRectF>
#include <QVariantMap>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Zarvel::PDF {

class IDocumentController;
class PagesModel;

// Writes the changed page objects of one page into the PDF, one call per object.
class PageChangesApplier : public UI::Page::ObjectHandler {
public:
    PageChangesApplier(std::shared_ptr<IDocumentController> controller, int pageIndex);
    void operator()(QPointer<PageObject> object) override;

    bool AnyApplied() const { return anyApplied; }
    bool AnyFailed() const { return anyFailed; }

private:
    bool Write(PageObject& object);

    std::shared_ptr<IDocumentController> controller;
    int pageIndex;
    bool anyApplied = false;
    bool anyFailed = false;
};

// Repaints, when it ends, the pages that held the focused form field when it began and ended.
class EditedPagesRefresh {
public:
    explicit EditedPagesRefresh(PagesModel& model);
    ~EditedPagesRefresh();
    EditedPagesRefresh(const EditedPagesRefresh&) = delete;
    EditedPagesRefresh& operator=(const EditedPagesRefresh&) = delete;

private:
    void CollectFocusedPage();

    PagesModel& model;
    std::shared_ptr<IDocumentController> controller;
    std::set<int> pages;
};

// An annotation read from the PDF as the annotation factory reads it; a known key holding a
// value of another type throws std::bad_cast.
QVariantMap ToAnnotationData(const AnnotationProperties& properties);

// The rectangles of the page's text selection and the selection's page matrix; none and the
// identity without a selection.
std::pair<QList<QRectF>, QMatrix> SelectionAnnotationGeometry(const QPointer<UI::Page>& page);

// Fonts from several providers, asked in order; null entries are skipped.
class ProxyFontProvider : public IFontProvider {
public:
    explicit ProxyFontProvider(std::vector<std::shared_ptr<IFontProvider>> providers);

    std::list<std::string> GetFamilies() const override;
    std::list<std::string> GetStyles(const std::string& family) const override;
    bool HasFont(const std::string& family, const std::string& style) const override;
    std::shared_ptr<IFont> GetFont(const std::string& family, const std::string& style) const override;

private:
    std::vector<std::shared_ptr<IFontProvider>> providers;
};

}  // namespace Zarvel::PDF
