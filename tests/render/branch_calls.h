// What the pattern tests share: a pattern branch's calls written with the tools' names, and the
// pixels the desktop wipe leaves. Whole images are compared with support/image_compare.h.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/screen.h"

namespace kxtest {

inline std::string Hex(std::int32_t colour) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%06X", unsigned(colour));
    return buf;
}

// The tool set as the paint makes it, in order: the call that gives each tool, its colour or stock
// id, and the tool's name.
struct ToolCall {
    std::string_view op;
    std::int32_t arg;
    const char* name;
};
inline constexpr ToolCall kBrushSet[] = {{"CreateSolidBrush", 0x000000, "BBLK"},
                                         {"CreateSolidBrush", 0x00FFFF, "BYEL"},
                                         {"CreateSolidBrush", 0x0000FF, "BRED"},
                                         {"GetStockObject", platform::NULL_BRUSH, "BNUL"},
                                         {"GetStockObject", platform::DKGRAY_BRUSH, "BDKG"},
                                         {"GetStockObject", platform::LTGRAY_BRUSH, "BLTG"},
                                         {"GetStockObject", platform::WHITE_BRUSH, "BWHT"}};
inline constexpr ToolCall kPenSet[] = {{"GetStockObject", platform::WHITE_PEN, "PWHT"},
                                       {"GetStockObject", platform::BLACK_PEN, "PBLK"},
                                       {"GetStockObject", platform::NULL_PEN, "PNUL"},
                                       {"CreatePen", 0xC0C0C0, "PLTG"},
                                       {"CreatePen", 0x404040, "PDKG"},
                                       {"CreatePen", 0x808080, "PGRY"},
                                       {"CreatePen", 0x00FFFF, "PYEL"},
                                       {"CreatePen", 0x0000FF, "PRED"}};
// The release deletes the created tools in this order.
inline constexpr std::string_view kReleaseOrder[] = {"BBLK", "BYEL", "BRED", "PLTG",
                                                     "PYEL", "PRED", "PDKG", "PGRY"};

// Where a pattern branch's calls lie among the paint's, found by looking for the tool set after
// the desktop wipe and for the release at the end, with the names of the set's handles.
struct Branch {
    std::size_t begin = 0, end = 0;  // the branch is calls [begin, end)
    std::int32_t hdc = 0;
    std::map<std::int32_t, std::string> names;
    std::string error;  // empty when the tool set and the release were found as they must be
};

inline Branch FindBranch(const std::vector<platform::Call>& c) {
    Branch b;
    auto fail = [&](const std::string& why) {
        b.error = "<" + why + ">";
        return b;
    };
    auto nameOf = [&](std::int32_t h) {
        const auto it = b.names.find(h);
        return it != b.names.end() ? it->second : std::string();
    };
    // The tool set follows the desktop wipe, which ends with the first ReleaseDC.
    std::size_t i = 0;
    while (i < c.size() && c[i].op != "ReleaseDC") ++i;
    if (i == c.size()) return fail("the paint made no desktop wipe");
    ++i;
    auto take = [&](std::span<const ToolCall> tools) {
        for (const ToolCall& t : tools) {
            if (i >= c.size() || c[i].op != t.op) return false;
            const auto& a = c[i].args;
            const std::size_t at = t.op == "CreatePen" ? 2 : 0;
            if (a.size() <= at || a[at] != t.arg) return false;
            b.names[c[i++].result] = t.name;
        }
        return true;
    };
    // SelectObject(hdc, tool); gives the tool it replaced.
    auto select = [&](const char* tool, std::int32_t* old) {
        if (i >= c.size() || c[i].op != "SelectObject" || c[i].args.size() != 2) return false;
        if (nameOf(c[i].args[1]) != tool || (b.hdc && c[i].args[0] != b.hdc)) return false;
        b.hdc = c[i].args[0];
        *old = c[i++].result;
        return true;
    };
    std::int32_t oldB = 0, oldP = 0;
    if (!take(kBrushSet) || !select("BBLK", &oldB) || !take(kPenSet) || !select("PWHT", &oldP))
        return fail("the paint did not set up its tools as expected");
    b.begin = i;

    // The release: the saved tools selected back, then the created ones deleted. A branch may
    // select the same handles, so the pair is the last one, searched from the end.
    auto isSelect = [&](std::size_t k, std::int32_t tool) {
        return c[k].op == "SelectObject" && c[k].args.size() == 2 && c[k].args[0] == b.hdc &&
               c[k].args[1] == tool;
    };
    std::size_t e = c.size();
    while (e >= b.begin + 2 && !(isSelect(e - 2, oldB) && isSelect(e - 1, oldP))) --e;
    if (e < b.begin + 2) return fail("the paint did not select back the tools it found");
    e -= 2;
    std::vector<std::string_view> deleted;
    for (std::size_t k = e + 2; k < c.size(); ++k) {
        if (c[k].op != "DeleteObject" || c[k].args.empty())
            return fail("the release made other calls");
        deleted.push_back(b.names.count(c[k].args[0]) ? std::string_view(b.names.at(c[k].args[0]))
                                                      : "?");
    }
    if (!std::ranges::equal(deleted, kReleaseOrder))
        return fail("the release did not delete the created tools in order");
    b.end = e;
    return b;
}

// The branch's calls, one line each: tools of the set by name, objects made in the branch as #1,
// #2, ... in order of creation, colours in hex, the context left out. A creation ends in "-> #n".
// A paint whose tool set or release is not as it must be gives one line saying so.
inline std::vector<std::string> BranchScript(const Screenshot& shot) {
    const auto& c = shot.calls;
    Branch branch = FindBranch(c);
    if (!branch.error.empty()) return {branch.error};
    auto& names = branch.names;
    const std::int32_t hdc = branch.hdc;

    auto name = [&](std::int32_t h) {
        if (h == 0) return std::string("0");
        auto it = names.find(h);
        return it != names.end() ? it->second : "?" + std::to_string(h);
    };
    std::vector<std::string> out;
    int made = 0;
    for (std::size_t i = branch.begin; i < branch.end; ++i) {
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

// Screens for the patterns laid out by fractions of W and H: a plain one, and sizes where the
// divisions leave remainders.
struct ScreenSize {
    int W, H;
};
inline constexpr ScreenSize kFractionSizes[] = {{640, 480}, {1366, 768}, {1023, 767}, {17, 5}};
inline std::string SizeText(ScreenSize s) {
    return std::to_string(s.W) + "x" + std::to_string(s.H);
}

// The first of n equal parts of `length` that holds `at`, part i spanning (i * length) / n to
// ((i + 1) * length) / n - 1.
inline int PartOf(int at, int n, int length) {
    for (int i = 0; i < n; ++i)
        if (at < (std::int64_t(i) + 1) * length / n) return i;
    return -1;
}

// What the desktop wipe leaves where a pattern paints nothing: white inside a black frame.
constexpr platform::COLORREF Wiped(int x, int y, int W, int H) {
    return (x == 0 || y == 0 || x == W - 1 || y == H - 1) ? 0x000000 : 0xFFFFFF;
}

}  // namespace kxtest
