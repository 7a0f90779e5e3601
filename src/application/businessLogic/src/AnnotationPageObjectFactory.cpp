/*
 * Turns an annotation type and a property map into a page object by looking up a creator function,
 * and exposes the type enum to QML.
 */
#include <Foliandra/BusinessLogic/AnnotationPageObjectFactory.h>

#include <Foliandra/BusinessLogic/HighlightPageObject.h>
#include <Foliandra/QML/QmlRegistration.h>

#include <QMatrix>

FOLIANDRA_QML_REGISTER(UncreatableType<Zarvel::PDF::AnnotationPageObjectFactory>("AnnotationType"),
                       "com.zarvel.qmlannotations");

namespace Zarvel::PDF {

namespace {

PageObject* CreateHighlight(const QVariantMap& properties) {
    const QVariant rects = properties.value("rects");
    const QVariant matrix = properties.value("transformMatrix");
    const QVariant colorName = properties.value("color");
    // A missing key yields an invalid variant, which fails the conversion test like a wrong type
    // does.
    if (!rects.canConvert<QList<QRectF>>() || !matrix.canConvert<QMatrix>() || !colorName.canConvert<QString>())
        return nullptr;
    QColor color;
    color.setNamedColor(colorName.toString());
    return new HighlightPageObject(rects.value<QList<QRectF>>(), color, matrix.value<QMatrix>());
}

}  // namespace

// Highlight is this factory's own enumerator, 9, not PageObject::Highlight, 6. Supporting another
// subtype means adding its creator here.
AnnotationPageObjectFactory::AnnotationPageObjectFactory(QObject* parent)
    : QObject(parent), creators{{Highlight, CreateHighlight}} {}

PageObject* AnnotationPageObjectFactory::Create(Type type, const QVariantMap& properties) const {
    const auto creator = creators.find(type);
    return creator == creators.end() ? nullptr : creator->second(properties);
}

}  // namespace Zarvel::PDF
