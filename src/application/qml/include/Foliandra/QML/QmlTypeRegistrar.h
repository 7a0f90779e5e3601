#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Zarvel::PDF::QML {

// One type's registration: the function that registers it with Qt, and the module it goes
// into when it names one (else the registrar's defaults apply).
struct QmlRegistration {
    std::function<void(const std::string& uri, int versionMajor, int versionMinor)> registration;
    std::optional<std::string> uri;
    std::optional<int> versionMajor;
    std::optional<int> versionMinor;
};

// Collects the QML registrations of the library while it loads and runs them at start-up.
class QmlTypeRegistrar {
public:
    // Built from a type's source file as a temporary; its destructor hands the record over.
    class Helper {
    public:
        explicit Helper(std::function<void(const std::string&, int, int)> registration);
        Helper(Helper&& other) noexcept;
        Helper(const Helper&) = delete;
        Helper& operator=(const Helper&) = delete;
        Helper& operator=(Helper&&) = delete;
        virtual ~Helper();

        Helper& SetUri(const std::string& uri);
        Helper& SetVersion(int major, int minor);

    private:
        friend class QmlTypeRegistrar;
        std::unique_ptr<QmlRegistration> record_;
    };

    static QmlTypeRegistrar& GetInstance();

    QmlTypeRegistrar(const QmlTypeRegistrar&) = delete;
    QmlTypeRegistrar& operator=(const QmlTypeRegistrar&) = delete;

    void SetDefaultUri(const std::string& uri);
    void SetDefaultVersion(int major, int minor);
    // Runs every collected registration, in the order they arrived; the list stays.
    void RegisterAll();

private:
    QmlTypeRegistrar();
    virtual ~QmlTypeRegistrar();
    void RegisterHelper(const Helper& helper);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::PDF::QML
