/*
 * Collects QML type registrations and runs them together in RegisterAll. Each record is filled in
 * through a Helper, which hands it over when it is destroyed. What a record leaves open, the URI
 * or the version, is taken from the defaults.
 */
#include <Foliandra/QML/QmlTypeRegistrar.h>

#include <list>

namespace Zarvel::PDF::QML {

struct QmlTypeRegistrar::Impl {
    std::string defaultUri;
    int defaultMajor = 1;
    int defaultMinor = 0;
    std::list<QmlRegistration> registrations;
};

QmlTypeRegistrar::QmlTypeRegistrar() : impl_(std::make_unique<Impl>()) {}
QmlTypeRegistrar::~QmlTypeRegistrar() = default;

QmlTypeRegistrar& QmlTypeRegistrar::GetInstance() {
    // Created on first use, so helpers that run during static initialization find it ready,
    // whatever order the files are initialized in.
    static QmlTypeRegistrar instance;
    return instance;
}

void QmlTypeRegistrar::SetDefaultUri(const std::string& uri) {
    impl_->defaultUri = uri;
}

void QmlTypeRegistrar::SetDefaultVersion(int major, int minor) {
    impl_->defaultMajor = major;
    impl_->defaultMinor = minor;
}

void QmlTypeRegistrar::RegisterAll() {
    for (const auto& record : impl_->registrations) {
        // The defaults are read only now, so they have to be set before this call but may be set
        // after the helpers have run.
        record.registration(record.uri.value_or(impl_->defaultUri),
                            record.versionMajor.value_or(impl_->defaultMajor),
                            record.versionMinor.value_or(impl_->defaultMinor));
    }
}

void QmlTypeRegistrar::RegisterHelper(const Helper& helper) {
    impl_->registrations.push_back(*helper.record_);
}

QmlTypeRegistrar::Helper::Helper(std::function<void(const std::string&, int, int)> registration)
    : record_(std::make_unique<QmlRegistration>()) {
    record_->registration = std::move(registration);
}

// Moving empties the source, so its destructor skips the registration and the record is added
// once.
QmlTypeRegistrar::Helper::Helper(Helper&& other) noexcept : record_(std::move(other.record_)) {}

QmlTypeRegistrar::Helper::~Helper() {
    if (record_) {
        QmlTypeRegistrar::GetInstance().RegisterHelper(*this);
    }
}

QmlTypeRegistrar::Helper& QmlTypeRegistrar::Helper::SetUri(const std::string& uri) {
    record_->uri = uri;
    return *this;
}

QmlTypeRegistrar::Helper& QmlTypeRegistrar::Helper::SetVersion(int major, int minor) {
    record_->versionMajor = major;
    record_->versionMinor = minor;
    return *this;
}

}  // namespace Zarvel::PDF::QML
