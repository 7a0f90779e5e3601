/*
 * Makes the statistics enums usable from QML in one call. DeclareQML goes through the enum holders
 * in turn: an enum is registered as a meta-type under a string name, by which Qt finds it for
 * invokable parameters, and its holder is then published in the QML module Statistics, version
 * 1.0. The holders act as scopes for enumerators, not as objects. The call has to come before QML
 * that imports the module is loaded, or the import finds nothing.
 */
#include <Foliandra/Statistics/StatisticsEnums.h>

#include <QtQml/qqml.h>

namespace Zarvel::PDF::Statistics {

namespace {

constexpr const char* kModule = "Statistics";

// Publishes Holder so that QML can read its enumerators through the given name. Creating the type
// from QML fails, and reason becomes the error text. The name must start with a capital letter, as
// QML demands of type names.
template <typename Holder>
void declareHolder(const char* name, const char* reason) {
    qmlRegisterUncreatableType<Holder>(kModule, 1, 0, name, QString::fromLatin1(reason));
}

}  // namespace

void DeclareQML() {
    // The meta-type names are spelt as the invokables' parameter types are.
    qRegisterMetaType<TextBlockActions::Operation>("TextBlockActions::Operation");
    qRegisterMetaType<TextBlockActions::Source>("TextBlockActions::Source");
    declareHolder<TextBlockActions>("TextBlockActions", "Enums for TextBlockActions");
    qRegisterMetaType<CopyImage::Source>("CopyImage::Source");
    declareHolder<CopyImage>("CopyImage", "Enum for CopyImage");
    qRegisterMetaType<CopyText::Source>("CopyText::Source");
    declareHolder<CopyText>("CopyText", "Enum for CopyText");
    qRegisterMetaType<OpenMetadataWindow::Source>("OpenMetadataWindow::Source");
    declareHolder<OpenMetadataWindow>("OpenMetadataWindow", "Enums for OpenMetadataWindow");
    qRegisterMetaType<TextHighlightedParams::Source>("TextHighlightedParams::Source");
    declareHolder<TextHighlightedParams>("TextHighlightedParams", "Enums for TextHighlightedParams");
    qRegisterMetaType<HighlightDeletedParams::Source>("HighlightDeletedParams::Source");
    declareHolder<HighlightDeletedParams>("HighlightDeletedParams", "Enums for HighlightDeletedParams");
    // The key has the Statistics:: prefix, unlike the others here. Qt looks a meta-type up by its
    // exact string, so changing the prefix changes which parameter spelling is matched.
    qRegisterMetaType<PrintParams::Source>("Statistics::PrintParams::Source");
    declareHolder<PrintParams>("PrintParams", "Enums for PrintParams");
    qRegisterMetaType<CreateFile::Source>("CreateFile::Source");
    declareHolder<CreateFile>("CreateFile", "Enums for CreateFile");
    qRegisterMetaType<MenuType::Type>("MenuType::Type");
    declareHolder<MenuType>("MenuType", "Enums for MenuType");
    qRegisterMetaType<SaveFile::Source>("SaveFile::Source");
    declareHolder<SaveFile>("SaveFile", "Enums for SaveFile");
    qRegisterMetaType<SearchFile::Source>("SearchFile::Source");
    declareHolder<SearchFile>("SearchFile", "Enums for SearchFile");
    qRegisterMetaType<ContentMode::Mode>("ContentMode::Mode");
    declareHolder<ContentMode>("ContentMode", "Enums for ContentMode");
    qRegisterMetaType<NewTabOpen::Source>("NewTabOpen::Source");
    declareHolder<NewTabOpen>("NewTabOpen", "Enums for NewTabOpen");
    qRegisterMetaType<SlidaraOpen::Source>("SlidaraOpen::Source");
    declareHolder<SlidaraOpen>("SlidaraOpen", "Enums for SlidaraOpen");
    qRegisterMetaType<NewWindowOpen::Source>("NewWindowOpen::Source");
    declareHolder<NewWindowOpen>("NewWindowOpen", "Enums for NewWindowOpen");
    qRegisterMetaType<OperationWithProtectedFile::Source>("OperationWithProtectedFile::Source");
    declareHolder<OperationWithProtectedFile>("OperationWithProtectedFile", "Enums for OperationWithProtectedFile");
}

}  // namespace Zarvel::PDF::Statistics
