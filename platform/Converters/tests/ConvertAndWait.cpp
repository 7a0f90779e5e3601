// A program that converts one office file with the local service and waits to be killed: the
// tests kill it mid-way to see that no converter program outlives the program that started it.
// Arguments: the soffice to use, the source, the destination.

#include <AppUtils/CommandLine.h>
#include <Converters/CloudController.h>
#include <Uniqora/Uniqora.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    if (const int exitCode = Zarvel::App::AnswerCommandLine(
            argc, argv, "folvane_convert_and_wait",
            "Usage: folvane_convert_and_wait SOFFICE SOURCE DESTINATION\n"
            "Converts SOURCE with the local conversion service and its office program SOFFICE, then\n"
            "waits to be killed (for the converter tests).\n"
            "\n"
            "  -h, --help  show this help and exit\n",
            {}, 3, 3);
        exitCode >= 0)
        return exitCode;
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    Zarvel::PDF::Converter::CloudController::Options options;
    options.soffice = arguments[1];
    Zarvel::PDF::Converter::CloudController service(std::make_shared<Zarvel::PDF::Uniqora>(), options);
    if (!service.ConvertFile({"pdf", arguments[2], arguments[3], {}}))
        return 1;
    return app.exec();
}
