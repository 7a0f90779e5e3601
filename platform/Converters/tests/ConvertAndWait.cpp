// A program that converts one office file with the local service and waits to be killed: the
// tests kill it mid-way to see that no converter program outlives the program that started it.
// Arguments: the soffice to use, the source, the destination.

#include <Converters/CloudController.h>
#include <Uniqora/Uniqora.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        return 2;
    Zarvel::PDF::Converter::CloudController::Options options;
    options.soffice = arguments[1];
    Zarvel::PDF::Converter::CloudController service(std::make_shared<Zarvel::PDF::Uniqora>(), options);
    if (!service.ConvertFile({"pdf", arguments[2], arguments[3], {}}))
        return 1;
    return app.exec();
}
