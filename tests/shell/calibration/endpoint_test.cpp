// HOST[:PORT] as given on the command line, and refusing names that do not resolve.
#include <gtest/gtest.h>

#include "shell/calibration/endpoint.h"

namespace {

using namespace calibration;

// Feeds ParseEndpoint texts that must be read or refused, and passes endpoints to Resolve for
// lookup. An accepted text is compared as a struct and again through ToString, so reading and
// printing have to agree. Both functions answer with a bool and fill an output argument or an
// error string.
TEST(EndpointTest, ReadsHostAndPort) {
    // Port 20002 is filled in where the text gives none. An IPv6 host loses its brackets in the
    // host field and gets them back from ToString.
    struct Row {
        const char* text;
        Endpoint expected;
        const char* shown;
    } rows[] = {
        {"localhost", {"localhost", 20002}, "localhost:20002"},
        {"192.168.1.20:1234", {"192.168.1.20", 1234}, "192.168.1.20:1234"},
        {"calib-pc.local:65535", {"calib-pc.local", 65535}, "calib-pc.local:65535"},
        {"[::1]", {"::1", 20002}, "[::1]:20002"},
        {"[fe80::1%eth0]:1", {"fe80::1%eth0", 1}, "[fe80::1%eth0]:1"},
    };
    for (const Row& r : rows) {
        Endpoint e;
        std::string error;
        ASSERT_TRUE(ParseEndpoint(r.text, e, error)) << r.text << ": " << error;
        EXPECT_EQ(e, r.expected) << r.text;
        EXPECT_EQ(e.ToString(), r.shown);
    }
}

TEST(EndpointTest, RefusesMalformedWithOneLine) {
    // A bare ::1 is refused, because without brackets a colon could belong to the address or start
    // the port.
    for (const char* text :
         {"",         ":20002",     "host:",   "host:0", "host:65536",    "host:-1",
          "host:+1",  "host:12a",   "host: 1", "::1",    "fe80::1:20002", "[::1",
          "[]:1",     "[not-v6]:1", "[::1]1",  "[::1]:", "[::1%e\x01]",   "ho st",
          "h\x1b[2J", "host:1:2",   "a/b"}) {
        Endpoint e;
        std::string error;
        EXPECT_FALSE(ParseEndpoint(text, e, error)) << '"' << text << '"';
        EXPECT_NE(error.find("is not HOST[:PORT]"), std::string::npos) << error;
        // The refused text is quoted in the line, so control bytes such as \x1b must come out
        // escaped.
        for (unsigned char c : error) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << error;
    }
}

TEST(EndpointTest, ResolvesNumericAndRefusesTheUnresolvable) {
    std::vector<Address> found;
    std::string error;
    ASSERT_TRUE(Resolve({"127.0.0.1", 4321}, found, error)) << error;
    // found[0] is read next, so a wrong count has to stop the test here.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ToString(), "127.0.0.1:4321");

    // The .invalid domain never resolves.
    EXPECT_FALSE(Resolve({"no-such-host.invalid", 20002}, found, error));
    EXPECT_NE(error.find("cannot resolve no-such-host.invalid"), std::string::npos) << error;
}

}  // namespace
