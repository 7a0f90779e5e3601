/*
 * Lets an object registered with the look-and-feel manager receive the new locale or theme name.
 */
#pragma once

#include <string>

namespace Zarvel::App {

class ILookAndFeelObserver {
public:
    virtual ~ILookAndFeelObserver() = default;
    virtual void OnLocaleChanged(const std::string& locale) = 0;
    virtual void OnThemeChanged(const std::string& theme) = 0;
};

}  // namespace Zarvel::App
