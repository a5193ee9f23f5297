// What the pattern tests share: a pattern branch's calls written with the tools' names, the pixels
// the desktop wipe leaves, and a whole-image comparison that saves the image when it fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/screen.h"

namespace kxtest {

// The paint's calls before a branch starts (size, wipe, tool set) and after it ends (release).
inline constexpr std::size_t kCoreHead = 22;
inline constexpr std::size_t kCoreTail = 10;

inline std::string Hex(std::int32_t colour) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%06X", unsigned(colour));
    return buf;
}

// The branch's calls, one line each: tools of the set by name, objects made in the branch as #1,
// #2, ... in order of creation, colours in hex, the context left out. A creation ends in "-> #n".
inline std::vector<std::string> BranchScript(const Screenshot& shot) {
    const auto& c = shot.calls;
    if (c.size() < kCoreHead + kCoreTail || c[12].op != "SelectObject" ||
        c[21].op != "SelectObject")
        return {"<the paint did not set up its tools as expected>"};
    std::map<std::int32_t, std::string> names;
    const char* set[] = {"BBLK", "BYEL", "BRED", "BNUL", "BDKG", "BLTG", "BWHT"};
    for (std::size_t i = 0; i < 7; ++i) names[c[5 + i].result] = set[i];
    const char* pens[] = {"PWHT", "PBLK", "PNUL", "PLTG", "PDKG", "PGRY", "PYEL", "PRED"};
    for (std::size_t i = 0; i < 8; ++i) names[c[13 + i].result] = pens[i];
    const std::int32_t hdc = c[12].args[0];

    auto name = [&](std::int32_t h) {
        if (h == 0) return std::string("0");
        auto it = names.find(h);
        return it != names.end() ? it->second : "?" + std::to_string(h);
    };
    std::vector<std::string> out;
    int made = 0;
    for (std::size_t i = kCoreHead; i + kCoreTail < c.size(); ++i) {
        const auto& call = c[i];
        std::vector<std::string> args;
        if (call.op == "LoadBitmap") {
            // Its name argument is not a number; which bitmap it was shows in the pixels.
        } else if (call.op == "CreatePen") {
            args = {std::to_string(call.args[0]), std::to_string(call.args[1]), Hex(call.args[2])};
        } else if (call.op == "CreateSolidBrush") {
            args = {Hex(call.args[0])};
        } else if (call.op == "CreateBrushIndirect") {
            // The colour of a pattern brush is not read, so it is not compared.
            args = {std::to_string(call.args[0]), name(call.args[2])};
        } else if (call.op == "SelectObject" || call.op == "DeleteObject") {
            for (std::int32_t a : call.args)
                if (call.op == "DeleteObject" || a != hdc) args.push_back(name(a));
        } else {
            for (std::size_t k = 0; k < call.args.size(); ++k)
                if (k != 0 || call.args[0] != hdc) args.push_back(std::to_string(call.args[k]));
        }
        std::string line = call.op + "(";
        for (std::size_t k = 0; k < args.size(); ++k) line += (k ? ", " : "") + args[k];
        line += ")";
        if (call.op.rfind("Create", 0) == 0 || call.op == "LoadBitmap") {
            const std::string mine = "#" + std::to_string(++made);
            if (call.result) names[call.result] = mine;
            line += " -> " + mine;
        }
        out.push_back(line);
    }
    return out;
}

// What the desktop wipe leaves where a pattern paints nothing: white inside a black frame.
constexpr platform::COLORREF Wiped(int x, int y, int W, int H) {
    return (x == 0 || y == 0 || x == W - 1 || y == H - 1) ? 0x000000 : 0xFFFFFF;
}

// Compares every pixel with want(x, y). On failure names the first mismatches and writes the
// image and a difference image (mismatches red on a dimmed copy) under the test output folder.
template <class Want>
::testing::AssertionResult PixelsMatch(const Screenshot& shot, const std::string& name, Want want) {
    Screenshot diff = shot;
    std::string first;
    long bad = 0;
    for (int y = 0; y < shot.H; ++y)
        for (int x = 0; x < shot.W; ++x) {
            const platform::COLORREF got = shot.at(x, y), expected = want(x, y);
            auto& d = diff.pixels[std::size_t(y) * shot.W + x];
            d = (got >> 2) & 0x3F3F3F;
            if (got == expected) continue;
            d = 0x0000FF;
            if (++bad <= 5)
                first += " (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + Hex(got) +
                         ", not " + Hex(expected) + ";";
        }
    if (bad == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << bad << " pixels differ:" << first << " image " << shot.Dump(name) << ", difference "
           << diff.Dump(name + "-diff");
}

}  // namespace kxtest
