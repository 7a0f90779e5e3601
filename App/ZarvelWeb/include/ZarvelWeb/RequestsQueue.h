#pragma once

#include <ZarvelWeb/Request.h>
#include <ZarvelWeb/RequestManager.h>
#include <ZarvelWeb/Utils.h>

#include <Application/EventHandlerList.h>
#include <Foundation/DataInput.h>
#include <Foundation/DataStore.h>
#include <Foundation/JsonSerializer.h>

#include <glog/logging.h>

#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zarvel::App::Web {

// Request callbacks that every service observer shares through a virtual base.
class IRequestObserver {
public:
    virtual ~IRequestObserver() = default;
    virtual void HandleRequestSent(std::uint64_t requestId) = 0;
    virtual void HandleRequestFinished(std::uint64_t requestId, bool success) = 0;
    virtual void HandleUnauthorized(std::uint64_t requestId, const std::string& message) = 0;
};

template <class Action>
class IRequestOwnerT {
public:
    virtual ~IRequestOwnerT() = default;
    virtual void OnReply(std::uint64_t requestId, Action action, const Reply& reply) = 0;
};

// One request in flight: its action, its serialized body and the queue that sent it.
template <class Action>
class RequesterT : public IRequester {
public:
    RequesterT(Action action, std::weak_ptr<IRequestOwnerT<Action>> owner, const Core::DataStore& body)
        : action(action), owner(std::move(owner)), body(Core::JsonSerializer::Serialize(body)) {}

    boost::intrusive_ptr<Core::IDataInput> GetBody() override { return Core::DataInputString::Create(&body); }

    // Moves the reply to a later turn of the event loop, where the queue may be gone.
    void OnReply(const Request&, const Reply& reply) override {
        QTimer::singleShot(0, [owner = owner, id = requestId, action = action, reply] {
            if (const auto queue = owner.lock()) {
                queue->OnReply(id, action, reply);
            }
        });
    }

    std::uint64_t requestId = 0;
    Action action;
    std::weak_ptr<IRequestOwnerT<Action>> owner;
    std::string body;
};

struct Endpoint {
    Request::Method method;
    const char* path;
};

// The request layer of a service: builds, sends and keeps requests, and brings each reply
// back through the service's handlers in a fixed order. Owned by a shared_ptr.
template <class Action, class Observer>
class RequestsQueue : public IRequestOwnerT<Action>,
                      public Core::EventHandlerList<Observer, Core::SyncExecutePolicy>,
                      public std::enable_shared_from_this<RequestsQueue<Action, Observer>> {
public:
    explicit RequestsQueue(std::string baseUrl) : baseUrl(std::move(baseUrl)) {}
    ~RequestsQueue() override = default;

    std::uint64_t Send(Action action, Core::DataStore body, std::vector<Request::Parameter> parameters) {
        const Endpoint endpoint = GetEndpoint(action);
        std::string url = baseUrl + endpoint.path;
        parameters.push_back({Request::Parameter::Kind::Header, "Content-Type", "application/json"});
        PrepareRequest(requestManager, action, url, body, parameters);
        PrepareBody(body);
        const std::weak_ptr<IRequestOwnerT<Action>> self = this->shared_from_this();
        const auto requester = std::make_shared<RequesterT<Action>>(action, self, body);
        const std::uint64_t id = requestManager.Send(Request{url, endpoint.method, requester, parameters});
        requester->requestId = id;
        pending.emplace(id, requester);
        this->Notify(&IRequestObserver::HandleRequestSent, id);
        return id;
    }

    void OnReply(std::uint64_t requestId, Action action, const Reply& reply) override {
        // Keeps the service alive while its handlers run, even if one of them drops it.
        const auto keepAlive = this->shared_from_this();
        pending.erase(requestId);
        replyInHand = &reply;
        const struct Release {
            const Reply*& held;
            ~Release() { held = nullptr; }
        } release{replyInHand};
        ParsedReply parsed = ParseReply(reply.body, reply.statusCode);
        // The verdict is settled before it is announced.
        if (parsed.success && !HasPayload(action, parsed.data)) {
            parsed = {false, Core::DataStore("Malformed result")};
        }
        this->Notify(&IRequestObserver::HandleRequestFinished, requestId, parsed.success);
        if (parsed.success) {
            OnSuccess(requestId, action, parsed.data);
            return;
        }
        OnError(requestId, action, reply, parsed.data);
        if (VLOG_IS_ON(30) && reply.body) {
            VLOG(30) << "Parse reply error:\n" << LogSafeBody(Core::ReadAll(*reply.body), reply.contentType);
        }
    }

protected:
    virtual Endpoint GetEndpoint(Action action) = 0;
    virtual void OnSuccess(std::uint64_t requestId, Action action, const Core::DataStore& data) = 0;
    virtual void OnError(std::uint64_t requestId, Action action, const Reply& reply, const Core::DataStore& data) = 0;
    virtual void PrepareRequest(RequestManager&, Action, std::string& /*url*/, Core::DataStore& /*body*/,
                                std::vector<Request::Parameter>& /*parameters*/) {}
    virtual void PrepareBody(Core::DataStore& /*body*/) {}
    // Whether a success carries what the action needs; a success without it is a failure.
    virtual bool HasPayload(Action, const Core::DataStore& /*data*/) { return true; }
    virtual ParsedReply ParseReply(const boost::intrusive_ptr<Core::IDataInput>& body, int statusCode) {
        return ParseEnvelopeReply(body, statusCode);
    }

    // The common failure rule: a warning line, then 401 → HandleUnauthorized, otherwise
    // the service's own failure callback. `label` names the request in the log.
    template <class ReportFailure>
    void ReportError(std::uint64_t requestId, const char* label, const Reply& reply, const Core::DataStore& data,
                     ReportFailure&& reportFailure) {
        const ServerError error = ParseErrorInfo(data);
        LOG(WARNING) << label << ": " << reply.statusCode << " " << reply.errorName << ", " << error.code << ": "
                     << error.message;
        if (reply.statusCode == 401) {
            this->Notify(&IRequestObserver::HandleUnauthorized, requestId, error.message);
            return;
        }
        reportFailure(error.message, ErrorInfo{reply.statusCode, error.message, reply.errorName});
    }

    RequestManager requestManager;
    std::string baseUrl;
    std::map<std::uint64_t, std::shared_ptr<IRequester>> pending;
    const Reply* replyInHand = nullptr;  // the reply whose handlers are running
};

}  // namespace Zarvel::App::Web
