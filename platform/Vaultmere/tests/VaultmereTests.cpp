/*
 * Stores values through SecureStorageWrapper, which splits long ones into pieces, and reads them
 * back from the same store and from a second one opened after the first is gone. It then searches
 * the files on disk for the plain text and tries single entries at their limits.
 */
#include <SecureStorage/SecureStorageWrapper.h>

#include <TestSupport/LogCapture.h>
#include <TestSupport/Sandbox.h>

#include <gtest/gtest.h>

#include <string>

using namespace Zarvel::App;
using Zarvel::Test::LogCapture;
using Zarvel::Test::Sandbox;

namespace {

TEST(VaultmereTest, KeepsValuesOfAnyLengthInTheKeyring) {
    const std::string email = std::string(253, 'j') + "\xC3\xA9@example.test";  // a piece ends inside "é"
    const std::string values[] = {"", "x", std::string(254, 'a'), std::string(255, 'b'), std::string(1200, 'c'),
                                  email};
    LogCapture log;
    {
        SecureStorageWrapper store("Org_Product");
        // Every value replaces the last under one name, so the 268-byte email, written after 1200
        // bytes, must come back without leftover pieces.
        for (const auto& value : values) {
            EXPECT_TRUE(store.Set("login_id", value)) << value.size();
            EXPECT_EQ(store.Get("login_id"), value) << value.size();
        }
        EXPECT_TRUE(store.Set("sso_tkn", "tok-" + std::string(300, 'z') + "-end"));
    }
    SecureStorageWrapper again("Org_Product");
    EXPECT_EQ(again.Get("login_id"), email) << "a second store after the first was closed";
    EXPECT_EQ(again.Get("sso_tkn"), "tok-" + std::string(300, 'z') + "-end");
    for (const auto& value : values) {
        for (std::size_t start = 0; start < value.size(); start += SecureStorageWrapper::kPieceSize) {
            const std::string piece = value.substr(start, SecureStorageWrapper::kPieceSize);
            // Shorter pieces, such as "x", could turn up in some file by chance.
            if (piece.size() >= 12) {
                EXPECT_FALSE(Sandbox::AnyFileHolds(piece)) << "in clear on disk: " << piece;
            }
        }
    }
    EXPECT_FALSE(Sandbox::AnyFileHolds("zzzzzzzzzzzzzzzzzzzz-end"));
    EXPECT_EQ(log.count(google::GLOG_WARNING), 0) << log.dump();
    EXPECT_EQ(log.count(google::GLOG_ERROR), 0) << log.dump();

    std::string value;
    auto entries = CreateSecureStorage("Org_Product");
    // These entries are not split into pieces, so 256 bytes is one more than fits.
    EXPECT_FALSE(entries->SetString("k", std::string(256, 'v'))) << "longer than the plug-in keeps";
    EXPECT_FALSE(entries->SetString("\xff", "v")) << "keys must be UTF-8";
    EXPECT_FALSE(entries->GetString("never-stored", value));
}

}  // namespace
