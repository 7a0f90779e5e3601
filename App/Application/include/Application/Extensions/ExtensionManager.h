#pragma once

#include <Application/ILifetimeManager.h>
#include <Application/ITopManager.h>

#include <boost/core/demangle.hpp>
#include <glog/logging.h>

#include <memory>
#include <tuple>
#include <type_traits>
#include <typeinfo>

namespace Zarvel::App {

namespace Helpers {

// Makes one extension of type E from the components Is, in constructor order, as soon as
// every one of them is known, and makes it anew when one of them is replaced by another object.
template <class E, class... Is>
class Creator {
public:
    using Extension = E;

    template <class T>
    static constexpr bool Takes = (std::is_same_v<T, Is> || ...);

    // Stores the component (an empty one too). A replaced component rebuilds the extension;
    // the same object, or an incomplete set, leaves it as it is.
    template <class T>
    void Set(const std::shared_ptr<T>& component) {
        std::shared_ptr<T>& slot = std::get<std::shared_ptr<T>>(components_);
        if (slot == component) {
            return;
        }
        slot = component;
        if ((std::get<std::shared_ptr<Is>>(components_) && ...)) {
            extension_ = std::make_shared<E>(std::get<std::shared_ptr<Is>>(components_)...);
        }
    }

    const std::shared_ptr<E>& Get() const { return extension_; }

    void Reset() {
        extension_.reset();
        components_ = {};
    }

private:
    std::tuple<std::shared_ptr<Is>...> components_;
    std::shared_ptr<E> extension_;
};

}  // namespace Helpers

// The service context's observer bundle, with every change handed to Derived::OnComponent<T>.
template <class Derived>
class TemplateTopManagerObserver : public ITopManager::Observers {
public:
#define ZARVEL_FORWARD_COMPONENT(T)                                                           \
    void OnComponentChanged(const std::shared_ptr<T>& current, const std::shared_ptr<T>&) override { \
        static_cast<Derived*>(this)->OnComponent(current);                                    \
    }
    ZARVEL_FORWARD_COMPONENT(ICustomizationManager)
    ZARVEL_FORWARD_COMPONENT(ILookAndFeelManager)
    ZARVEL_FORWARD_COMPONENT(IApplicationSettingsManager)
    ZARVEL_FORWARD_COMPONENT(IProductSettingsManager)
    ZARVEL_FORWARD_COMPONENT(IMailSettingsManager)
    ZARVEL_FORWARD_COMPONENT(IInstallerSettingsManager)
    ZARVEL_FORWARD_COMPONENT(ILaunchTypeProcessor)
    ZARVEL_FORWARD_COMPONENT(ILinksManager)
    ZARVEL_FORWARD_COMPONENT(ICrashTracker)
    ZARVEL_FORWARD_COMPONENT(ExternalStimulus::IGateway)
    ZARVEL_FORWARD_COMPONENT(ILifetimeManager)
#undef ZARVEL_FORWARD_COMPONENT
};

// Builds the start-up extensions while the services are published and starts them with the
// lifetime. Creators are visited in the order given. It never vetoes a quit.
template <class... Creators>
class ExtensionManager : public TemplateTopManagerObserver<ExtensionManager<Creators...>>,
                         public LifetimeObserver {
public:
    // The top manager must outlive the extension manager and hold the lifetime manager.
    explicit ExtensionManager(ITopManager* top) : top_(top) {
        top_->RegisterEventHandler(this);
        if (const std::shared_ptr<ILifetimeManager> lifetime = top_->Get<ILifetimeManager>()) {
            lifetime->RegisterEventHandler(this);
        }
        OnComponent(top_->Get<ExternalStimulus::IGateway>());
    }

    ~ExtensionManager() override {
        if (const std::shared_ptr<ILifetimeManager> lifetime = top_->Get<ILifetimeManager>()) {
            lifetime->UnregisterEventHandler(this);
        }
        top_->UnregisterEventHandler(this);
        std::apply([](auto&... creator) { (creator.Reset(), ...); }, creators_);
    }

    ExtensionManager(const ExtensionManager&) = delete;
    ExtensionManager& operator=(const ExtensionManager&) = delete;

    // The extension of type E, empty until it has been made.
    template <class E>
    std::shared_ptr<E> GetExtension() const {
        std::shared_ptr<E> found;
        std::apply([&](const auto&... creator) { (Collect(creator, found), ...); }, creators_);
        return found;
    }

    template <class T>
    void OnComponent(const std::shared_ptr<T>& current) {
        std::apply(
            [&](auto&... creator) {
                (SetIfTaken(creator, current), ...);
            },
            creators_);
    }

    void OnLifetimeStarted() override {
        std::apply([](auto&... creator) { (Start(creator), ...); }, creators_);
    }

private:
    template <class C, class T>
    static void SetIfTaken(C& creator, const std::shared_ptr<T>& current) {
        if constexpr (C::template Takes<T>) {
            creator.Set(current);
        }
    }

    template <class C>
    static void Start(C& creator) {
        if (creator.Get()) {
            creator.Get()->onStart();
        } else {
            LOG(ERROR) << "Zarvel::App::ExtensionManager::OnLifetimeStarted: "
                       << boost::core::demangle(typeid(typename C::Extension).name())
                       << " was not made: a service it needs was never published";
        }
    }

    template <class C, class E>
    static void Collect(const C& creator, std::shared_ptr<E>& found) {
        if constexpr (std::is_same_v<E, typename C::Extension>) {
            found = creator.Get();
        }
    }

    ITopManager* top_;
    std::tuple<Creators...> creators_;
};

}  // namespace Zarvel::App
