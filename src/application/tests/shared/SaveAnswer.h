#pragma once

#include <Foliandra/Model/PagesModel.h>

#include <QString>
#include <QTest>

#include <memory>
#include <optional>

namespace Zarvel::PDF::Testing {

// The answer of a background save that `start` begins with the callback it is given, waited
// for in the event loop for up to a minute; false when no write started or none answered.
template <typename Start>
bool SaveAnswer(Start&& start) {
    auto answer = std::make_shared<std::optional<bool>>();
    if (!start([answer](bool saved) { *answer = saved; }))
        return false;
    return QTest::qWaitFor([&] { return answer->has_value(); }, 60000) && **answer;
}

inline bool WaitSave(PagesModel& model) {
    return SaveAnswer([&](PagesModel::SaveDone done) { return model.SaveDocument(std::move(done)); });
}

inline bool WaitSaveAs(PagesModel& model, const QString& path) {
    return SaveAnswer([&](PagesModel::SaveDone done) { return model.SaveDocumentAs(path, std::move(done)); });
}

inline bool WaitCopy(PagesModel& model, const QString& path) {
    return SaveAnswer([&](PagesModel::SaveDone done) { return model.SaveTemporaryCopy(path, std::move(done)); });
}

}  // namespace Zarvel::PDF::Testing
