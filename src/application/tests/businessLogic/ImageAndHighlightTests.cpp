/*
 * Checks image and highlight objects from creation to the data they give the engine, and how
 * highlights are made from QML-style property maps. Both kinds of object start as new, hand out
 * bitmap or annotation data built from their current state, and count as unmodified once
 * ApplyToPage has run. The factory tests start from the complete map of HighlightProperties and
 * spoil one entry at a time. The last test checks that QML can read the factory's type enum but
 * not create the type.
 */
#include <Foliandra/BusinessLogic/AnnotationPageObjectFactory.h>
#include <Foliandra/BusinessLogic/HighlightPageObject.h>
#include <Foliandra/BusinessLogic/ImagePageObject.h>
#include <Foliandra/QML/QmlTypeRegistrar.h>

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

namespace Zarvel::PDF {
namespace {

// This overload of fill writes the number as raw pixel bits in the image's own format, with no
// colour conversion. The tests look at format, size and alpha, not at the colour channels.
QImage Filled(QImage::Format format, QRgb colour) {
    QImage image(4, 3, format);
    image.fill(colour);
    return image;
}

TEST(ImagePageObject, PremultipliedImagesReachTheEngineAsArgb) {
    const QImage source = Filled(QImage::Format_ARGB32_Premultiplied, qRgba(200, 100, 50, 128));
    ImagePageObject object(nullptr, source, QMatrix(40, 0, 0, 30, 100, 200));
    EXPECT_EQ(object.GetType(), PageObject::Image);
    // Construction leaves a premultiplied image as it is; the ARGB32 format is seen only after
    // GetBitmapData below.
    EXPECT_EQ(object.GetImage().format(), QImage::Format_ARGB32_Premultiplied);

    // The move is added to the matrix offset, 100 + 10 and 200 + 20, and leaves the 40 by 30 scale
    // alone, so the bitmap's matrix must be built from the current placement, not the original
    // one.
    object.Translate(10, 20);
    auto data = object.GetBitmapData();
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->first);
    EXPECT_EQ(data->first->GetFormat(), IBitmap::Bgra);
    EXPECT_EQ(data->first->GetWidth(), 4);
    EXPECT_EQ(object.GetImage().format(), QImage::Format_ARGB32);
    // One step of tolerance leaves room for rounding when the format changes.
    EXPECT_NEAR(qAlpha(object.GetImage().pixel(0, 0)), 128, 1);
    EXPECT_EQ(data->second.dx, 110);
    EXPECT_EQ(data->second.dy, 220);
    EXPECT_EQ(data->second.m11, 40);
    EXPECT_EQ(data->second.m22, 30);
}

TEST(ImagePageObject, OtherFormatsAndStates) {
    // Unlike the premultiplied image, this one is already ARGB32 right after construction, before
    // bitmap data is asked for.
    ImagePageObject indexed(nullptr, Filled(QImage::Format_RGB16, qRgb(0, 255, 0)), QMatrix());
    EXPECT_EQ(indexed.GetImage().format(), QImage::Format_ARGB32);
    // An image that cannot become a bitmap gives nothing.
    ImagePageObject empty(nullptr, QImage(), QMatrix());
    EXPECT_FALSE(empty.GetBitmapData());

    // A new image counts as modified until it is applied, which also moves its state to Applied.
    EXPECT_TRUE(indexed.IsModified());
    indexed.ApplyToPage();
    EXPECT_FALSE(indexed.IsModified());
    EXPECT_EQ(indexed.GetState(), PageObject::State::Applied);
    ImagePageObject removed(nullptr, Filled(QImage::Format_RGB32, 0), QMatrix());
    // Removing an image that was never applied leaves nothing to save, so it is not modified
    // either.
    removed.Remove();
    EXPECT_FALSE(removed.IsModified());
}

// A complete set of properties that the factory accepts. The colour is a name in a string, not a
// QColor, and the lists and matrices are wrapped with fromValue so that they keep their exact
// type.
QVariantMap HighlightProperties() {
    return {{"rects", QVariant::fromValue(QList<QRectF>{QRectF(10, 20, 30, 5)})},
            {"transformMatrix", QVariant::fromValue(QMatrix())},
            {"color", QString("yellow")}};
}

TEST(AnnotationPageObjectFactory, CreatesHighlightsFromProperties) {
    AnnotationPageObjectFactory factory;
    struct Row {
        const char* name;
        AnnotationPageObjectFactory::Type type;
        QVariantMap properties;
        bool made;
        QColor colour;
    };
    QVariantMap noColour = HighlightProperties();
    noColour.remove("color");
    QVariantMap noRects = HighlightProperties();
    noRects.remove("rects");
    QVariantMap badMatrix = HighlightProperties();
    // The key stays but holds a rectangle, so this row covers a value of the wrong type rather
    // than a missing one.
    badMatrix["transformMatrix"] = QVariant::fromValue(QRectF());
    QVariantMap unknownName = HighlightProperties();
    unknownName["color"] = QString("no such colour");
    // A missing colour stops creation, but an unknown colour name does not: it gives black. In
    // both rows that succeed the alpha is 102, whatever the name says.
    const Row rows[] = {
        {"yellow", AnnotationPageObjectFactory::Highlight, HighlightProperties(), true, QColor(255, 255, 0, 102)},
        {"no colour", AnnotationPageObjectFactory::Highlight, noColour, false, {}},
        {"no rectangles", AnnotationPageObjectFactory::Highlight, noRects, false, {}},
        {"no matrix", AnnotationPageObjectFactory::Highlight, badMatrix, false, {}},
        {"underline", AnnotationPageObjectFactory::Underline, HighlightProperties(), false, {}},
        {"unknown colour name", AnnotationPageObjectFactory::Highlight, unknownName, true, QColor(0, 0, 0, 102)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Create returns a raw pointer that the caller owns, or null when nothing was made.
        std::unique_ptr<PageObject> object(factory.Create(row.type, row.properties));
        ASSERT_EQ(object != nullptr, row.made);
        if (!object)
            continue;
        auto* highlight = dynamic_cast<HighlightPageObject*>(object.get());
        ASSERT_TRUE(highlight);
        EXPECT_EQ(highlight->GetType(), PageObject::Highlight);
        EXPECT_EQ(highlight->GetColor(), row.colour);
        EXPECT_EQ(highlight->GetRects(), QList<QRectF>{QRectF(10, 20, 30, 5)});
        EXPECT_EQ(highlight->GetState(), PageObject::State::New);
    }
}

// Follows one highlight through its states. SetColor replaces the alpha of an opaque red with 102
// and leaves the state at New; it takes MarkChanged to reach Changed.
TEST(HighlightPageObject, ColourAndAnnotationData) {
    HighlightPageObject highlight({QRectF(10, 20, 30, 5), QRectF(1, 2, 3, 4)}, Qt::green, QMatrix(1, 0, 0, 1, 7, 8));
    highlight.SetColor(QColor(255, 0, 0));
    EXPECT_EQ(highlight.GetColor(), QColor(255, 0, 0, 102));
    EXPECT_EQ(highlight.GetState(), PageObject::State::New);
    highlight.MarkChanged();
    EXPECT_EQ(highlight.GetState(), PageObject::State::Changed);

    const auto data = highlight.GetAnnotationData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->color.red, 255);
    EXPECT_EQ(data->color.alpha, 102);
    ASSERT_EQ(data->rects.size(), 2u);
    // The rectangle's y is its bottom edge, so the box spans 20 to 25 upwards.
    EXPECT_EQ(data->rects[0].left, 10);
    EXPECT_EQ(data->rects[0].top, 25);
    EXPECT_EQ(data->rects[0].right, 40);
    EXPECT_EQ(data->rects[0].bottom, 20);
    // The matrix is handed over beside the rectangles, which stay in their own coordinates: left
    // is 10, not 17.
    EXPECT_EQ(data->matrix.dx, 7);
    EXPECT_EQ(data->matrix.dy, 8);

    // Once applied there is nothing left to write, so no annotation data is given.
    highlight.ApplyToPage();
    EXPECT_FALSE(highlight.GetAnnotationData());
    // A highlight without rectangles has nothing to draw and is not modified even while new.
    EXPECT_FALSE(HighlightPageObject({}, Qt::red, QMatrix()).IsModified());
}

// The types have to be registered before the components are compiled, or the import in their
// source would fail.
TEST(AnnotationPageObjectFactory, TypeIsPublishedToQmlAsUncreatable) {
    QML::QmlTypeRegistrar::GetInstance().RegisterAll();
    QQmlEngine engine;
    QQmlComponent enumUse(&engine);
    enumUse.setData("import QtQuick 2.12\nimport com.zarvel.qmlannotations 1.0\n"
                    "QtObject { property int type: AnnotationType.Highlight }",
                    QUrl("qrc:/EnumUse.qml"));
    std::unique_ptr<QObject> object(enumUse.create());
    ASSERT_TRUE(object) << enumUse.errorString().toStdString();
    // QML sees the enum as a plain number, so reordering the enumerators would change what this
    // reads.
    EXPECT_EQ(object->property("type").toInt(), 9);

    // The same import as above, but now the type is used as an element. The error is already there
    // after setData, with no call to create.
    QQmlComponent creation(&engine);
    creation.setData("import com.zarvel.qmlannotations 1.0\nAnnotationType {}", QUrl("qrc:/Creation.qml"));
    EXPECT_TRUE(creation.isError());
    EXPECT_TRUE(creation.errorString().contains("AnnotationTypeis abstract class")) << creation.errorString().toStdString();
}

}  // namespace
}  // namespace Zarvel::PDF
