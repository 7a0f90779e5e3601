/*
 * Carries data between page objects and the engine, and joins several font providers into one. The
 * applier is a handler for Page::ForEach: it writes each modified object to the page according to
 * its kind and remembers whether it tried anything and whether anything failed. The free functions
 * go the other way, turning engine annotation properties and the current text selection into Qt
 * types.
 */
#include <Foliandra/Model/PageChanges.h>

#include <Foliandra/BusinessLogic/HighlightPageObject.h>
#include <Foliandra/BusinessLogic/HighlightTextPageObject.h>
#include <Foliandra/BusinessLogic/ImagePageObject.h>
#include <Foliandra/BusinessLogic/TextPageObject.h>
#include <Foliandra/Model/Page.h>
#include <Pagiron/IDocumentController.h>

#include <QColor>

#include <glog/logging.h>

namespace Zarvel::PDF {

namespace {
constexpr uint32_t HighlightAnnotationType = 9;
}

PageChangesApplier::PageChangesApplier(std::shared_ptr<IDocumentController> controller_, int pageIndex_)
    : controller(std::move(controller_)), pageIndex(pageIndex_) {}

void PageChangesApplier::operator()(QPointer<PageObject> object) {
    if (!object || !object->IsModified())
        return;
    // Set before the write, so a failed write counts as well: PagesModel::ApplyChanges redraws the
    // page in both cases.
    anyApplied = true;
    if (!Write(*object)) {
        anyFailed = true;
        LOG(ERROR) << "Failed to add page object to pdf page";
        return;
    }
    // Reached only after a successful write; an object that failed is not marked as applied.
    object->ApplyToPage();
}

bool PageChangesApplier::Write(PageObject& object) {
    if (auto* image = qobject_cast<ImagePageObject*>(&object)) {
        auto data = image->GetBitmapData();
        if (!data)
            return false;
        return controller->AddImage(pageIndex, std::move(data->first), data->second);
    }
    if (auto* text = qobject_cast<TextPageObject*>(&object)) {
        const auto model = text->GetEngineTextModel();
        return model && controller->AddText(pageIndex, *model) != 0;
    }
    if (auto* highlight = qobject_cast<HighlightPageObject*>(&object)) {
        const auto data = highlight->GetAnnotationData();
        if (!data)
            return false;
        const AnnotationProperties properties{
            {"color", data->color}, {"rects", data->rects}, {"transformMatrix", data->matrix}};
        return controller->AddAnnotation(pageIndex, HighlightAnnotationType, properties);
    }
    // An object of another kind has no way into the page and counts as a failure.
    return false;
}

// Keys not named here are dropped. Each value must hold exactly the type its key is cast to, or
// std::any_cast throws std::bad_any_cast.
QVariantMap ToAnnotationData(const AnnotationProperties& properties) {
    QVariantMap result;
    for (const auto& [key, value] : properties) {
        if (key == "rects") {
            QList<QRectF> rects;
            // The bottom edge becomes the rectangle's y, so heights stay positive: left 10, bottom
            // 20, right 110, top 50 gives x 10, y 20, width 100, height 30.
            for (const Box& box : std::any_cast<const std::vector<Box>&>(value))
                rects.append(QRectF(box.left, box.bottom, box.right - box.left, box.top - box.bottom));
            result.insert("rects", QVariant::fromValue(rects));
        } else if (key == "color") {
            const auto& color = std::any_cast<const Color&>(value);
            result.insert("color", QColor(color.red, color.green, color.blue, color.alpha));
        } else if (key == "transformMatrix") {
            const auto& m = std::any_cast<const TransformMatrix&>(value);
            result.insert("transformMatrix", QMatrix(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy));
        } else if (key == "type") {
            result.insert("type", std::any_cast<uint32_t>(value));
        }
    }
    return result;
}

// The rectangles of all highlights go into one flat list with a single matrix for them. Without a
// page, a selection or highlights the result is an empty list and a default matrix.
std::pair<QList<QRectF>, QMatrix> SelectionAnnotationGeometry(const QPointer<UI::Page>& page) {
    if (!page)
        return {};
    const auto selection =
        qobject_cast<HighlightTextPageObject*>(page->GetPageObjectByType(PageObject::TextSelection).data());
    if (!selection || !selection->HasHighlights())
        return {};
    QList<QRectF> rects;
    for (int n = 0; n < selection->GetHighlightCount(); ++n)
        if (const auto highlight = selection->GetHighlight(n))
            rects.append(highlight->rects);
    return {rects, selection->MapByPageMatrix()};
}

ProxyFontProvider::ProxyFontProvider(std::vector<std::shared_ptr<IFontProvider>> providers_)
    : providers(std::move(providers_)) {}

// Families come in the order of the providers, and one that two providers have is listed twice.
std::list<std::string> ProxyFontProvider::GetFamilies() const {
    std::list<std::string> result;
    for (const auto& provider : providers)
        if (provider)
            result.splice(result.end(), provider->GetFamilies());
    return result;
}

std::list<std::string> ProxyFontProvider::GetStyles(const std::string& family) const {
    std::list<std::string> result;
    for (const auto& provider : providers)
        if (provider)
            result.splice(result.end(), provider->GetStyles(family));
    return result;
}

bool ProxyFontProvider::HasFont(const std::string& family, const std::string& style) const {
    for (const auto& provider : providers)
        if (provider && provider->HasFont(family, style))
            return true;
    return false;
}

// The first provider that returns a font wins, so the order of the list is the order of
// preference.
std::shared_ptr<IFont> ProxyFontProvider::GetFont(const std::string& family, const std::string& style) const {
    for (const auto& provider : providers)
        if (provider)
            if (auto font = provider->GetFont(family, style))
                return font;
    return nullptr;
}

}  // namespace Zarvel::PDF
