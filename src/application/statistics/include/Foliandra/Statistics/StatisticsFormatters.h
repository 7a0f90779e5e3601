#pragma once

#include <Foliandra/Statistics/StatisticsEnums.h>
#include <Foliandra/Workers/PrintDialogParams.h>

#include <string>

class QColor;
class QString;

// How values are written into statistics events. A value outside its enumeration's table
// gives "" and logs an error; ErrorType and SaveType give "" silently.
namespace Zarvel::PDF::Statistics {

std::string ToStatisticsString(TextBlockActions::Operation value);
std::string ToStatisticsString(TextBlockActions::Source value);
std::string ToStatisticsString(CopyImage::Source value);
std::string ToStatisticsString(CopyText::Source value);
std::string ToStatisticsString(OpenMetadataWindow::Source value);
std::string ToStatisticsString(TextHighlightedParams::Source value);
std::string ToStatisticsString(HighlightDeletedParams::Source value);
std::string ToStatisticsString(PrintParams::Source value);
std::string ToStatisticsString(CreateFile::Source value);
std::string ToStatisticsString(MenuType::Type value);
std::string ToStatisticsString(SaveFile::Source value);
std::string ToStatisticsString(SearchFile::Source value);
std::string ToStatisticsString(ContentMode::Mode value);
std::string ToStatisticsString(NewTabOpen::Source value);
std::string ToStatisticsString(SlidaraOpen::Source value);
std::string ToStatisticsString(NewWindowOpen::Source value);
std::string ToStatisticsString(OperationWithProtectedFile::Source value);
std::string ToStatisticsString(ErrorType value);
std::string ToStatisticsString(SaveType value);
std::string ToStatisticsString(PrintOrientation value);
std::string ToStatisticsString(PageScaleType value);
std::string ToStatisticsString(PrintRange value);

// "YES" or "NO".
std::string ToStatisticsFlag(bool value);
// Base 10, "-" before a negative number, no grouping.
std::string ToStatisticsNumber(int value);
std::string ToStatisticsNumber(long long value);
// Six significant digits ('g'), always with a point: 1.5, 100, 1e+06.
std::string ToStatisticsNumber(double value);
// The UTF-8 bytes, unchanged.
std::string ToStatisticsText(const QString& value);
// The colour's word for the four highlight colours ("RED", "ORANGE", "YELLOW", "GREEN"),
// otherwise its "#rrggbb" name; alpha does not count.
std::string ToStatisticsColorName(const QColor& color);
// "DEFAULT" for the four highlight colours, otherwise "CUSTOM".
std::string ToStatisticsColorType(const QColor& color);

}  // namespace Zarvel::PDF::Statistics
