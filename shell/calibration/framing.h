// The stream's framing: each message is a 4-byte big-endian length and that many bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace calibration {

// The longest message accepted; a length of 0 or above this means the stream cannot be trusted.
constexpr std::uint32_t kMaxMessage = 64 * 1024;

class FrameReader {
  public:
    enum class Event { None, Message, BadLength };

    // Appends bytes as they arrive.
    void Feed(std::string_view bytes);
    // The next complete frame: Message with its bytes in `message`, BadLength with the length
    // read in `length` (everything after it is then dropped: the caller closes), or None until
    // more bytes come.
    Event Next(std::string& message, std::uint32_t& length);
    // A frame is begun but not complete.
    bool MidMessage() const { return !buffer_.empty(); }
    // Of the frame begun: the bytes it announced (0 while its length is incomplete), the bytes of
    // it received.
    std::uint32_t Announced() const;
    std::size_t Received() const { return buffer_.size() < 4 ? 0 : buffer_.size() - 4; }
    void Reset() { buffer_.clear(); }

  private:
    std::string buffer_;  // at most one frame and what follows it in the last Feed
};

// A frame of `message`, for senders.
std::string Frame(std::string_view message);

}  // namespace calibration
