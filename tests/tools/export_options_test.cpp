// The exporter's command line under random input: every list is taken or refused in one line,
// and what it takes is within the exporter's limits.
#include "tools/export_options.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "render/render.h"
#include "support/argument_fuzz.h"

namespace {

// The seed is fixed, so a failing list turns up again on the next run.
TEST(ExportOptions, RandomArgumentsAreTakenOrRefusedInOneLine) {
    static constexpr std::string_view kWords[] = {
        "--pattern", "--size",        "--output",       "--depth",     "--list", "--help", "-h",
        "--version", "--pattern=all", "--size=8x8",     "all",         "101",    "grid",   "GRID",
        "1920x1080", "8x8,4x4",       "32767x8192",     "16384x16385", "8",      "10",     "-",
        "out.png",   "dir",           "--output=a.png",
    };
    // Counts accepted lists, so that a parser refusing nearly everything cannot pass unnoticed.
    int taken = 0;
    for (const auto& list : RandomArgumentLists(kWords, 20000, 2027)) {
        const std::vector<std::string_view> args(list.begin(), list.end());
        const exporter::Parsed p = exporter::ParseArguments(args);
        std::string shown;
        // Quoted because the lists hold line breaks and escape bytes that would garble the failure
        // message.
        for (const std::string& a : list) shown += exporter::Quoted(a) + " ";
        SCOPED_TRACE(shown);
        // A non-empty error marks a refusal; the options are then not looked at.
        if (!p.error.empty()) {
            ASSERT_TRUE(IsOnePrintableLine(p.error)) << exporter::Quoted(p.error);
            continue;
        }
        ++taken;
        const exporter::Options& o = p.options;
        // The limits below concern rendering, so lists that ask for another action count as taken
        // and stop here.
        if (o.action != exporter::Action::Render) continue;
        ASSERT_TRUE(o.depth == 8 || o.depth == 10);
        ASSERT_FALSE(o.output.empty());
        ASSERT_FALSE(o.sizes.empty());
        for (const exporter::Size& s : o.sizes) {
            ASSERT_TRUE(s.width >= 1 && s.width <= exporter::kMaxSide) << s.width;
            ASSERT_TRUE(s.height >= 1 && s.height <= exporter::kMaxSide) << s.height;
            // The product is formed in 64 bits, so it cannot overflow before it is compared.
            ASSERT_LE(std::int64_t(s.width) * s.height, exporter::kMaxPixels);
            // A count of one for each size means the accepted list holds no duplicates.
            ASSERT_EQ(std::count(o.sizes.begin(), o.sizes.end(), s), 1);
        }
        // A single pattern must be one the renderer knows and comes with exactly one size; several
        // sizes are accepted just with all patterns.
        if (!o.allPatterns) {
            const auto& all = render::Patterns();
            ASSERT_TRUE(std::any_of(all.begin(), all.end(), [&](const auto& info) {
                return info.id == o.pattern;
            })) << o.pattern;
            ASSERT_EQ(o.sizes.size(), 1u);
        }
    }
    // The words reach past the refusals.
    EXPECT_GT(taken, 100);
}

}  // namespace
