/*
 * Pins the number and the text of each entry in URLKeyNames, so renumbering, renaming, adding or
 * dropping a key fails until the table below is changed too.
 */
#include <Foundation/URLKeys.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(URLKeysTest, NameTableHoldsEveryKeyUnderItsNameAndNoReservedNumber) {
    const std::map<int, std::string> expected = {
        {1, "FAQ_URL_menu"},
        {2, "FAQ_URL_menuabout"},
        {5, "FAQ_URL_erroropengl"},
        {6, "FAQ_URL"},
        {17, "HOMEPAGE_URL_menu"},
        {18, "HOMEPAGE_URL_menuabout"},
        {19, "HOMEPAGE_URL_socialtab"},
        {20, "HOMEPAGE_URL"},
        {21, "DOWNLOAD_URL_checkupdatest"},
        {22, "UPGRADE_URL_checkupdatest"},
        {23, "HELP_URL_menu"},
        {24, "LIVECHAT_URL_menu"},
        {25, "LIVECHAT_URL_other"},
        {32, "CONTACT_SUPPORT_menu"},
        {34, "CUSTOM_ABOUT_URL"},
        {37, "PRIVACY_POLICY_URL"},
        {38, "SSO_HOST_URL"},
        {39, "CHECK_FOR_UPDATES_URL"},
        {40, "CHANGELOG_URL"},
        {44, "SSO_HOST_STAGING_URL"},
        {45, "ZARVEL_CLOUD_HOST_STAGING_URL"},
        {46, "ZARVEL_CLOUD_HOST_URL"},
        {47, "ZARVEL_ACCOUNT_URL"},
    };
    // Together with the keys in expected these numbers fill 1 to 47 without a gap or an overlap.
    const std::set<int> reserved = {3,  4,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                    26, 27, 28, 29, 30, 31, 33, 35, 36, 41, 42, 43};
    std::map<int, std::string> actual;
    for (const auto& [key, name] : Zarvel::URLKeyNames) {
        EXPECT_EQ(reserved.count(key), 0u) << name;
        actual[key] = name;
    }
    EXPECT_EQ(actual, expected);
    // Looks the entry up by the named constant, which ties the constant itself to its text; the
    // comparison above sees plain numbers only.
    EXPECT_EQ(Zarvel::URLKeyNames.at(Zarvel::ZARVEL_CLOUD_HOST_URL), "ZARVEL_CLOUD_HOST_URL");
}

}  // namespace
