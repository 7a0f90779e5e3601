#pragma once

#include <ZarvelWeb/Request.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zarvel::App::Web {

// Sends requests with its own connection pool and cookie jar; ids are unique in the process.
class RequestManager {
public:
    RequestManager();
    ~RequestManager();
    RequestManager(const RequestManager&) = delete;
    RequestManager& operator=(const RequestManager&) = delete;

    // Returns at once; the reply reaches the request's requester if it still exists.
    std::uint64_t Send(const Request& request);
    std::vector<Request::Parameter> GetCookies(const std::string& url) const;
    // Deletes the first cookie of that name for the URL.
    bool RemoveCookie(const std::string& url, const std::string& name);

    static void SetDefaultTransferTimeout(std::chrono::milliseconds timeout);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Zarvel::App::Web
