// Where the calibration program listens: HOST[:PORT] from the command line, and its addresses.
#pragma once

#include <sys/socket.h>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace calibration {

constexpr std::uint16_t kDefaultPort = 20002;

struct Endpoint {
    std::string host;  // a name or an address; an IPv6 address without its brackets
    std::uint16_t port = kDefaultPort;
    // "host:port", an IPv6 address in brackets: "[::1]:20002".
    std::string ToString() const;
    bool operator==(const Endpoint&) const = default;
};

// "host", "host:port", "[v6]" or "[v6]:port", port 1..65535. False with `error` set to one line
// for anything else (an IPv6 address must be in brackets).
bool ParseEndpoint(std::string_view text, Endpoint& out, std::string& error);

struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
    std::string ToString() const;  // numeric, "[::1]:20002"
};

// The endpoint's TCP addresses in the resolver's order; false with `error` set when the name does
// not resolve. May block on the resolver: call it at start, before the window opens.
bool Resolve(const Endpoint& endpoint, std::vector<Address>& out, std::string& error);

}  // namespace calibration
