/*
 * Builds and drives a complete page view for tests: a model controller opens a PDF file, and a
 * QQuickWidget shows the resulting pages model through a QML scene. Open must succeed before the
 * other steps, since it sets both the model and the widget. The steps turn PDF points into view
 * points with ToView, call the model or a control as the user interface would, and then wait for
 * the result. Waiting runs the event loop, because images, controls and search results arrive
 * asynchronously.
 */
#include "PageScene.h"

#include <Foliandra/Model/Page.h>
#include <Foliandra/View/HighlightItem.h>
#include <Foliandra/View/ImageTransformItem.h>
#include <Foliandra/View/ItemObjectNames.h>
#include <Foliandra/View/PageItem.h>
#include <Foliandra/View/PageListItem.h>
#include <Foliandra/View/TextTransformItem.h>

#include <FontsProvider/SystemFonts.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <TestSupport/PdfFixtures.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <functional>

// Outside any namespace, as Qt's resource initialiser must be.
static void InitViewTestResources() { Q_INIT_RESOURCE(viewtests); }

namespace Zarvel::PDF::Testing {

void RegisterViewTestResources() {
    // A static local is initialised once, so repeated calls register the resources a single time.
    // The comma expression just supplies a value for it.
    static const bool registered = (InitViewTestResources(), true);
    (void)registered;
}

namespace {

// Walks the visual tree depth first, each parent before its children. Delegates are reached this
// way although they are not QObject children.
void Collect(QQuickItem* root, QList<QQuickItem*>& found) {
    if (!root) {
        return;
    }
    for (QQuickItem* child : root->childItems()) {
        found.append(child);
        Collect(child, found);
    }
}

// Gives the first direct child of the class whose visibility equals the flag; passing false finds
// a hidden control, such as that of an applied object. Null when the page item is null or nothing
// matches.
template <typename Control>
Control* VisibleControl(QML::PageItem* pageItem, bool visible = true) {
    if (!pageItem) {
        return nullptr;
    }
    for (QQuickItem* child : pageItem->childItems()) {
        if (auto* control = qobject_cast<Control*>(child); control && control->isVisible() == visible) {
            return control;
        }
    }
    return nullptr;
}

// Keeps processing events between checks, so queued work can make the condition true. Returns
// false when the time runs out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    return QTest::qWaitFor(done, timeoutMs);
}

}  // namespace

PageScene::PageScene()
    : settings(std::make_shared<Settings::SettingsController>(settingsSandbox.application(), settingsSandbox.product())),
      engine(std::make_unique<Zarvel::Test::QmlTestEngine>()) {
    // The redirects below point into these resources, so they are registered first.
    RegisterViewTestResources();
    engine->redirect("HighlightItemContextMenu.qml", QUrl("qrc:/viewtests/HighlightItemContextMenu.qml"));
    engine->redirect("TextInputContextMenu.qml", QUrl("qrc:/viewtests/TextInputContextMenu.qml"));
    // One font provider is shared by the document registry and the controller.
    auto fonts = std::make_shared<Fonts::LazySystemFontProviderFactory>();
    controller = std::make_shared<ModelController>(nullptr, std::make_shared<Core::DocumentRegistry>(fonts), settings,
                                                   nullptr, fonts, nullptr, nullptr, nullptr, nullptr);
    controller->AttachToQmlEngine(engine.get());
}

QList<QQuickItem*> PageScene::AllItems() const {
    QList<QQuickItem*> found;
    // Before Open there is no widget, and the list is simply empty.
    Collect(widget ? widget->rootObject() : nullptr, found);
    return found;
}

