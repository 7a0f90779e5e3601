/*
 * Checks that DataChanged can be emitted from outside the notifier and reaches a listener exactly
 * once.
 */
#include <QtUtils/QtNotifier.h>

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace Zarvel::Util {
namespace {

TEST(QtNotifier, AnnouncesChanges) {
    QtNotifier notifier;
    QSignalSpy spy(&notifier, &QtNotifier::DataChanged);
    emit notifier.DataChanged();
    EXPECT_EQ(spy.count(), 1);
}

}  // namespace
}  // namespace Zarvel::Util
