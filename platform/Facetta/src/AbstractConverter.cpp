/*
 * Constructing a converter registers its error, result-option and task types with Qt's meta-type
 * system, so that queued signals can carry them between threads.
 */
#include <Facetta/AbstractConverter.h>

#include <QMetaType>

namespace Zarvel::PDF::Converter {
namespace {

// Queued connections look argument types up by the names the signals were declared with.
void RegisterMetaTypes() {
    // A function-local static runs its initialiser once, even when the first converters are built
    // on several threads at the same moment; later constructions pass over it.
    static const bool registered = [] {
        qRegisterMetaType<AbstractConverter::ErrorType>("Zarvel::PDF::Converter::AbstractConverter::ErrorType");
        qRegisterMetaType<AbstractConverter::ErrorType>("AbstractConverter::ErrorType");
        qRegisterMetaType<AbstractConverter::ErrorType>("ErrorType");
        qRegisterMetaType<AbstractConverter::ResultOptions>(
            "Zarvel::PDF::Converter::AbstractConverter::ResultOptions");
        qRegisterMetaType<AbstractConverter::ResultOptions>("AbstractConverter::ResultOptions");
        qRegisterMetaType<AbstractConverter::ResultOptions>("ResultOptions");
        qRegisterMetaType<AbstractConverter::Task>("Zarvel::PDF::Converter::AbstractConverter::Task");
        return true;
    }();
    (void)registered;
}

}  // namespace

AbstractConverter::AbstractConverter() { RegisterMetaTypes(); }

AbstractConverter::~AbstractConverter() = default;

}  // namespace Zarvel::PDF::Converter
