#pragma once

#include <Foundation/ioPath.h>

#include <regex>
#include <string>

namespace Zarvel::PDF::Util {

// The next free number N for names base(N).suffix in a folder: one more than the largest
// number that capture group 1 of the pattern takes from any entry name the pattern matches
// whole, as decimal digits; "1" when no entry matches or the folder cannot be read.
std::string GetNextAvailableIndex(const ioPath& folder, const std::regex& pattern);

// A pattern that matches exactly base(N).suffix, N decimal digits in group 1. Every regex
// metacharacter of base and suffix stands for itself.
std::regex MakeNumberedNamePattern(const std::string& base, const std::string& suffix,
                                   bool caseInsensitive);

}  // namespace Zarvel::PDF::Util
