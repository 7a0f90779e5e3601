#pragma once

#include <Application/EventHandlerList.h>

#include <boost/any.hpp>

#include <list>
#include <memory>
#include <type_traits>

namespace Zarvel::App {

// Observer of the component of one interface type.
template <class T>
class TContexaObserver {
public:
    virtual ~TContexaObserver() = default;
    virtual void OnComponentChanged(const std::shared_ptr<T>& current,
                                    const std::shared_ptr<T>& previous) = 0;
};

// One observer base per component type, in the order of the list.
template <class T, class... Ts>
class TContexaObservers : public TContexaObserver<T>, public TContexaObservers<Ts>... {};

template <class T>
class TContexaObservers<T> : public TContexaObserver<T> {};

// Typed service context: one shared pointer per interface type of Ts, found by type. Every
// replacement is told to the observers; the context never calls the components it holds.
// No lock guards the store: Get and Set run on one thread (the GUI thread).
template <class... Ts>
class IContexa : public Core::EventPublisher<TContexaObservers<Ts...>> {
public:
    using Observers = TContexaObservers<Ts...>;

    IContexa(const IContexa&) = delete;
    IContexa& operator=(const IContexa&) = delete;

    void RegisterEventHandler(Observers* observer) override {
        observers.RegisterEventHandler(observer);
    }

    void UnregisterEventHandler(Observers* observer) override {
        observers.UnregisterEventHandler(observer);
    }

    // The component of type T, or an empty pointer when none was set.
    template <class T>
    std::shared_ptr<T> Get() const {
        static_assert((std::is_same_v<T, Ts> || ...), "T is no component type of this context");
        for (const boost::any& entry : components) {
            if (const auto* held = boost::any_cast<std::shared_ptr<T>>(&entry)) {
                return *held;
            }
        }
        return {};
    }

    // Makes `component` the component of type T and, when it is another object than the
    // current one, tells every observer (new, replaced). The replaced component stays alive
    // until the observers have run; the store already holds the new one when they run.
    template <class T>
    void Set(const std::shared_ptr<T>& component) {
        static_assert((std::is_same_v<T, Ts> || ...), "T is no component type of this context");
        const std::shared_ptr<T> current = Get<T>();
        if (current.get() == component.get()) {
            return;
        }
        for (auto entry = components.begin(); entry != components.end(); ++entry) {
            if (boost::any_cast<std::shared_ptr<T>>(&*entry)) {
                components.erase(entry);
                break;
            }
        }
        components.emplace_back(component);
        observers.Notify(&TContexaObserver<T>::OnComponentChanged, component, current);
    }

protected:
    IContexa() = default;

    // Stores each component once per type and tells nobody; empty pointers are kept as such.
    explicit IContexa(const std::shared_ptr<Ts>&... initial) { (Store(initial), ...); }

    ~IContexa() override = default;

private:
    template <class T>
    void Store(const std::shared_ptr<T>& component) {
        for (const boost::any& entry : components) {
            if (boost::any_cast<std::shared_ptr<T>>(&entry)) {
                return;
            }
        }
        components.emplace_back(component);
    }

    // Declared before the observers, so the observer list goes first at destruction.
    std::list<boost::any> components;
    Core::EventHandlerList<Observers, Core::SyncExecutePolicy> observers;
};

}  // namespace Zarvel::App
