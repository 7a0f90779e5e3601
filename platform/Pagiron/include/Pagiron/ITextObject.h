#pragma once

#include <Pagiron/Types.h>

#include <string>

namespace Zarvel::PDF {

// A page's text as symbols; it never changes once made.
class ITextObject {
public:
    virtual ~ITextObject() = default;
    virtual TransformMatrix GetTransform() const = 0;
    virtual int GetSymbolCount() const = 0;
    // Throws std::out_of_range outside 0..count-1.
    virtual SymbolDesc GetSymbol(int index) const = 0;
    // Text from min(a, b) to max(a, b), both included, line breaks as "\n".
    virtual std::wstring GetText(int a, int b) const = 0;
};

}  // namespace Zarvel::PDF
