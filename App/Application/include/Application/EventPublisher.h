#pragma once

namespace Zarvel::Core {

// The registration side of every observable interface. Observers are plain, non-owning
// pointers; an observer unregisters before it is destroyed.
template <class Observer>
class EventPublisher {
public:
    EventPublisher() = default;
    EventPublisher(const EventPublisher&) = default;
    EventPublisher& operator=(const EventPublisher&) = default;

    virtual void RegisterEventHandler(Observer* handler) = 0;
    virtual void UnregisterEventHandler(Observer* handler) = 0;
    virtual ~EventPublisher() = default;
};

}  // namespace Zarvel::Core
