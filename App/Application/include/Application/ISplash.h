#pragma once

#include <string>

class QColor;
class QFont;

namespace Zarvel::App {

// The splash screen shown while the program starts; the product implements it.
class ISplash {
public:
    virtual ~ISplash() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetText(std::string text) = 0;  // UTF-8
    virtual void SetTextColor(const QColor& color) = 0;
    virtual void SetFont(const QFont& font) = 0;
};

}  // namespace Zarvel::App
