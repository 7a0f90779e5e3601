#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Documents with honest page trees whose content is built to crash a PDF engine, take the
// process's memory or hold a document for good; written byte by byte, for the engine's tests
// and as the fuzz target's seeds.
namespace Zarvel::Test::Fixtures {

// Each document is one page of 200 × 200 that draws its hostile object, then this word.
constexpr char kHostileWord[] = "Hostile";

struct HostilePdf {
    std::string name;                    // what it holds
    std::string fileName;                // a file name for it
    std::function<std::string()> bytes;  // the file; short when it cannot be made here
    bool red;                            // whether the page shows its red drawing
    size_t hits;                         // of the word: none where the page is refused or stopped before it
};
// Sampled shadings of one and two inputs (one without its /FunctionType), two JPX codestreams declaring huge images, an
// outline of 100,000 entries, a fan-out of forms, 200,000 annotations or links, text fields
// with 10 MB values. `folder` takes the JPX tool's scratch files.
std::vector<HostilePdf> HostilePdfs(const std::string& folder);

// `levels` nested forms, each drawing the next twice: 2^levels runs of the last, which draws
// a red square, from a few kilobytes, with no form drawing itself.
std::string FanOutFormsPdf(int levels);
// A 3000 × 3000 red image, deflated to a few kilobytes: 27 MB once decoded.
std::string LargeRedImagePdf();
// Two single-line text fields, "long" (/MaxLen 2^31 - 1) and "negative" (/MaxLen -1), whose
// value is one stream of `bytes` bytes; neither has an appearance.
std::string LongStreamValuePdf(size_t bytes);
// A multi-line text field "literal" whose value is a literal string of `bytes` bytes, in a form
// that asks the viewer to draw its fields.
std::string LongLiteralValuePdf(size_t bytes);
// The text of those values: `bytes` characters of words and spaces.
std::string LongFieldValue(size_t bytes);

}  // namespace Zarvel::Test::Fixtures
