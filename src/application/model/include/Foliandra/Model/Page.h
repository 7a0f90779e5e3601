#pragma once

#include <Foliandra/BusinessLogic/CoordinatesTransformer.h>
#include <Foliandra/BusinessLogic/PageObject.h>
#include <Foliandra/Model/Preview.h>

#include <QPointer>
#include <QRectF>

#include <functional>
#include <map>

namespace Zarvel::PDF::UI {

// A page as the page view shows it: its image, geometry and the page objects on it, whose Qt
// parent it is.
class Page : public Preview {
    Q_OBJECT
public:
    // Visits a page's objects; the default calls the function it was made with.
    class ObjectHandler {
    public:
        explicit ObjectHandler(std::function<void(QPointer<PageObject>)> function = {})
            : function(std::move(function)) {}
        virtual ~ObjectHandler() = default;
        // Throws std::bad_function_call when made without a function.
        virtual void operator()(QPointer<PageObject> object) { function(object); }

    private:
        std::function<void(QPointer<PageObject>)> function;
    };

    Page(int pageIndex, QObject* parent);

    // Takes the object (a null one is ignored) and gives it the next unused index.
    void AddPageObject(QPointer<PageObject> object);
    // In index order; an object already gone comes as null.
    void ForEach(ObjectHandler& handler);
    QPointer<PageObject> GetPageObject(int index) const;
    // The lowest-index object of the type; null when none.
    QPointer<PageObject> GetPageObjectByType(PageObject::Type type) const;

    const CoordinatesTransformer& GetTransformer() const { return transformer; }
    QRectF GetPageRect() const { return transformer.GetPageRect(); }
    Rotation GetRotation() const { return transformer.GetRotation(); }
    double GetPageScale() const { return transformer.GetPageScale(); }
    double GetDotsPerInchMultiplier() const { return transformer.GetDotsPerInchMultiplier(); }
    void UpdatePageData(Rotation rotation, const QRectF& pageRect);
    void SetPageRect(const QRectF& pageRect);
    void SetPageScale(double pageScale);
    void SetDotsPerInchMultiplier(double multiplier);
    // Whether the PDF point lies strictly inside the drawn page.
    bool PdfCoordinatesInPage(double x, double y) const;

    void SetSize(const QSize& value) override;
    QSize GetViewSize() const override { return viewSize.value; }

signals:
    void PageObjectRemoved(int pageIndex);

protected:
    // The view data keeps the last few pages left drawn (DocumentTechData).
    bool KeepsImageWhenHidden() const override { return true; }

private slots:
    void OnPageObjectRemoved();

private:
    void UpdateInternalData(const CoordinatesTransformer& value);
    void UpdateViewSize();
    void NotifyObjectsChanged();

    int nextObjectIndex = 0;
    std::map<int, QPointer<PageObject>> objects;
    CoordinatesTransformer transformer;
};

}  // namespace Zarvel::PDF::UI
