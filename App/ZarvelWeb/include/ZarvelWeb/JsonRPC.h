/*
 * Adds the JSON-RPC envelope to a request queue. A derived class names the methods and fills
 * params; MakeEnvelope starts the message and PrepareBody later moves params into it.
 */
#pragma once

#include <ZarvelWeb/RequestsQueue.h>

#include <cstdint>
#include <string>
#include <utility>

namespace Zarvel::App::Web {

// A request queue with the JSON-RPC 2.0 envelope: {"jsonrpc", "id", "method", "params"}.
template <class Action, class Observer>
class JsonRPC : public RequestsQueue<Action, Observer> {
public:
    JsonRPC(std::string baseUrl, std::string version)
        : RequestsQueue<Action, Observer>(std::move(baseUrl)), version(std::move(version)) {}

    Core::DataStore MakeEnvelope(Action action) {
        Core::DataStore envelope;
        envelope.Insert("jsonrpc", Core::DataStore(version));
        // The id is sent as text and counts up from "0" for each queue object.
        envelope.Insert("id", Core::DataStore(std::to_string(nextId++)));
        envelope.Insert("method", Core::DataStore(GetMethodName(action)));
        return envelope;
    }

protected:
    // "params" is an object even with no parameter: JSON-RPC forbids null params.
    void PrepareBody(Core::DataStore& body) override {
        Core::DataStore moved = params.IsEmpty() ? Core::DataStore::MakeObject() : std::move(params);
        // Starts the next request empty, so no parameter carries over from this one.
        params = Core::DataStore();
        body.Insert("params", std::move(moved));
    }
    ParsedReply ParseReply(const boost::intrusive_ptr<Core::IDataInput>& body, int) override {
        return ParseJsonRpcReply(body);
    }
    virtual std::string GetMethodName(Action action) = 0;

    // One set for the whole queue: it must be filled for a request before PrepareBody takes it.
    Core::DataStore params;
    std::string version;
    std::uint64_t nextId = 0;
};

}  // namespace Zarvel::App::Web
