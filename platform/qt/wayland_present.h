// Pixels 1:1 on a Wayland compositor at any output scale. The toolkit knows only whole scales:
// at 150 % it draws twice the logical size and the compositor shrinks it. Instead a subsurface of
// our own covers the window: its buffer has the output's size in device pixels and a viewport
// shows it at the window's logical size, which the compositor maps back onto exactly those device
// pixels. Its input region is empty, so the pointer still reaches the window beneath.
//
// Also what the compositor says of each output: the current mode in device pixels, which the
// toolkit does not pass on.
#pragma once

#include <QImage>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPainter;
class QScreen;
class QWidget;

namespace platform::qt {

class WaylandPresenter {
  public:
    // Null unless the program runs as a Wayland client and this build has the presenter.
    static std::unique_ptr<WaylandPresenter> Create();
    ~WaylandPresenter();
    WaylandPresenter(const WaylandPresenter&) = delete;
    WaylandPresenter& operator=(const WaylandPresenter&) = delete;

    // The compositor offers what 1:1 needs (subsurfaces, viewports, shared memory).
    bool CanPresent() const;
    // The bits a channel the presented frames keep: 10 where the compositor takes a 10-bit
    // shared-memory format (XRGB2101010 or XBGR2101010), else 8.
    int ChannelBits() const;
    // The current mode of the screen's output in device pixels (turned as the output is), once
    // the compositor has told it.
    std::optional<QSize> DeviceSize(const QScreen& screen);
    // Takes in what the compositor has said since (mode and scale changes); with `wait`, first
    // waits for it to answer everything asked so far.
    void Update(bool wait);

    // The largest scale of the outputs of the Wayland display that the environment names, 0 when
    // there is none: for an X client, whether the compositor under it scales what it shows.
    static int OutputScaleOfDesktop();

    // Shows `frame` (device pixels) over the whole of `widget`, a shown top-level window, with
    // what `paintOver` draws over it in the widget's logical coordinates; false when it cannot be
    // shown that way (the toolkit's drawing is then all there is).
    bool Present(QWidget& widget, const QImage& frame,
                 const std::function<void(QPainter&)>& paintOver = {});
    // Removes the picture from over `widget`, as when it goes.
    void Withdraw(const QWidget& widget);

    // Asks the compositor to make the top-level `widget` full screen on `screen`'s output, or
    // with null on the output the compositor chooses (where it puts new windows); false when
    // that cannot be asked.
    bool FullScreenOn(QWidget& widget, const QScreen* screen);

    struct Impl;

  private:
    explicit WaylandPresenter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::qt
