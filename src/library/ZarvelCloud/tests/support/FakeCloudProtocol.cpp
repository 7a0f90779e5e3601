/*
 * Each request method logs its call through record and parks the caller's callback, under the id
 * that record returned, in the map for that kind of request. The matching finish method takes the
 * callback out of that map and calls it with the result the test supplies. One counter numbers all
 * kinds of request, so an id identifies a single call across all the maps. A test usually triggers
 * a request, finds its id with lastId or callsOf, and passes that id to progress or a finish
 * method.
 */
#include <ZarvelCloudTestSupport/FakeCloudProtocol.h>

#include <utility>

namespace Zarvel::PDF::Cloud::Testing {
namespace {

// Calls and forgets the stored callback of `id`, when there is one.
template <typename Map, typename... Args>
void Fire(Map& map, qint64 id, Args&&... args) {
    const auto found = map.find(id);
    // An unknown id, -1 or an id already finished ends here, so finishing twice calls back once.
    if (found == map.end()) {
        return;
    }
    // The callback leaves the map before it runs, so it can start new requests or finish the same
    // id again without meeting its own entry.
    auto callback = std::move(found->second);
    map.erase(found);
    callback(id, std::forward<Args>(args)...);
}

}  // namespace

std::vector<FakeCloudProtocol::Call> FakeCloudProtocol::callsOf(const QString& operation) const {
    std::vector<Call> matching;
    for (const Call& call : calls) {
        if (call.operation == operation) {
            matching.push_back(call);
        }
    }
    return matching;
}

qint64 FakeCloudProtocol::lastId(const QString& operation) const {
    const auto matching = callsOf(operation);
    // A refused call is logged with id -1, so -1 also comes back when the latest call was refused,
    // even if an earlier one started.
    return matching.empty() ? -1 : matching.back().id;
}

qint64 FakeCloudProtocol::record(const QString& operation, const QMap<QString, QString>& fields,
                                 const QString& path) {
    // A refusal uses up no number: a started call, a refused one and another started one get 1, -1
    // and 2.
    const qint64 id = refused.contains(operation) ? -1 : nextId_++;
    calls.push_back({operation, fields, path, id});
    return id;
}

void FakeCloudProtocol::finishAuth(qint64 id, Social::RequestResult result) { Fire(auths_, id, result); }

void FakeCloudProtocol::finishUpload(qint64 id, Social::RequestResult result,
                                     const Social::ZarvelCloudSharingResult& shared) {
    // Progress ends before the completion runs, so a progress call made from inside the
    // completion, or later, reaches nobody.
    progresses_.erase(id);
    Fire(uploads_, id, result, shared);
}

void FakeCloudProtocol::finishDownload(qint64 id, Social::RequestResult result) {
    progresses_.erase(id);
    // Deletes wait in the same map, but finishDelete leaves progresses_ alone, so a download has
    // to be finished here for its progress callback to go too.
    Fire(completions_, id, result);
}

void FakeCloudProtocol::finishList(qint64 id, Social::RequestResult result, const QList<CloudFile>& files) {
    Fire(lists_, id, result, files);
}

void FakeCloudProtocol::finishDelete(qint64 id, Social::RequestResult result) { Fire(completions_, id, result); }

void FakeCloudProtocol::finishQuota(qint64 id, Social::RequestResult result, const QMap<QString, QuotaValue>& quota) {
    Fire(quotas_, id, result, quota);
}

void FakeCloudProtocol::finishPreview(qint64 id, Social::RequestResult result, const QPixmap& image) {
    Fire(previews_, id, result, image);
}

void FakeCloudProtocol::progress(qint64 id, int value) {
    const auto found = progresses_.find(id);
    if (found != progresses_.end()) {
        // The callback stays stored, so progress can be reported any number of times until the
        // request finishes. The value is passed on unchecked.
        found->second(id, value);
    }
}

qint64 FakeCloudProtocol::auth(const QMap<QString, QString>& fields, Social::Ability::Auth::Completion&& completion) {
    const qint64 id = record("auth", fields);
    // A refused request stores nothing: its completion is dropped uncalled, and the returned -1 is
    // the caller's only sign. The other methods that keep a callback follow the same rule.
    if (id != -1) {
        auths_[id] = std::move(completion);
    }
    return id;
}

void FakeCloudProtocol::logout() {
    ++logouts;
    // Finishing an auth request does not set this back to true; a test that signs in again assigns
    // signedIn itself. Callbacks still waiting are kept.
    signedIn = false;
}

bool FakeCloudProtocol::loggedIn() const { return signedIn; }

// This request and the next four drop their callbacks, so no finish method can answer them; they
// are still logged and use up an id. The two userPic overloads are told apart by the logged names
// userPicUrl and userPic.
qint64 FakeCloudProtocol::userName(NameCompletion&&) { return record("userName", {}); }
qint64 FakeCloudProtocol::userProfile(ProfileCompletion&&) { return record("userProfile", {}); }
qint64 FakeCloudProtocol::userPic(PictureUrlCompletion&&) { return record("userPicUrl", {}); }
qint64 FakeCloudProtocol::userPic(PictureCompletion&&) { return record("userPic", {}); }
qint64 FakeCloudProtocol::retriveFileInfo(const FileFieldData& data, InfoCompletion&&) {
    return record("retriveFileInfo", data.fields);
}

qint64 FakeCloudProtocol::retriveFileList(const FileFieldData& data, ListCompletion&& completion) {
    const qint64 id = record("retriveFileList", data.fields);
    if (id != -1) {
        lists_[id] = std::move(completion);
    }
    return id;
}

qint64 FakeCloudProtocol::downloadFile(const FileFieldData& data, FileAbility::Completion&& completion,
                                       Progress&& progress) {
    const qint64 id = record("downloadFile", data.fields);
    if (id != -1) {
        completions_[id] = std::move(completion);
        progresses_[id] = std::move(progress);
    }
    return id;
}

qint64 FakeCloudProtocol::deleteFile(const FileFieldData& data, FileAbility::Completion&& completion) {
    const qint64 id = record("deleteFile", data.fields);
    if (id != -1) {
        completions_[id] = std::move(completion);
    }
    return id;
}

qint64 FakeCloudProtocol::uploadFile(const QString& localPath, const QMap<QString, QString>& fields,
                                     UploadCompletion&& completion, Progress&& progress) {
    const qint64 id = record("uploadFile", fields, localPath);
    if (id != -1) {
        // Both callbacks share one id, which lets finishUpload remove the pair together.
        uploads_[id] = std::move(completion);
        progresses_[id] = std::move(progress);
    }
    return id;
}

qint64 FakeCloudProtocol::userQuota(Social::Ability::Quota::Completion&& completion) {
    const qint64 id = record("userQuota", {});
    if (id != -1) {
        quotas_[id] = std::move(completion);
    }
    return id;
}

qint64 FakeCloudProtocol::retrievePreview(const QMap<QString, QString>& fields,
                                          Social::Ability::Preview::Completion&& completion) {
    const qint64 id = record("retrievePreview", fields);
    if (id != -1) {
        previews_[id] = std::move(completion);
    }
    return id;
}

// The id is only noted, without a check that it is pending, so repeated and unknown ids are listed
// as well.
void FakeCloudProtocol::cancelOperation(qint64 id) { cancelled.push_back(id); }

}  // namespace Zarvel::PDF::Cloud::Testing
