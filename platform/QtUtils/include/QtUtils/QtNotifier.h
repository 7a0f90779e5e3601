#pragma once

#include <QObject>

namespace Zarvel::Util {

// A QObject whose owner announces a change of the data it guards with DataChanged().
class QtNotifier : public QObject {
    Q_OBJECT
public:
    explicit QtNotifier(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void DataChanged();
};

}  // namespace Zarvel::Util
