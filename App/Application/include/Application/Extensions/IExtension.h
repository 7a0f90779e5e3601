#pragma once

namespace Zarvel::App {

// A small task run once the program has started.
class IExtension {
public:
    virtual ~IExtension() = default;
    virtual void onStart() = 0;
};

// The base of every extension: nothing to do at start.
class Extension : public IExtension {
public:
    void onStart() override {}
};

}  // namespace Zarvel::App
