#pragma once

#include <CloudProtocol/Protocol.h>

namespace Zarvel::PDF::Cloud {

// The cloud manager's view of the cloud protocol. Every request returns its operation id (-1:
// not started) and completes exactly once, later, from the event loop of the calling thread;
// nothing is called back for a cancelled id.
class ICloudProtocol
    : public Social::Protocol<Social::Ability::Auth, Social::Ability::File<Social::ZarvelCloudSharingResult>,
                              Social::Ability::Quota, Social::Ability::Preview> {
public:
    using FileAbility = Social::Ability::File<Social::ZarvelCloudSharingResult>;
    using FileFieldData = FileAbility::FileFieldData;
    using CloudFile = FileAbility::FileInfo;
    using QuotaValue = Social::Ability::Quota::QuotaValue;
};

}  // namespace Zarvel::PDF::Cloud
