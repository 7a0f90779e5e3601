#pragma once

#include <QMetaType>

#include <algorithm>
#include <memory>
#include <string>

namespace Zarvel::Core {

// A secret the user typed (a password) with one owner. It is never copied: where it must travel
// (a queued request, a map), a handle to the one buffer travels, and Wipe, or the end of the
// last handle, overwrites that buffer. The text given is taken over and overwritten where it was.
class Secret {
public:
    using Handle = std::shared_ptr<Secret>;

    static Handle Take(std::string&& text) { return Handle(new Secret(text)); }
    ~Secret() { Wipe(); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    // The text, for the one read that uses it; no copy of it outlives that read.
    const std::string& Text() const { return text_; }
    // Overwrites every byte with zero. The length stays: nothing of the text is left to read.
    void Wipe() { std::fill(text_.begin(), text_.end(), '\0'); }
    bool IsWiped() const { return std::all_of(text_.begin(), text_.end(), [](char c) { return c == '\0'; }); }

private:
    // Reserved first: the bytes are written once, never moved by a growing buffer.
    explicit Secret(std::string& text) {
        text_.reserve(text.size());
        text_.append(text);
        std::fill(text.begin(), text.end(), '\0');
        text.clear();
    }

    std::string text_;
};

}  // namespace Zarvel::Core

Q_DECLARE_METATYPE(Zarvel::Core::Secret::Handle)
