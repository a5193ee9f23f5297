/*
 * Turns HOST[:PORT] text into socket addresses that can be connected to, and both forms back into
 * text. ParseEndpoint checks the syntax alone and fills an Endpoint; Resolve hands that host and
 * port to getaddrinfo and copies the results out. Both write their result only on success and
 * otherwise leave one line in `error`, with the input escaped.
 */
#include "shell/calibration/endpoint.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>

#include "shell/calibration/xml_reader.h"

namespace calibration {

// ParseEndpoint refuses a colon outside brackets except before the port, so a colon in the host
// means an IPv6 address, which needs its brackets back.
std::string Endpoint::ToString() const {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

namespace {

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool ParsePort(std::string_view s, std::uint16_t& port) {
    // Five digits at most keep v at 99999 or below, so it cannot overflow before the range check;
    // leading zeros count, so 00080 passes and 000080 does not.
    if (s.empty() || s.size() > 5) return false;
    std::uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + std::uint32_t(c - '0');
    }
    if (v < 1 || v > 65535) return false;
    port = std::uint16_t(v);
    return true;
}

}  // namespace

bool ParseEndpoint(std::string_view text, Endpoint& out, std::string& error) {
    const std::string quoted = std::string(1, '"') + EscapeForLine(text, 80) + '"';
    Endpoint e;
    std::string_view rest;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) {
            error = quoted + " is not HOST[:PORT]: the IPv6 address has no closing ]";
            return false;
        }
        e.host = std::string(text.substr(1, close - 1));
        // inet_pton takes no zone, so only the fe80::1 of fe80::1%eth0 is checked here; e.host
        // keeps the zone for getaddrinfo. Without a %, find gives npos and the whole host is
        // taken.
        const std::string address = e.host.substr(0, e.host.find('%'));  // a zone may follow
        in6_addr a6{};
        if (inet_pton(AF_INET6, address.c_str(), &a6) != 1) {
            error = quoted + " is not HOST[:PORT]: no IPv6 address in the brackets";
            return false;
        }
        // Starts at the % itself, if there is one, which is why that character is let through.
        for (char c : e.host.substr(address.size()))
            if (!IsHostChar(c) && c != '%') {
                error = quoted + " is not HOST[:PORT]: a bad zone after the IPv6 address";
                return false;
            }
        rest = text.substr(close + 1);
    } else {
        // Two colons without brackets could be an address alone or an address and a port, as in
        // ::1:20002, so they are refused instead of guessed at.
        const std::size_t colon = text.find(':');
        if (colon != std::string_view::npos &&
            text.find(':', colon + 1) != std::string_view::npos) {
            error = quoted + " is not HOST[:PORT]: put an IPv6 address in brackets, [::1]:20002";
            return false;
        }
        e.host = std::string(text.substr(0, colon));
        if (e.host.empty() || e.host.size() > 253) {
            error = quoted + " is not HOST[:PORT]: the host is empty or too long";
            return false;
        }
        for (char c : e.host)
            if (!IsHostChar(c)) {
                error = quoted + " is not HOST[:PORT]: a host name has letters, digits, - . _";
                return false;
            }
        rest = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
    }
    // rest still holds its colon, so [::1]20002 fails here, and so does a host followed by a colon
    // and nothing more; an empty rest keeps kDefaultPort.
    if (!rest.empty()) {
        if (rest.front() != ':' || !ParsePort(rest.substr(1), e.port)) {
            error = quoted + " is not HOST[:PORT]: the port must be a number from 1 to 65535";
            return false;
        }
    }
    out = std::move(e);
    return true;
}

std::string Address::ToString() const {
    char host[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&storage);
        inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
        return std::string(1, '[') + host + "]:" + std::to_string(ntohs(a->sin6_port));
    }
    const auto* a = reinterpret_cast<const sockaddr_in*>(&storage);
    inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(a->sin_port));
}

bool Resolve(const Endpoint& endpoint, std::vector<Address>& out, std::string& error) {
    addrinfo hints{};
    // Either IP family will do; naming the stream type below keeps getaddrinfo from listing an
    // address once per socket type.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string port = std::to_string(endpoint.port);
    const int rc = getaddrinfo(endpoint.host.c_str(), port.c_str(), &hints, &list);
    if (rc != 0) {
        error = "cannot resolve " + EscapeForLine(endpoint.host, 80) + ": " + gai_strerror(rc);
        return false;
    }
    std::vector<Address> found;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Address address;
        // Copied because freeaddrinfo releases the whole list, the addresses included.
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        found.push_back(address);
    }
    freeaddrinfo(list);
    if (found.empty()) {
        error = "cannot resolve " + EscapeForLine(endpoint.host, 80) + ": no TCP address";
        return false;
    }
    out = std::move(found);
    return true;
}

}  // namespace calibration
