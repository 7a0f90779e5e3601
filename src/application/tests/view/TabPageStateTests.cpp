/*
 * Tests the state kept for a tab, the list model that shows such states as rows, and the state's
 * enumerations as seen from QML. Setters of a state signal only real changes; the model reads and
 * writes the same values through roles, reports them with dataChanged and refuses values that do
 * not fit. The model does not own the states: the fixture does, and a row can outlive its state.
 * Activation through the model clears the row that was active before it sets the new one.
 */
#include <Foliandra/QML/QmlTypeRegistrar.h>
#include <Foliandra/View/ApplicationWindow.h>
#include <Foliandra/View/TabPageState.h>
#include <Foliandra/View/TabPagesModel.h>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace Zarvel::PDF::UI {
namespace {

using Edit = TabPageState::EditMode;
using Annotation = TabPageState::AnnotationMode;
using Preview = TabPageState::PreviewMode;
using Zoom = TabPageState::ZoomMode;

TEST(TabPageStateTest, StartsWithTheDefaults) {
    const TabPageState state;
    EXPECT_EQ(state.editMode(), Edit::None);
    EXPECT_EQ(state.annotationMode(), Annotation::None);
    EXPECT_EQ(state.previewMode(), Preview::Original);
    EXPECT_EQ(state.previousPreviewMode(), Preview::Original);
    EXPECT_EQ(state.zoomMode(), Zoom::FitToWidth);
    EXPECT_FALSE(state.isAnyPageSelected());
    EXPECT_FALSE(state.areAllPagesSelected());
    // A new state starts active, so a test that needs a single active row must first clear the
    // flag on the others.
    EXPECT_TRUE(state.isActiveView());
}

// Each writer emits once with the new value per real change and nothing for the same value.
TEST(TabPageStateTest, EveryWriterNotifiesRealChangesOnly) {
    TabPageState state;
    // Writes the value twice and expects one signal. The values passed below all differ from the
    // defaults; a default would send nothing on the first write either and fail the count.
    const auto check = [&state](auto signal, auto write, const QVariant& expected) {
        QSignalSpy spy(&state, signal);
        write();
        write();
        // A failed assertion leaves only this lambda, so the later checks still run, and it keeps
        // spy.at(0) from reading an empty list.
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0), expected);
    };
    check(&TabPageState::editModeChanged, [&] { state.setEditMode(Edit::AddText); },
          QVariant::fromValue(Edit::AddText));
    check(&TabPageState::annotationModeChanged, [&] { state.setAnnotationMode(Annotation::AddHighlight); },
          QVariant::fromValue(Annotation::AddHighlight));
    check(&TabPageState::previewModeChanged, [&] { state.setPreviewMode(Preview::None); },
          QVariant::fromValue(Preview::None));
    check(&TabPageState::zoomModeChanged, [&] { state.setZoomMode(Zoom::FreeSize); },
          QVariant::fromValue(Zoom::FreeSize));
    check(&TabPageState::isAnyPageSelectedChanged, [&] { state.setIsAnyPageSelected(true); }, true);
    check(&TabPageState::areAllPagesSelectedChanged, [&] { state.setAreAllPagesSelected(true); }, true);
    check(&TabPageState::isActiveViewChanged, [&] { state.setIsActiveView(false); }, false);
}

TEST(TabPageStateTest, PreviousPreviewModeKeepsTheModeReplaced) {
    TabPageState state;
    state.setPreviewMode(Preview::FSP);
    EXPECT_EQ(state.previousPreviewMode(), Preview::Original);
    // Writing the current mode again must not count as a replacement; otherwise FSP would become
    // its own previous mode and Original would be lost.
    state.setPreviewMode(Preview::FSP);
    EXPECT_EQ(state.previousPreviewMode(), Preview::Original);
    state.setPreviewMode(Preview::None);
    EXPECT_EQ(state.previousPreviewMode(), Preview::FSP);
    // Only one step is remembered: after FSP, None, FSP the previous mode is None, and the earlier
    // FSP is gone.
    state.setPreviewMode(Preview::FSP);
    EXPECT_EQ(state.previousPreviewMode(), Preview::None);
}

class TabPagesModelTest : public ::testing::Test {
protected:
    // The returned pointer stays valid when more states are added, since the vector moves the
    // unique_ptrs and not the states. The fixture keeps ownership.
    TabPageState* Add(int tabId) {
        states.push_back(std::make_unique<TabPageState>());
        states.back()->SetTabId(tabId);
        model.Append(states.back().get());
        return states.back().get();
    }
    QModelIndex Row(int row) { return model.index(row, 0); }

