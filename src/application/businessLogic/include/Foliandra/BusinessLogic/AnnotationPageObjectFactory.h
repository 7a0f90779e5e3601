#pragma once

#include <QObject>
#include <QVariantMap>

#include <functional>
#include <map>

namespace Zarvel::PDF {

class PageObject;

// Makes annotation page objects from a type and a property map; only highlights so far.
class AnnotationPageObjectFactory : public QObject {
    Q_OBJECT
public:
    // The PDF annotation subtypes.
    enum Type : int {
        None = 0, Text, Link, Freetext, Line, Square, Circle, Polygon, Polyline, Highlight, Underline,
        Squiggly, Strikeout, Stamp, Caret, Ink, Popup, Fileattachment, Sound, Movie, Widget, Screen,
        Printermark, Trapnet, Watermark, Threed, Richmedia
    };
    Q_ENUM(Type)

    explicit AnnotationPageObjectFactory(QObject* parent = nullptr);

    // A new object owned by the caller; null for a type without a creator or a map it rejects.
    // A highlight needs "rects" (QList<QRectF>), "transformMatrix" (QMatrix) and "color" (a
    // colour name).
    PageObject* Create(Type type, const QVariantMap& properties) const;

private:
    std::map<Type, std::function<PageObject*(const QVariantMap&)>> creators;
};

}  // namespace Zarvel::PDF
