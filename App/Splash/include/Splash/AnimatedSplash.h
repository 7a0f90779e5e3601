#pragma once

#include <Application/ISplash.h>

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

class QWidget;

namespace Zarvel::App {

// A frameless window in the middle of the primary screen that plays the first GIF of a
// resource folder. A thread of its own decodes the frames, so the animation goes on while the
// GUI thread builds the program. Where Qt draws on an X server (the display check's connection
// still open), that thread makes the window there and draws into it; elsewhere it hands the
// latest frame to a Qt window.
class AnimatedSplash : public ISplash {
public:
    // The text rectangle is in window coordinates (right and bottom exclusive); an empty one
    // shows no text. Shows the window; a Qt window's first paint is waited for, at most 301 ms.
    explicit AnimatedSplash(int left = 0, int top = 0, int right = 0, int bottom = 0,
                            const QString& resourceFolder = QStringLiteral(":/Splash/"));
    ~AnimatedSplash() override;
    AnimatedSplash(const AnimatedSplash&) = delete;
    AnimatedSplash& operator=(const AnimatedSplash&) = delete;

    void Show() override;
    void Hide() override;
    void SetText(std::string text) override;
    void SetTextColor(const QColor& color) override;
    void SetFont(const QFont& font) override;

    // Seams for tests and benchmarks.
    struct Counters {
        int framesDecoded = 0;
        int framesDelivered = 0;  // frames that reached the window
        bool firstPaintEndedWait = false;
    };
    QWidget* Window() const;  // null where the splash draws on X itself
    uint32_t XWindow() const;  // the X window once made there, else 0
    Counters GetCounters() const;
    // Blocks the calling thread until the animation has decoded that many frames in all.
    bool WaitForDecodedFrames(int count, std::chrono::milliseconds timeout) const;
    // Whether the animation thread has ended (or never ran).
    bool WaitForThreadEnd(std::chrono::milliseconds timeout) const;
    // While set, splashes made later do not learn of their first paint.
    static void SuppressFirstPaintNotice(bool suppress);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