    // Members are destroyed in reverse order: the states first, then the tester, then the model.
    // The model therefore has to cope with states that are gone, and the tester never outlives the
    // model it watches.
    TabPagesModel model;
    // Fatal mode aborts the run as soon as the model breaks the item model rules, for example with
    // row signals that do not match its row count.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    std::vector<std::unique_ptr<TabPageState>> states;
};

TEST_F(TabPagesModelTest, ActivationMovesFromTheActiveRow) {
    TabPageState* a = Add(0);
    TabPageState* b = Add(1);
    // Both states start active; clearing the second leaves row 0 as the only active one.
    b->setIsActiveView(false);
    QSignalSpy aActive(a, &TabPageState::isActiveViewChanged);
    QSignalSpy bActive(b, &TabPageState::isActiveViewChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    EXPECT_TRUE(model.setData(Row(1), true, TabPagesModel::IsActiveViewRole));
    ASSERT_EQ(aActive.count(), 1);
    EXPECT_FALSE(aActive.at(0).at(0).toBool());
    ASSERT_EQ(bActive.count(), 1);
    EXPECT_TRUE(bActive.at(0).at(0).toBool());
    // Row 0 is reported twice before row 1 is reported once, so a view sees the old row go
    // inactive first.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.at(1).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.at(2).at(0).toModelIndex().row(), 1);
    // An empty role list in dataChanged tells views that any role of the row may have changed.
    EXPECT_TRUE(changed.at(2).at(2).value<QVector<int>>().isEmpty());
    EXPECT_EQ(model.FindActive(), Row(1));

    // Writing true again on the first active row clears and sets it.
    aActive.clear();
    bActive.clear();
    changed.clear();
    EXPECT_TRUE(model.setData(Row(1), true, TabPagesModel::IsActiveViewRole));
    EXPECT_EQ(aActive.count(), 0);
    // The active row found here is the row being written, so its state signals false and then true
    // although it ends as it began.
    ASSERT_EQ(bActive.count(), 2);
    EXPECT_FALSE(bActive.at(0).at(0).toBool());
    EXPECT_TRUE(bActive.at(1).at(0).toBool());
    EXPECT_EQ(changed.count(), 3);

    // False touches only its row.
    changed.clear();
    EXPECT_TRUE(model.setData(Row(1), false, TabPagesModel::IsActiveViewRole));
    EXPECT_EQ(changed.count(), 1);
    // No other row takes over, so the model can be left without an active row.
    EXPECT_FALSE(model.FindActive().isValid());
}

TEST_F(TabPagesModelTest, SetDataTakesEnumeratorsAndRefusesTheRest) {
    TabPageState* state = Add(5);
    // The stored value is what data() must return after the write, whether the write was accepted
    // or refused.
    struct Case {
        int role;
        QVariant value;
        bool accepted;
        QVariant stored;
    };
    // All cases write to the same row in turn, so their order matters: a refused write must leave
    // the value of the last accepted one. After Edit is accepted, 7 and -1 are refused and Edit is
    // still read back.
    const Case cases[] = {
        {TabPagesModel::EditModeRole, 1, true, QVariant::fromValue(Edit::AddText)},
        {TabPagesModel::EditModeRole, QVariant::fromValue(Edit::Edit), true, QVariant::fromValue(Edit::Edit)},
        {TabPagesModel::EditModeRole, QString(), false, QVariant::fromValue(Edit::Edit)},
        {TabPagesModel::EditModeRole, 7, false, QVariant::fromValue(Edit::Edit)},
        {TabPagesModel::EditModeRole, -1, false, QVariant::fromValue(Edit::Edit)},
        {TabPagesModel::AnnotationModeRole, QVariant::fromValue(Annotation::AddHighlight), true,
         QVariant::fromValue(Annotation::AddHighlight)},
        {TabPagesModel::AnnotationModeRole, "x", false, QVariant::fromValue(Annotation::AddHighlight)},
        {TabPagesModel::PreviewModeRole, QVariant::fromValue(Preview::FSP), true, QVariant::fromValue(Preview::FSP)},
        {TabPagesModel::ZoomModeRole, 3, true, QVariant::fromValue(Zoom::FreeSize)},
        {TabPagesModel::ZoomModeRole, 4, false, QVariant::fromValue(Zoom::FreeSize)},
        {TabPagesModel::IsAnyPageSelectedRole, true, true, true},
        {TabPagesModel::AreAllPagesSelectedRole, 1, true, true},
        {TabPagesModel::TabIdRole, 12, true, 12},
        {TabPagesModel::PreviousPreviewModeRole, QVariant::fromValue(Preview::None), false,
         QVariant::fromValue(Preview::Original)},
        {300, 1, false, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "role " << c.role << " value " << c.value.toString().toStdString());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        EXPECT_EQ(model.setData(Row(0), c.value, c.role), c.accepted);
        // Each accepted value differs from the one before it, and a refused write must stay
        // silent.
        EXPECT_EQ(changed.count(), c.accepted ? 1 : 0);
        EXPECT_EQ(model.data(Row(0), c.role), c.stored);
    }
    EXPECT_EQ(state->GetTabId(), 12);
    // The model returns the enumeration type itself and not an int, even though a plain 1 was
    // accepted earlier.
    EXPECT_EQ(model.data(Row(0), TabPagesModel::EditModeRole).userType(), qMetaTypeId<Edit>());
    EXPECT_FALSE(model.setData(QModelIndex(), 1, TabPagesModel::EditModeRole));
    EXPECT_FALSE(model.data(QModelIndex(), TabPagesModel::EditModeRole).isValid());
}

TEST_F(TabPagesModelTest, RowsFollowAppendAndRemove) {
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    Add(1);
    Add(12);
    TabPageState* last = Add(3);
    ASSERT_EQ(inserted.count(), 3);
    // Argument 1 of rowsInserted and rowsRemoved is the first row concerned.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(2).at(1).toInt(), 2);
    EXPECT_EQ(model.FindByTabId(1), Row(0));
    EXPECT_EQ(model.FindByTabId(12), Row(1));
    // The id must match as a whole: 2 is not found although 12 contains that digit.
    EXPECT_FALSE(model.FindByTabId(2).isValid());

    model.RemoveByTabId(2);
    EXPECT_EQ(removed.count(), 0);
    model.RemoveByTabId(12);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 1);
    // Removing row 1 moves the last state up from row 2 to row 1.
    EXPECT_EQ(model.data(Row(1), TabPagesModel::TabIdRole).toInt(), last->GetTabId());

    // The previous preview mode can be read by its role number but has no role name, so QML
    // delegates cannot reach it by name.
    EXPECT_EQ(model.roleNames().size(), 8);
    EXPECT_FALSE(model.roleNames().contains(TabPagesModel::PreviousPreviewModeRole));

    // A state that is gone leaves a row that answers nothing.
    states.back().reset();
    EXPECT_FALSE(model.data(Row(1), TabPagesModel::TabIdRole).isValid());
    EXPECT_FALSE(model.setData(Row(1), 1, TabPagesModel::EditModeRole));
}

