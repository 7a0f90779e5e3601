#include <Foundation/TransportPolicy.h>

#include <gtest/gtest.h>

using Zarvel::Core::TransportPolicy;

TEST(TransportPolicyTest, HttpsAnywherePlainHttpOnlyToLoopback) {
    const std::pair<const char*, bool> rows[] = {
        {"https://cloud.example/dav/", true},   {"http://127.0.0.1:8080/", true},
        {"http://127.12.0.1/", true},           {"http://localhost/", true},
        {"http://LOCALHOST:1/", true},          {"http://[::1]:8080/", true},
        {"http://[0:0:0:0:0:0:0:1]/", true},    {"http://[::ffff:127.0.0.1]/", true},
        {"http://cloud.example/", false},       {"http://128.0.0.1/", false},
        {"http://127.0.0.1.example/", false},   {"http://localhost.example/", false},
        {"http://[::2]/", false},               {"ftp://127.0.0.1/", false},
        {"https:///nohost", false},             {"file:///etc/passwd", false},
    };
    for (const auto& [url, permitted] : rows) {
        EXPECT_EQ(TransportPolicy::IsPermittedUrl(QUrl(QString::fromLatin1(url))), permitted) << url;
    }
}
