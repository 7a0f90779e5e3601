#pragma once

#include <Foundation/DataInput.h>

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zarvel::App::Web {

// The id a service operation returns when it sent nothing.
constexpr std::uint64_t kNotSent = static_cast<std::uint64_t>(-1);

class IRequester;

// One HTTP request as the services describe it.
struct Request {
    enum class Method { Post = 0, Get = 1, Delete = 2 };

    struct Parameter {
        enum class Kind { QueryItem = 0, Header = 1, Cookie = 2 };
        Kind kind = Kind::QueryItem;
        std::string name;
        std::string value;
    };

    std::string url;  // without the query items of `parameters`
    Method method = Method::Get;
    std::weak_ptr<IRequester> requester;  // never kept alive by the transport
    std::vector<Parameter> parameters;    // applied in order
};

// A finished request.
struct Reply {
    std::uint64_t requestId = 0;
    int networkError = 0;  // QNetworkReply::NetworkError
    int statusCode = 0;    // HTTP status; 0 when no HTTP response arrived
    std::string errorName;
    boost::intrusive_ptr<Core::IDataInput> body;  // the whole body, possibly empty
    std::string contentType;                      // as the server named it; empty without a reply
};

class IRequester {
public:
    virtual ~IRequester() = default;
    // The body of a Post, read once while it is sent.
    virtual boost::intrusive_ptr<Core::IDataInput> GetBody() = 0;
    virtual void OnReply(const Request& request, const Reply& reply) = 0;
};

// The text of a network error code, "Unknown error" for codes without one.
std::string NetworkErrorName(int code);

}  // namespace Zarvel::App::Web
