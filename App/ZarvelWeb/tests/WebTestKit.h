#pragma once

// What the web client tests share: a trusted loopback server, tokens, waiting and a
// recorder of what observers hear.

#include <ZarvelWeb/RequestManager.h>

#include <Foundation/JsonSerializer.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/LoopbackHttpsServer.h>
#include <TestSupport/TestCertificates.h>

#include <QByteArray>
#include <QDateTime>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zarvel::Test::Web {

// A JSON Web Token with the given payload (unsigned).
inline std::string MakeToken(const std::string& payload) {
    const auto part = [](const std::string& text) {
        return QByteArray::fromStdString(text)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
            .toStdString();
    };
    return part(R"({"alg":"HS256","typ":"JWT"})") + "." + part(payload) + "." + part("signature");
}

// A token that expires that many seconds from now (negative: in the past).
inline std::string TokenExpiringIn(qint64 seconds) {
    return MakeToken(R"({"sub":"u1","exp":)" + std::to_string(QDateTime::currentSecsSinceEpoch() + seconds) + "}");
}

// Lines that observers append to; tests compare them with what they expect.
struct Events {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    bool Wait(std::size_t count, int timeoutMs = 5000) const {
        return QTest::qWaitFor([&] { return lines.size() >= count; }, timeoutMs);
    }
    std::string Joined() const {
        std::string all;
        for (const auto& line : lines) {
            all += line + "\n";
        }
        return all;
    }
};

// A server with the test CA trusted for the test's lifetime.
class WebTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    std::string Url(const char* path = "") const { return server.Url(path); }
    const LoopbackHttpsServer::Recorded& Last() const { return server.Requests().back(); }
    bool WaitForRequests(std::size_t count) const {
        return QTest::qWaitFor([&] { return server.Requests().size() >= count; }, 5000);
    }
    static Core::DataStore Json(const QByteArray& text) { return Core::JsonSerializer::Deserialize(text.toStdString()); }

    TrustInThisProcess trust;
    LoopbackHttpsServer server;
};

// Fails when a captured line holds one of the secrets.
inline void ExpectNoSecretIn(const LogCapture& log, const std::vector<std::string>& secrets) {
    for (const auto& entry : log.entries()) {
        for (const auto& secret : secrets) {
            EXPECT_EQ(entry.text.find(secret), std::string::npos) << "secret in log: " << entry.text;
        }
    }
}

}  // namespace Zarvel::Test::Web
