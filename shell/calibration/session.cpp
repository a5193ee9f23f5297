/*
 * Turns the client's latest snapshot into pixels and text for the window. Prepare checks the
 * command line's endpoint before any Session exists. After that, Update copies a snapshot into
 * state_, and Paint, StatusLine and Overlay read only that copy, so they agree with each other
 * until the next Update. Paint also records the size, depth and message count that Overlay and
 * Presented use later, which makes the working order Update, Paint, Presented.
 */
#include "shell/calibration/session.h"

#include <algorithm>

#include "platform/gdi_objects.h"

namespace calibration {

using namespace platform;

bool Prepare(std::string_view argument, Target& out, std::string& error) {
    Target t;
    // Resolve runs only when parsing succeeded; either failure gets the same prefix.
    if (!ParseEndpoint(argument, t.endpoint, error) || !Resolve(t.endpoint, t.addresses, error)) {
        error = "--resolve: " + error;
        return false;
    }
    // `out` is written only on success, so a refused argument leaves the caller's Target as it
    // was.
    out = std::move(t);
    return true;
}

Session::Session(Target target, ClientOptions options)
    : client_(std::move(target.endpoint), std::move(target.addresses), std::move(options)) {}

bool Session::Update() {
    Snapshot s = client_.Latest();
    // first_ lets the first call report a change even if the client's generation still equals the
    // one in the default state_.
    if (!first_ && s.generation == state_.generation) return false;
    first_ = false;
    state_ = std::move(s);
    return true;
}

bool Session::ShowsPatches() const {
    return state_.status == Status::Connected && state_.patches.has_value();
}

std::string Session::StatusLine() const {
    if (ShowsPatches()) return {};
    // The drawing layer takes code page 1252, where the ellipsis is 0x85; the rest is ASCII.
    const std::string text = StatusText(state_.status, client_.Target());
    constexpr std::string_view kEllipsis = "\u2026";
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In UTF-8 the ellipsis takes three bytes: i moves on by two here and the loop's ++i steps
        // over the third.
        if (std::string_view(text).substr(i, kEllipsis.size()) == kEllipsis) {
            line += '\x85';
            i += kEllipsis.size() - 1;
        } else {
            line += text[i];
        }
    }
    return line;
}

void Session::Paint(HDC hdc, int width, int height) {
    width_ = width;
    height_ = height;
    depth_ = GetChannelBits(hdc) == 10 ? 10 : 8;
    if (ShowsPatches()) {
        PaintLayout(hdc, LayOut(*state_.patches, width, height, depth_));
        painted_ = state_.messages;
        return;
    }
    PaintLayout(hdc, LayOut(PatchSet{}, width, height, depth_));  // black
    painted_ = 0;
    LOGFONT lf;
    // A height of 1080 gives 21; 480 gives 9, raised to 12; 2160 gives 43, lowered to 28.
    lf.lfHeight = std::int16_t(std::clamp(height / 50, 12, 28));
    const Font font{CreateFontIndirect(&lf)};
    const Selected withFont(hdc, font.get());
    const COLORREF oldColour = SetTextColor(hdc, RGB(128, 128, 128));
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    const std::string line = StatusLine();
    RECT r{0, 0, std::int16_t(std::min(width, int(kMaxSide))), std::int16_t(lf.lfHeight)};
    DrawText(hdc, line.c_str(), -1, &r, DT_CALCRECT);
    const int w = r.right - r.left, h = r.bottom - r.top;
    r.left = std::int16_t(std::max(0, (width - w) / 2));
    r.top = std::int16_t(std::max(0, (height - h) / 2));
    r.right = std::int16_t(std::min(r.left + w, int(kMaxSide)));
    r.bottom = std::int16_t(std::min(r.top + h, int(kMaxSide)));
    DrawText(hdc, line.c_str(), -1, &r, 0);
    SetBkMode(hdc, oldMode);
    SetTextColor(hdc, oldColour);
}

std::string Session::Overlay() const {
    std::string s = "Calibration program at ";
    s += client_.Target().ToString();
    s += state_.peer.empty() ? "\nNot connected" : "\nConnected to ";
    s += state_.peer;
    // width_ stays 0 until the first Paint, and without a size there is no layout to describe.
    if (state_.patches && width_ > 0) {
        s += '\n';
        s += Describe(*state_.patches, LayOut(*state_.patches, width_, height_, depth_));
    }
    return s;
}

std::optional<std::chrono::microseconds> Session::Presented(
    std::chrono::steady_clock::time_point now) {
    // A count of 0 means the status line was painted, and an equal count means this message was
    // already reported. Call this before the next Update, because the arrival time is read from
    // state_, not kept by Paint.
    if (painted_ == 0 || painted_ == presented_) return std::nullopt;
    presented_ = painted_;
    return std::chrono::duration_cast<std::chrono::microseconds>(now - state_.received);
}

}  // namespace calibration
