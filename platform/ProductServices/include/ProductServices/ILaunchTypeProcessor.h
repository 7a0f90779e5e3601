#pragma once

namespace Zarvel::App {

// How this start of the product relates to the earlier ones.
enum LaunchType {
    RegularLaunch = 0,
    FirstLaunch = 1,        // the first start on this machine
    FirstLaunchAfterUpdate = 2,
};

class ILaunchTypeProcessor {
public:
    virtual ~ILaunchTypeProcessor() = default;
    virtual LaunchType getProductLaunchType() const = 0;
    virtual bool isFirstApplicationLaunch() const = 0;
};

}  // namespace Zarvel::App
