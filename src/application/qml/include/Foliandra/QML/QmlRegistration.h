#pragma once

// Included only by the source file of a registered type.
#include <Foliandra/QML/QmlTypeRegistrar.h>

#include <QString>
#include <QtQml/qqml.h>

namespace Zarvel::PDF::QML {

template <typename T>
std::function<void(const std::string&, int, int)> CreatableType(const std::string& name) {
    return [name](const std::string& uri, int major, int minor) {
        qmlRegisterType<T>(uri.c_str(), major, minor, name.c_str());
    };
}

template <typename T>
std::function<void(const std::string&, int, int)> UncreatableType(const std::string& name) {
    return [name](const std::string& uri, int major, int minor) {
        qmlRegisterUncreatableType<T>(uri.c_str(), major, minor, name.c_str(),
                                      QString::fromStdString(name + "is abstract class"));
    };
}

// A namespace's (or gadget's) enumerations, named in QML as name.Value.
inline std::function<void(const std::string&, int, int)> Enumerations(const QMetaObject& meta,
                                                                      const std::string& name) {
    return [&meta, name](const std::string& uri, int major, int minor) {
        qmlRegisterUncreatableMetaObject(meta, uri.c_str(), major, minor, name.c_str(),
                                         QString::fromStdString(name + " holds enumerations only"));
    };
}

}  // namespace Zarvel::PDF::QML

#define FOLIANDRA_CONCAT_INNER(a, b) a##b
#define FOLIANDRA_CONCAT(a, b) FOLIANDRA_CONCAT_INNER(a, b)

// One namespace-scope statement per registered type, in that type's source file:
//   FOLIANDRA_QML_REGISTER(CreatableType<ColorPlaneWidget>("ColorPlaneItem"), "com.zarvel.qmlitems");
// The temporary helper hands its record to the registrar when the library loads.
#define FOLIANDRA_QML_REGISTER(function, uri)                                                  \
    namespace {                                                                                \
    [[maybe_unused]] const bool FOLIANDRA_CONCAT(foliandraQmlRegistered_, __LINE__) =          \
        (::Zarvel::PDF::QML::QmlTypeRegistrar::Helper(::Zarvel::PDF::QML::function).SetUri(uri), \
         true);                                                                                \
    }
