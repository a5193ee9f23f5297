// Output files written unnamed or under a short temporary name, and the batch's plan of how many
// screens fit in memory at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/export_run.h"
#include "tools/export_target.h"

namespace {

namespace fs = std::filesystem;

fs::path FreshFolder(const std::string& name) {
    const fs::path folder =
        fs::temp_directory_path() / ("karolux-target-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Write(exporter::OutputFile& file, const std::string& text) {
    const int error =
        file.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return error ? std::strerror(error) : "";
}

TEST(OutputFile, AppearsOnlyWhenCommittedUnderANameOfAnyLegalLength) {
    const std::string longest(255, 'n');
    for (auto temporary : {exporter::Temporary::Unnamed, exporter::Temporary::Named}) {
        const bool named = temporary == exporter::Temporary::Named;
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        const fs::path folder = FreshFolder(named ? "named" : "unnamed");
        {
            std::string error;
            exporter::OutputFile file((folder / longest).string(), error, temporary);
            ASSERT_EQ(error, "");
            ASSERT_EQ(Write(file, "whole"), "");
            // Unnamed, nothing shows; named, a short hidden name does.
            if (named) {
                EXPECT_LE(file.TemporaryName().size(), 16u);
                EXPECT_EQ(Names(folder), std::vector<std::string>{file.TemporaryName()});
            } else {
                EXPECT_TRUE(fs::is_empty(folder));
            }
            ASSERT_EQ(file.Commit(), "");
        }
        EXPECT_EQ(Names(folder), std::vector<std::string>{longest});
        EXPECT_EQ(Contents(folder / longest), "whole");

        // Given up before its commit, it leaves the old file as it was and nothing else.
        {
            std::string error;
            exporter::OutputFile file((folder / longest).string(), error, temporary);
            ASSERT_EQ(error, "");
            ASSERT_EQ(Write(file, "half"), "");
        }
        EXPECT_EQ(Names(folder), std::vector<std::string>{longest});
        EXPECT_EQ(Contents(folder / longest), "whole");
        fs::remove_all(folder);
    }
}

TEST(OutputFile, AReplacedFileKeepsItsModeAndOwner) {
    for (auto temporary : {exporter::Temporary::Unnamed, exporter::Temporary::Named}) {
        const fs::path folder = FreshFolder("mode");
        const fs::path path = folder / "a.png";
        std::ofstream(path) << "old";
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        // Only root may give a file away; the new file then gets that owner too.
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
        std::string error;
        exporter::OutputFile file(path.string(), error, temporary);
        ASSERT_EQ(error, "");
        ASSERT_EQ(Write(file, "new"), "");
        ASSERT_EQ(file.Commit(), "");
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        if (root) {
            EXPECT_EQ(st.st_uid, 65534u);
        }
        EXPECT_EQ(Contents(path), "new");
        fs::remove_all(folder);
    }
}

TEST(PlanWork, FitsAsManyScreensAsTheMemoryTakesDownToOne) {
    constexpr std::int64_t MiB = std::int64_t{1} << 20;
    const exporter::Size big{16384, 16384};  // 1 GiB of pixels
    const exporter::MemoryLimits none;
    struct Case {
        const char* what;
        exporter::Size size;
        int jobs, cores;
        exporter::MemoryLimits limits;
        exporter::WorkPlan plan;
    };
    const std::vector<Case> cases = {
        // Without limits: a screen for every four jobs, the other cores on its bands.
        {"18 jobs, 15 cores", {3840, 2160}, 18, 15, none, {5, 3}},
        {"18 jobs, 1 core", {3840, 2160}, 18, 1, none, {1, 1}},
        {"1 job, 8 cores", {3840, 2160}, 1, 8, none, {1, 8}},
        {"54 jobs, 4 cores", {640, 480}, 54, 4, none, {4, 1}},
        // The address space: threads reserve it too, so they are given up first.
        {"3 GB of address space", big, 18, 15, {3000 * MiB, none.resident}, {2, 5}},
        {"1.5 GB of address space", big, 18, 15, {1500 * MiB, none.resident}, {1, 5}},
        {"5 GB of address space", big, 18, 15, {5000 * MiB, none.resident}, {4, 2}},
        // Memory that may be filled: a control group's limit or what is free.
        {"2.5 GB to fill", big, 18, 15, {none.addressSpace, 2500 * MiB}, {2, 7}},
        {"1.1 GB to fill", big, 18, 15, {none.addressSpace, 1100 * MiB}, {1, 15}},
        // Not even one fits by the figures: one is tried.
        {"too little", big, 18, 15, {500 * MiB, 500 * MiB}, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exporter::PlanWork(c.size, c.jobs, c.cores, c.limits), c.plan) << c.what;
}

}  // namespace
