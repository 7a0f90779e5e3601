#pragma once

#include <map>
#include <string>

namespace Zarvel {

// Keys of the product's web links. The numbers are fixed; the gaps are reserved and name no
// key.
enum URLKeys {
    FAQ_URL_menu = 1,
    FAQ_URL_menuabout = 2,
    FAQ_URL_erroropengl = 5,
    FAQ_URL = 6,
    HOMEPAGE_URL_menu = 17,
    HOMEPAGE_URL_menuabout = 18,
    HOMEPAGE_URL_socialtab = 19,
    HOMEPAGE_URL = 20,
    DOWNLOAD_URL_checkupdatest = 21,
    UPGRADE_URL_checkupdatest = 22,
    HELP_URL_menu = 23,
    LIVECHAT_URL_menu = 24,
    LIVECHAT_URL_other = 25,
    CONTACT_SUPPORT_menu = 32,
    CUSTOM_ABOUT_URL = 34,
    PRIVACY_POLICY_URL = 37,
    SSO_HOST_URL = 38,
    CHECK_FOR_UPDATES_URL = 39,
    CHANGELOG_URL = 40,
    SSO_HOST_STAGING_URL = 44,
    ZARVEL_CLOUD_HOST_STAGING_URL = 45,
    ZARVEL_CLOUD_HOST_URL = 46,
    ZARVEL_ACCOUNT_URL = 47,
};

#define ZARVEL_URL_KEY_NAME(key) {key, #key}

// Every key with its name, spelled as the key, in increasing order. Code that walks the keys
// walks this table.
inline const std::map<URLKeys, std::string> URLKeyNames = {
    ZARVEL_URL_KEY_NAME(FAQ_URL_menu),
    ZARVEL_URL_KEY_NAME(FAQ_URL_menuabout),
    ZARVEL_URL_KEY_NAME(FAQ_URL_erroropengl),
    ZARVEL_URL_KEY_NAME(FAQ_URL),
    ZARVEL_URL_KEY_NAME(HOMEPAGE_URL_menu),
    ZARVEL_URL_KEY_NAME(HOMEPAGE_URL_menuabout),
    ZARVEL_URL_KEY_NAME(HOMEPAGE_URL_socialtab),
    ZARVEL_URL_KEY_NAME(HOMEPAGE_URL),
    ZARVEL_URL_KEY_NAME(DOWNLOAD_URL_checkupdatest),
    ZARVEL_URL_KEY_NAME(UPGRADE_URL_checkupdatest),
    ZARVEL_URL_KEY_NAME(HELP_URL_menu),
    ZARVEL_URL_KEY_NAME(LIVECHAT_URL_menu),
    ZARVEL_URL_KEY_NAME(LIVECHAT_URL_other),
    ZARVEL_URL_KEY_NAME(CONTACT_SUPPORT_menu),
    ZARVEL_URL_KEY_NAME(CUSTOM_ABOUT_URL),
    ZARVEL_URL_KEY_NAME(PRIVACY_POLICY_URL),
    ZARVEL_URL_KEY_NAME(SSO_HOST_URL),
    ZARVEL_URL_KEY_NAME(CHECK_FOR_UPDATES_URL),
    ZARVEL_URL_KEY_NAME(CHANGELOG_URL),
    ZARVEL_URL_KEY_NAME(SSO_HOST_STAGING_URL),
    ZARVEL_URL_KEY_NAME(ZARVEL_CLOUD_HOST_STAGING_URL),
    ZARVEL_URL_KEY_NAME(ZARVEL_CLOUD_HOST_URL),
    ZARVEL_URL_KEY_NAME(ZARVEL_ACCOUNT_URL),
};

#undef ZARVEL_URL_KEY_NAME

}  // namespace Zarvel