PageScene::~PageScene() {
    // The view goes first, as its QML still uses the model and the engine; then the controller.
    // Deferred deletions run last, while the engine and the settings still exist, because members
    // are destroyed after this body.
    widget.reset();
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool PageScene::Open(const QString& path) {
    // The spy must exist before the call, since the document may open during it. In that case
    // wait() would sit out its time for a second signal, hence the isEmpty() check.
    QSignalSpy opened(controller.get(), &ModelController::documentOpened);
    controller->openDocument({{"url", QUrl::fromLocalFile(path)}});
    if (opened.isEmpty() && !opened.wait(10000)) {
        return false;
    }
    // The signal's second argument is the key under which the controller finds the model.
    const auto found = controller->GetModel(opened.first().at(1).toInt());
    if (!found) {
        return false;
    }
    model = *found;
    // Set before the source is loaded, so that the scene's bindings find the model from the start.
    engine->rootContext()->setContextProperty("pagesModel", model);
    widget = std::make_unique<QQuickWidget>(engine.get(), nullptr);
    widget->setResizeMode(QQuickWidget::SizeRootObjectToView);
    widget->resize(1280, 900);
    widget->setSource(QUrl("qrc:/viewtests/PageScene.qml"));
    widget->show();
    return widget->status() == QQuickWidget::Ready;
}

QML::PageItem* PageScene::PageItemOf(int row) const {
    for (QML::PageItem* item : Items<QML::PageItem>()) {
        // Rows are matched by the delegate's own property, not by position in the list, as child
        // order need not follow row order. The scene's QML has to set it: a missing property would
        // read as 0.
        if (item->property("delegateIndex").toInt() == row) {
            return item;
        }
    }
    return nullptr;
}

bool PageScene::WaitForImages(int timeoutMs) {
    const bool arrived = WaitFor(
        [this] {
            // Collected again on every check, because delegates can appear or vanish while
            // waiting.
            const auto pages = Items<QML::PageItem>();
            const auto previews = Items<QML::PageListItem>();
            // No items yet counts as not ready; otherwise the loops below would have nothing to
            // check and report success at once.
            if (pages.isEmpty() || previews.isEmpty()) {
                return false;
            }
            for (QML::PageItem* item : pages) {
                auto page = item->page().value<QPointer<UI::Page>>();
                if (!page || !page->IsImageValid()) {
                    return false;
                }
            }
            for (QML::PageListItem* item : previews) {
                if (!item->haveValidImage()) {
                    return false;
                }
            }
            return true;
        },
        timeoutMs);
    // The items hear of the images and sizes through queued reports: let them run.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    return arrived;
}

QPointF PageScene::ToView(int row, double x, double y) const {
    QML::PageItem* item = PageItemOf(row);
    auto page = item ? item->page().value<QPointer<UI::Page>>() : QPointer<UI::Page>();
    // Falls back to (0, 0) when the row has no delegate or its page is gone, so callers get a
    // point even then.
    return page ? page->GetTransformer().MapToView(QPointF(x, y)) : QPointF();
}

QQuickItem* PageScene::ControlOf(int row, const char* name, int id) const {
    QML::PageItem* item = PageItemOf(row);
    if (!item) {
        return nullptr;
    }
    for (QQuickItem* child : item->childItems()) {
        // Both parts are needed: a child without an id reads as 0, which is also a valid id.
        if (child->objectName() == name && child->property("id").toInt() == id) {
            return child;
        }
    }
    return nullptr;
}

int PageScene::Parse(Kind kind) {
    namespace F = Zarvel::Test::Fixtures;
    const double* m = F::kEditingImageMatrix;
    const double* h = F::kEditingHighlightBox;
    int id = -1;
    const char* name = nullptr;
    switch (kind) {
    case Kind::Image: {
        // Aims at the centre of the image: entries 4 and 5 of the matrix are its origin, 0 and 3
        // its width and height. A matrix of 100, 0, 0, 50, 100, 600 would give (150, 625). This
        // holds for an image that is neither turned nor skewed.
        const QPointF point = ToView(0, m[4] + m[0] / 2, m[5] + m[3] / 2);
        id = model->parseImageObject(0, point.x(), point.y());
        name = QML::ObjectNames::kImageTransform;
        break;
    }
    case Kind::Text: {
        const QPointF point = ToView(0, F::kTextLeft + 30, F::kTextTop + 6);
        id = model->parseTextObject(0, point.x(), point.y());
        name = QML::ObjectNames::kTextTransform;
        break;
    }
    case Kind::Highlight: {
        // The box holds two opposite corners, so the averages give its centre.
        const QPointF point = ToView(0, (h[0] + h[2]) / 2, (h[1] + h[3]) / 2);
        id = model->parseAnnotationObject(0, point.x(), point.y());
        name = QML::ObjectNames::kHighlightAnnotation;
        break;
    }
    }
    // The pages model re-announces the row; the page item then makes the control.
    if (id < 0 || !WaitFor([&] { return ControlOf(0, name, id) != nullptr; })) {
        return -1;
    }
    return id;
}

bool PageScene::SelectText() {
    namespace F = Zarvel::Test::Fixtures;
    // PDF y runs up, so subtracting the leading goes down a line. The drag starts one line below
    // the first and ends two below, 20 points further right, so the selection crosses a line
    // break.
    const QPointF from = ToView(0, F::kTextLeft + 100, F::kTextTop - F::kTextLeading + 6);
    const QPointF to = ToView(0, F::kTextLeft + 120, F::kTextTop - 2 * F::kTextLeading + 6);
    if (!model->startTextSelection(0, from.x(), from.y())) {
        return false;
    }
    // The result is kept rather than returned at once, so that the selection is also stopped when
    // the change fails.
    const bool changed = model->changeTextSelection(0, to.x(), to.y());
    model->stopTextSelection();
    return changed && model->isAnyTextSelected();
}

bool PageScene::Search(const QString& text) {
    model->searchText(0, text);
    // Results come in asynchronously. A text that is not found costs the full time-out and then
    // gives false.
    return WaitFor([this] { return model->getSearchResultsCount() > 0; });
}

bool PageScene::RotateImage(double degrees) {
    // Works on a control that is still visible: call it after Parse(Kind::Image) and before
    // opening another object, which applies the image.
    auto* image = VisibleControl<QML::ImageTransformItem>(PageItemOf(0));
    if (!image) {
        return false;
    }
    image->setRotation(degrees);
    return true;
}

bool PageScene::StartEditing() {
    // Needs the control made by Parse(Kind::Text); without it there is nothing to edit.
    auto* text = VisibleControl<QML::TextTransformItem>(PageItemOf(0));
    if (!text) {
        return false;
    }
    // Opening the text applied the other edits: the highlight comes back for editing.
    if (auto* highlight = VisibleControl<QML::HighlightItem>(PageItemOf(0), false)) {
        // Optional: with no hidden highlight on the page, editing starts all the same.
        highlight->select();
    }
    // Double click on the second word: editing starts and the word is selected.
    const QPoint point(static_cast<int>(text->width() * 0.45), static_cast<int>(text->height() / 2));
    text->clicked(point);
    // The events are sent straight to the item rather than through the window, so the point is in
    // the item's own coordinates and the handlers have run when sendEvent returns. The press comes
    // before the double click, as with a real mouse.
    QMouseEvent press(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &press);
    QMouseEvent twice(QEvent::MouseButtonDblClick, point, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &twice);
    // Focus is taken as the sign that editing has begun.
    return text->isFocused();
}

}  // namespace Zarvel::PDF::Testing
