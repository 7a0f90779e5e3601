/*
 * Opens a generated document in the page scene, parses an object of each of three kinds on its
 * first page and checks that the scene's script finds the control made for it. Images must have
 * arrived before the parsing starts, and the ids that parsing returns are the keys for the later
 * lookups.
 */
#include "PageScene.h"

#include <Foliandra/View/ItemObjectNames.h>
#include <Foliandra/View/PageItem.h>

#include <QmlTestSupport/QmlTestKit.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QQuickItem>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::PDF::QML;

// The control the scene's script finds by object name and id; null when none.
QObject* FindControl(QQuickWidget& widget, int row, const char* name, int id) {
    QVariant found;
    // A failed call ends as null too, because the variant then stays invalid.
    QMetaObject::invokeMethod(widget.rootObject(), "findControl", Q_RETURN_ARG(QVariant, found), Q_ARG(QVariant, row),
                              Q_ARG(QVariant, QString::fromLatin1(name)), Q_ARG(QVariant, id));
    return found.value<QObject*>();
}

TEST(PageSceneTest, ParsedObjectsAreFoundByNameAndIdAndEveryImageArrives) {
    Zarvel::Test::QmlMessageGuard messages;
    Zarvel::Test::TempDir dir;
    const QString path = dir.path() + "/editing.pdf";
    ASSERT_TRUE(Zarvel::Test::Fixtures::WriteEditingPdf(path.toStdString()));
    PageScene scene;
    ASSERT_TRUE(scene.Open(path));
    ASSERT_TRUE(scene.WaitForImages());

    const std::pair<PageScene::Kind, const char*> kinds[] = {
        {PageScene::Kind::Image, ObjectNames::kImageTransform},
        {PageScene::Kind::Text, ObjectNames::kTextTransform},
        {PageScene::Kind::Highlight, ObjectNames::kHighlightAnnotation}};
    std::vector<int> ids;
    for (const auto& [kind, name] : kinds) {
        // Ids are stored in the order of the kinds, so ids[i] belongs to kinds[i] and ids[2] is
        // the highlight.
        ids.push_back(scene.Parse(kind));
        EXPECT_GE(ids.back(), 0) << name;
    }
    PageItem* page = scene.PageItemOf(0);
    ASSERT_NE(page, nullptr);
    for (size_t i = 0; i < ids.size(); ++i) {
        QObject* control = FindControl(scene.Widget(), 0, kinds[i].second, ids[i]);
        ASSERT_NE(control, nullptr) << kinds[i].second;
        // The control must hang on the page's own item, not just exist somewhere in the scene.
        EXPECT_EQ(control->parent(), page);
    }
    EXPECT_TRUE(scene.ControlOf(0, ObjectNames::kHighlightAnnotation, ids[2])->isVisible()) << "the last one opened";
    EXPECT_TRUE(scene.WaitForImages()) << "the page image comes back after the edit";
    EXPECT_TRUE(messages.unexpected().isEmpty()) << messages.unexpected().join("\n").toStdString();
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
