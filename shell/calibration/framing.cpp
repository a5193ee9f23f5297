/*
 * Splits a byte stream into length-prefixed messages: Feed appends, and the caller repeats Next
 * until None, since one Feed may complete several frames.
 */
#include "shell/calibration/framing.h"

namespace calibration {

void FrameReader::Feed(std::string_view bytes) {
    buffer_.append(bytes);
}

std::uint32_t FrameReader::Announced() const {
    if (buffer_.size() < 4) return 0;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(buffer_[std::size_t(i)]);
    return n;
}

FrameReader::Event FrameReader::Next(std::string& message, std::uint32_t& length) {
    if (buffer_.size() < 4) return Event::None;
    length = Announced();
    // Checked before the body arrives, so a bad length is reported at once rather than waited for.
    if (length == 0 || length > kMaxMessage) {
        buffer_.clear();
        return Event::BadLength;
    }
    if (buffer_.size() - 4 < length) return Event::None;
    message.assign(buffer_, 4, length);
    buffer_.erase(0, 4 + std::size_t(length));
    return Event::Message;
}

std::string Frame(std::string_view message) {
    const auto n = static_cast<std::uint32_t>(message.size());
    std::string out;
    // Highest byte first: a length of 300 goes out as 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8) out += char((n >> shift) & 0xFF);
    out += message;
    return out;
}

}  // namespace calibration