TEST(TabPageStateQmlTest, EnumerationsAreScopedAndTheTypeIsUncreatable) {
    // Registration has to come first, because the import in the components below is resolved from
    // it.
    QML::QmlTypeRegistrar::GetInstance().RegisterAll();
    QQmlEngine engine;
    QQmlComponent values(&engine);
    // Enumerators are reached only through their enumeration's name; the last property checks that
    // the short form without it is undefined.
    values.setData("import QtQuick 2.0\nimport com.zarvel.qmlitems 1.0\n"
                   "QtObject { property var edit: TabPageState.EditMode.Edit;"
                   " property var fsp: TabPageState.PreviewMode.FSP;"
                   " property bool unscoped: TabPageState.Edit === undefined }",
                   QUrl());
    std::unique_ptr<QObject> object(values.create());
    ASSERT_NE(object, nullptr) << values.errorString().toStdString();
    EXPECT_EQ(object->property("edit").toInt(), 0);
    EXPECT_EQ(object->property("fsp").toInt(), 1);
    EXPECT_TRUE(object->property("unscoped").toBool());

    QQmlComponent creation(&engine);
    creation.setData("import com.zarvel.qmlitems 1.0\nTabPageState {}", QUrl());
    // The type's name can be used in QML, but an instance of it is already an error when the
    // component is compiled, before any create() call.
    EXPECT_TRUE(creation.isError());
    EXPECT_NE(creation.errorString().indexOf("TabPageStateis abstract class"), -1)
        << creation.errorString().toStdString();
}

}  // namespace
}  // namespace Zarvel::PDF::UI
