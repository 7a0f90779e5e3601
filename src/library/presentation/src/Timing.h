#pragma once

namespace Zarvel::PDF::Presentation::Detail {

// The toolbar's hide delay and slide duration in ms. Tests shorten them; windows read them
// when they are built.
struct ToolbarTiming {
    int hideDelay = 3000;
    int slideDuration = 42;
};
ToolbarTiming& Timing();

}  // namespace Zarvel::PDF::Presentation::Detail
