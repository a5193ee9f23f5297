// The exporter run as a program: what it writes, what it refuses, and that a refusal or a failure
// leaves no file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "render/render.h"
#include "test_png.h"
#include "test_png16.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The status of -1 lies outside what a finished process can give, since exit codes run from 0 to
// 255. Wait returns the same -1 for a run it had to kill.
struct Result {
    int status = -1;  // exit status, or 128 + the signal that ended it
    std::string out, err;
};

// A file that cannot be opened reads as an empty string and not as an error, so a comparison with
// "" does not tell an empty file from an absent one. On a FIFO this blocks until the writing end
// is closed, which the FIFO case in WritesIntoEveryKindOfTarget relies on.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts the exporter in `cwd` with stdout and stderr going to files in `logs`, as user `uid`
// when one is given (for root to see what a user sees).
pid_t Start(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& logs,
            rlim_t addressLimit = 0, uid_t uid = 0) {
    // The parent returns at once while the child is still starting, so the caller must pass the
    // pid to Wait, which also reaps it. Everything after the next line runs in the child alone.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The pointers lead into the strings of `args`, of which the child has its own copy after the
    // fork. The casts are needed because execv takes pointers to non-const char, and the list must
    // end in a null pointer.
    std::vector<char*> argv{const_cast<char*>(KAROLUX_RENDER_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Both files are opened before the user is changed below, so the logs folder need not be
    // writable for that user. O_TRUNC drops the text of the previous run, which used the same two
    // names.
    const int out = ::open((logs / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((logs / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Setup failures end in codes of their own: 99 for the files or the folder, 97 for the change
    // of user, 98 when the program cannot be started. _exit is used so that the child does not run
    // the test program's exit handlers or flush its copied output buffers.
    if (out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(99);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Zero means no limit. It is set in the child, so the test program keeps its own address
    // space, and it carries over through execv. The value is in bytes.
    if (addressLimit) {
        const rlimit limit{addressLimit, addressLimit};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    // The group has to change first: once the user id is given up, the process may no longer
    // change its group. A uid of 0 leaves the process as the user who runs the tests.
    if (uid && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(97);
    ::execv(argv[0], argv.data());
    ::_exit(98);
}

// Waits for the exporter; one that runs for minutes has hung and is killed.
int Wait(pid_t pid) {
    // The steady clock is not moved by changes to the system time, so the limit measures time that
    // has really passed.
    const auto deadline = std::chrono::steady_clock::now() + 240s;
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child still runs. Polling this way leaves room to
    // look at the deadline, which a blocking wait would not.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // This has to be a non-fatal failure, since gtest's fatal ones cannot be used in a
            // function that returns a value. The -1 then fails the caller's check of the status as
            // well.
            ADD_FAILURE() << "karolux-render hung";
            return -1;
        }
        // The pause keeps the loop from using up a core that the exporter could work on.
        std::this_thread::sleep_for(2ms);
    }
    // The shell's convention for signals: SIGINT, number 2, gives 130 and SIGKILL, number 9, gives
    // 137. A program that exits with 130 by itself looks the same here as one ended by SIGINT.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Regular files under `folder`, as sorted relative paths.
std::vector<std::string> Files(const fs::path& folder) {
    std::vector<std::string> files;
    // The type test follows symbolic links, so a link to a regular file is listed, while a link to
    // a device, a FIFO or an empty folder is not. The iterator throws when `folder` does not
    // exist, so callers must be sure that it does.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
    // A directory is read in no particular order. Sorting lets the tests compare the result
    // directly with a list.
    std::sort(files.begin(), files.end());
    return files;
}

// The 27 files of a batch, each named by its pattern's id and name as --list prints them. The list
// must stay in sorted order, because it is compared as it stands with what Files returns.
const std::vector<std::string> kFileNames = {
    "101-grid.png",         "102-gamma.png",     "103-gray-shades.png",    "104-white.png",
    "105-checker-fmax.png", "107-karolux.png",   "109-checker-fmax-2.png", "110-black-0.png",
    "111-gray-0-25.png",    "112-gray-0-50.png", "113-gray-0-75.png",      "114-red.png",
    "115-green.png",        "116-blue.png",      "117-horiz.png",          "118-vert.png",
    "119-white-bands.png",  "120-both.png",      "201-colour-bars.png",    "202-black-level.png",
    "203-white-level.png",  "204-ramps.png",     "205-gray-steps.png",     "206-cyan.png",
    "207-magenta.png",      "208-yellow.png",    "209-zone-plate.png"};

// Gives each test a folder tree of its own. The exporter runs in `work_`, while its captured
// output goes to the sibling `logs_`, so that a listing of `work_` shows nothing but what the test
// and the exporter put there.
class ExporterCli : public ::testing::Test {
  protected:
    // The folder's name holds the test's name and the process id, so tests that run side by side
    // do not meet in one folder.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Names of parameterised tests contain slashes, which would turn into further folder
        // levels in the path.
        std::replace(name.begin(), name.end(), '/', '-');
        root_ =
            fs::temp_directory_path() / ("karolux-cli-" + name + "-" + std::to_string(::getpid()));
        // An earlier process may have had the same id and left its folder behind, and old files
        // would upset the listings.
        fs::remove_all(root_);
        // The member is assigned inside the call, and create_directories makes `root_` on the way.
        fs::create_directories(work_ = root_ / "work");
        fs::create_directories(logs_ = root_ / "logs");
    }
    // Removing the entries of a folder needs write permission on it, so the owner's rights are
    // added back first. The forms that take an error code are used so that a failed cleanup does
    // not throw.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(work_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    // Runs the exporter to its end before reading the logs, so the texts are complete. They belong
    // to this run alone, as Start empties both files.
    Result Run(const std::vector<std::string>& args, rlim_t addressLimit = 0, uid_t uid = 0) {
        Result r;
        r.status = Wait(Start(args, work_, logs_, addressLimit, uid));
        r.out = ReadAll(logs_ / "stdout");
        r.err = ReadAll(logs_ / "stderr");
        return r;
    }
    // A refusal: status 2, nothing on stdout, one line on stderr naming the program.
    void ExpectRefusal(const Result& r, const std::string& message) {
        // Batches that fail while writing are checked here too, so the same status of 2 covers bad
        // input and a full device.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // Searching backwards from position 0 can match nowhere but at the start, so this is a
        // test for the prefix.
        EXPECT_EQ(r.err.rfind("karolux-render: ", 0), 0u) << r.err;
        // One newline in all and, by the next check, at the very end: an argument with a newline
        // in it that came through unescaped would make two.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
        EXPECT_NE(r.err.find(message), std::string::npos) << "stderr: " << r.err;
    }

    fs::path root_, work_, logs_;
};

// None of these three requests names an output, and the last check shows that no file appears in
// the working folder.
TEST_F(ExporterCli, ListsHelpsAndTellsItsVersion) {
    Result list = Run({"--list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.err, "");
    // The whole text is compared, so a new pattern, another order or other spacing shows up here.
    // Names are padded to 14 characters, the length of checker-fmax-2, with one space before the
    // title.
    EXPECT_EQ(list.out,
              "101 grid           Grid\n"
              "102 gamma          Gamma\n"
              "103 gray-shades    Gray Shades\n"
              "104 white          White\n"
              "105 checker-fmax   Checker @fmax\n"
              "107 karolux        Karolux\n"
              "109 checker-fmax-2 Checker @fmax/2\n"
              "110 black-0        Black 0\n"
              "111 gray-0-25      Gray  0.25\n"
              "112 gray-0-50      Gray  0.50\n"
              "113 gray-0-75      Gray  0.75\n"
              "114 red            RED\n"
              "115 green          GREEN\n"
              "116 blue           BLUE\n"
              "117 horiz          Horiz\n"
              "118 vert           Vert\n"
              "119 white-bands    White bands\n"
              "120 both           Both\n"
              "201 colour-bars    Colour bars\n"
              "202 black-level    Black level\n"
              "203 white-level    White level\n"
              "204 ramps          Ramps\n"
              "205 gray-steps     Gray steps\n"
              "206 cyan           Cyan\n"
              "207 magenta        Magenta\n"
              "208 yellow         Yellow\n"
              "209 zone-plate     Zone plate\n");

    Result version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // KAROLUX_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(version.out, "karolux-render " KAROLUX_VERSION "\n");

    // Help answers even among other options, and states the limits it enforces.
    Result help = Run({"--pattern", "101", "--help"});
    EXPECT_EQ(help.status, 0);
    // The help's wording is left free apart from its first line and the pieces looked for below.
    EXPECT_EQ(help.out.rfind("Usage:\n", 0), 0u);
    for (const char* text : {"--pattern ID|NAME", "--size WxH", "--output", "32767", "268435456",
                             "symbolic link", "is itself replaced", "hard links", "/dev/stdout"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    // The earlier options on the line named a pattern, yet asking for help must not have started
    // any export.
    EXPECT_TRUE(Files(work_).empty());
}

// Compares all 307200 pixels with a formula written out here, independent of the renderer.
TEST_F(ExporterCli, WritesTheGridScreenAsRgbPng) {
    // An existing file is replaced whole.
    std::ofstream(work_ / "grid.png") << "not a picture";
    const Result r = Run({"--pattern", "101", "--size", "640x480", "--output", "grid.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // The list also shows that no temporary file was left beside the picture.
    EXPECT_EQ(Files(work_), std::vector<std::string>{"grid.png"});

    const kxtest::PngImage png = kxtest::ReadPng((work_ / "grid.png").string());
    ASSERT_TRUE(png.ok);
    EXPECT_TRUE(png.rgb8);
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 480);
    // White grid lines every 40 pixels across the whole screen, over a dark-gray field with a white
    // outline up to (637, 477); beyond the field, the desktop wipe's white with its black frame.
    auto expected = [](int x, int y) -> std::uint32_t {
        // The order of the tests matters, as grid lines run over the rest: (40, 479) is white
        // although row 479 belongs to the black frame. Off the lines, in row 10, x = 10 is dark
        // gray, 637 the white outline, 638 white and 639 black.
        if (x % 40 == 0 || y % 40 == 0) return 0xFFFFFF;
        if (x <= 637 && y <= 477) return x == 637 || y == 477 ? 0xFFFFFF : 0x404040;
        return x == 639 || y == 479 ? 0x000000 : 0xFFFFFF;
    };
    // The count goes up inside the condition, and only for pixels that differ. The first five are
    // printed and the rest merely counted, so a wholly wrong picture does not flood the log.
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (png.At(x, y) != expected(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "at (" << x << ", " << y << "): " << std::hex << png.At(x, y)
                              << " instead of " << expected(x, y);
    EXPECT_EQ(wrong, 0);
}

// At --depth 10 the grid screen is 16-bit RGB with sBIT 10, its 8-bit colours converted to 10-bit
// codes (0x40 to 257) and those scaled by v * 64 + v / 16; --depth 8 is the default's file, byte
// for byte.
TEST_F(ExporterCli, WritesTenBitScreensAsSixteenBitPng) {
    const Result deep =
        Run({"--pattern", "101", "--size", "640x480", "--depth", "10", "--output", "deep.png"});
    ASSERT_EQ(deep.status, 0) << deep.err;
    // The raw reader is used because the checks need the bit depth, the sBIT values and samples of
    // 16 bits.
    const kxtest::RawPng png = kxtest::ReadRawPng((work_ / "deep.png").string());
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.bitDepth, 16);
    ASSERT_TRUE(png.hasSBit);
    // Packs the three values into one number so that a single check covers them: 10 + 10 * 100 +
    // 10 * 10000 = 101010. Two decimal digits are enough for each, as a sample has at most 16
    // bits.
    EXPECT_EQ(png.sBit.red + png.sBit.green * 100 + png.sBit.blue * 10000, 101010);
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 480);
    // By the formula above, white's code 1023 gives 65472 + 63 = 65535, the full range. Dark
    // gray's 257 gives 16448 + 16 = 16464, the division dropping its remainder.
    constexpr std::uint16_t kWhite = 65535, kBlack = 0, kDarkGray = 257 * 64 + 257 / 16;
    // The geometry is that of the 8-bit test; the depth changes the sample values and must not
    // move a line.
    auto expected = [&](int x, int y) {
        if (x % 40 == 0 || y % 40 == 0) return kWhite;
        if (x <= 637 && y <= 477) return x == 637 || y == 477 ? kWhite : kDarkGray;
        return x == 639 || y == 479 ? kBlack : kWhite;
    };
    // Counts samples and not pixels, so one wrong pixel can add up to three.
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            for (int c = 0; c < 3; ++c) wrong += png.At(x, y, c) != expected(x, y);
    EXPECT_EQ(wrong, 0);

    // An odd width and the --depth=8 spelling with an equals sign are tried here, where the other
    // run gives its value as a separate argument.
    ASSERT_EQ(Run({"--pattern", "107", "--size", "333x222", "--output", "plain.png"}).status, 0);
    ASSERT_EQ(
        Run({"--pattern", "107", "--size", "333x222", "--depth=8", "--output", "eight.png"}).status,
        0);
    // Comparing the bytes of the files catches differences in the chunks or the compression too,
    // which a comparison of pixels would miss.
    EXPECT_EQ(ReadAll(work_ / "eight.png"), ReadAll(work_ / "plain.png"));
    EXPECT_EQ(kxtest::ReadRawPng((work_ / "eight.png").string()).bitDepth, 8);
}

// The card at the edges of what it draws: below 20 pixels across it has no bands (only the
// field, disc and grid, so no yellow of the colour bar), from 20 it has them all, up to 8K.
TEST_F(ExporterCli, WritesTheCardFromTinyTo8K) {
    struct Case {
        int w, h;
        bool bands;
    };
    // 19x40 has plenty of height, so it shows that the width alone is enough to drop the bands.
    // 20x20 is the first size that has them.
    for (Case c : {Case{19, 40, false}, Case{20, 20, true}, Case{7680, 4320, true}}) {
        const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
        // Each case writes over the card of the one before, so the size checks below also show
        // that the picture is the new one.
        const Result r = Run({"--pattern", "107", "--size", size, "--output", "card.png"});
        ASSERT_EQ(r.status, 0) << size << ": " << r.err;
        const kxtest::PngImage png = kxtest::ReadPng((work_ / "card.png").string());
        ASSERT_TRUE(png.ok) << size;
        EXPECT_EQ(png.width, c.w);
        EXPECT_EQ(png.height, c.h);
        // The search stops at the first yellow pixel. Where none is expected it has to go through
        // the whole screen, which is 760 pixels at 19x40.
        bool yellow = false;
        for (int y = 0; y < png.height && !yellow; ++y)
            for (int x = 0; x < png.width && !yellow; ++x)
                yellow = png.At(x, y) == 0xFFFF00;  // 0xRRGGBB
        EXPECT_EQ(yellow, c.bands) << size;
    }
}

// Runs one command line after another in the same folder and checks after each that nothing there
// has changed.
TEST_F(ExporterCli, RefusesBadInputAndWritesNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Passes its values on as they are, so an empty string becomes an empty argument, which
    // differs from an argument that is absent.
    auto single = [](std::string pattern, std::string size, std::string output) {
        return std::vector<std::string>{"--pattern", pattern, "--size", size, "--output", output};
    };
    const std::string outOfRange = "out of range: width and height must be 1 to 32767";
    // Messages are fragments to be found in the one line on stderr. Numbers sit just past a limit:
    // 65637 is 65536 + 101, which 16 bits would cut down to 101; 16385x16384 has sides within
    // range but 16384 pixels too many; a name of 256 bytes is one too long.
    const std::vector<Case> cases = {
        {{}, "missing --pattern"},
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"--pattern", "101", "--size", "8x8", "--output", "a.png", "b.png"},
         "unexpected argument \"b.png\""},
        {{"--pattern"}, "--pattern needs a value"},
        {{"--pattern", "101", "--size", "8x8", "--output"}, "--output needs a value"},
        {single("", "8x8", "a.png"), "--pattern needs a value"},
        {single("101", "8x8", ""), "--output needs a value"},
        {{"--pattern", "101", "--pattern", "102", "--size", "8x8", "--output", "a.png"},
         "--pattern is given twice"},
        {{"--pattern", "101", "--output", "a.png"}, "missing --size"},
        {{"--pattern", "101", "--size", "8x8"}, "missing --output FILE.png"},
        {{"--pattern", "all", "--size", "8x8"}, "missing --output DIR"},
        {{"--list", "--pattern", "101"}, "--list takes no other options"},
        {{"--list", "--depth", "10"}, "--list takes no other options"},
        // Depths: 8 or 10 bits a channel, nothing else.
        {{"--pattern", "101", "--size", "8x8", "--output", "a.png", "--depth", "9"},
         "no depth \"9\": give 8 or 10"},
        {{"--pattern", "101", "--size", "8x8", "--output", "a.png", "--depth=010"},
         "no depth \"010\""},
        {{"--pattern", "101", "--size", "8x8", "--output", "a.png", "--depth"},
         "--depth needs a value"},
        {{"--depth", "10", "--pattern", "101", "--size", "8x8", "--output", "a.png", "--depth",
          "8"},
         "--depth is given twice"},
        // Patterns: not an id, an id no pattern has (108 is About), one that wraps to 101.
        {single("999", "8x8", "a.png"), "no pattern \"999\""},
        {single("108", "8x8", "a.png"), "no pattern \"108\""},
        {single("65637", "8x8", "a.png"), "no pattern \"65637\""},
        {single("abc", "8x8", "a.png"), "no pattern \"abc\""},
        {single("-101", "8x8", "a.png"), "no pattern \"-101\""},
        {single("grid ", "8x8", "a.png"), "no pattern \"grid \""},
        {single("gray-0.25", "8x8", "a.png"), "no pattern \"gray-0.25\""},
        // Whatever the user typed stays on the one line, escaped.
        {single("gr\nid\x1b", "8x8", "a.png"), "no pattern \"gr\\nid\\x1B\""},
        // A terminal's CSI as UTF-8 and as a byte of no character, and UTF-8 that prints.
        {single("\xc2\x9b[2J\x9b", "8x8", "a.png"), "no pattern \"\\xC2\\x9B[2J\\x9B\""},
        {single("gr\xc3\xbc", "8x8", "a.png"), "no pattern \"gr\xc3\xbc\""},
        // Sizes.
        {single("101", "10x", "a.png"), "malformed size \"10x\": expected WxH"},
        {single("101", "x10", "a.png"), "malformed size \"x10\""},
        {single("101", "640", "a.png"), "malformed size \"640\""},
        {single("101", "640x480x2", "a.png"), "malformed size \"640x480x2\""},
        {single("101", " 640x480", "a.png"), "malformed size \" 640x480\""},
        {single("101", "+640x480", "a.png"), "malformed size \"+640x480\""},
        {single("101", "640.5x480", "a.png"), "malformed size \"640.5x480\""},
        {single("101", "640x480,", "a.png"), "malformed size \"\""},
        {single("101", "0x0", "a.png"), outOfRange},
        {single("101", "640x0", "a.png"), outOfRange},
        {single("101", "32768x1", "a.png"), outOfRange},
        {single("101", "1x32768", "a.png"), outOfRange},
        {single("101", "99999999999999999999999x1", "a.png"), outOfRange},
        {single("101", "16385x16384", "a.png"),
         "has 268451840 pixels, more than the limit of 268435456"},
        {single("101", "640x480,800x600", "a.png"), "several sizes need --pattern all"},
        {single("all", "640x480,640x480", "out"), "size 640x480 is listed twice"},
        {single("all", "8x8,0x8", "out"), outOfRange},
        // Outputs.
        {single("all", "8x8", "-"), "--output - takes one pattern at one size"},
        {single("101", "8x8", "new\nline/a.png"), "folder \"new\\nline\" does not exist"},
        {single("101", "8x8", std::string(256, 'n')), "a file name has at most 255 bytes"},
        {single("all", "8x8", "existing-folder/" + std::string(256, 'n')), "File name too long"},
        {single("101", "8x8", "existing-folder"), "\"existing-folder\" is a folder, not a file"},
        {single("101", "8x8", "nothing/"), "\"nothing/\" names no file"},
        {single("101", "8x8", "missing/a.png"), "folder \"missing\" does not exist"},
        {single("101", "8x8", "existing-file/a.png"), "\"existing-file\" is not a folder"},
        {single("101", "8x8", "/proc/karolux.png"), "cannot write in folder \"/proc\""},
        {single("all", "8x8", "existing-file"), "\"existing-file\" is not a folder"},
        {single("all", "8x8", "missing/out"), "folder \"missing\" does not exist"},
    };
    // These two must exist before the first run, as several cases name them as a folder or a file
    // standing in the way.
    fs::create_directory(work_ / "existing-folder");
    std::ofstream(work_ / "existing-file") << "kept";
    for (const Case& c : cases) {
        // The arguments are quoted in the trace so that empty ones and stray spaces can be seen
        // when a case fails.
        std::string line;
        for (const std::string& a : c.args) line += " '" + a + "'";
        SCOPED_TRACE("karolux-render" + line);
        ExpectRefusal(Run(c.args), c.message);
        // Files leaves folders out, so the empty folder needs the separate check that follows.
        EXPECT_EQ(Files(work_), std::vector<std::string>{"existing-file"});
        EXPECT_TRUE(fs::is_empty(work_ / "existing-folder"));
    }
    EXPECT_EQ(ReadAll(work_ / "existing-file"), "kept");
}

TEST_F(ExporterCli, RefusesAFolderItMayNotWriteIn) {
    // Root may write in any folder: it runs the exporter as a user.
    const uid_t user = ::geteuid() == 0 ? 65534 : 0;
    // The other user must be able to write in the working folder itself, so that a refusal can
    // come from the locked one alone.
    fs::permissions(work_, fs::perms::all);
    fs::create_directory(work_ / "locked");
    // Reading and entering are allowed but not writing, for the owner and for others alike: the
    // first applies when the tests run as a plain user, the second when root runs the exporter as
    // user 65534.
    fs::permissions(work_ / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    ExpectRefusal(Run({"--pattern", "101", "--size", "8x8", "--output", "locked/a.png"}, 0, user),
                  "cannot write in folder \"locked\": Permission denied");
    // A batch has to make its output folder first, so the same lack of permission is reported for
    // creating a folder and not for writing in one.
    ExpectRefusal(Run({"--pattern", "all", "--size", "8x8", "--output", "locked/out"}, 0, user),
                  "cannot create folder \"locked/out\": Permission denied");
    fs::permissions(work_ / "locked", fs::perms::owner_all);
    EXPECT_TRUE(Files(work_).empty());
}

// With a single size the pictures lie directly in the output folder, without a subfolder for the
// size.
TEST_F(ExporterCli, WritesEveryPatternAtOneSizeIntoTheFolder) {
    const Result r = Run({"--pattern", "all", "--size", "32x24", "--output", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "27 files written in out\n");
    EXPECT_EQ(r.err, "") << "no progress bar off a terminal";
    // This stops the test when a name is missing, before the loop below tries to read the pictures
    // one by one.
    ASSERT_EQ(Files(work_ / "out"), kFileNames);
    for (const std::string& name : kFileNames) {
        const kxtest::PngImage png = kxtest::ReadPng((work_ / "out" / name).string());
        EXPECT_TRUE(png.ok && png.rgb8 && png.width == 32 && png.height == 24) << name;
    }
}

TEST_F(ExporterCli, WritesEveryPatternAtEverySizeIntoSubfolders) {
    // Including the smallest screens and the longest sides, which no pattern may crash on.
    const std::vector<std::string> sizes = {"1x1",   "1x2",   "2x1",     "3x3",    "17x5",
                                            "1x300", "300x1", "32767x2", "2x32767"};
    std::string list;
    for (const std::string& s : sizes) list += (list.empty() ? "" : ",") + s;
    // Nine sizes of 27 patterns each make 243 files in one run.
    const Result r = Run({"--pattern", "all", "--size", list, "--output", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> expected;
    for (const std::string& s : sizes)
        for (const std::string& name : kFileNames) expected.push_back(s + "/" + name);
    // The order of the sizes as listed is not the order of their names as text: "17x5" comes
    // before "1x1", since the digit sorts before the letter.
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(Files(work_ / "out"), expected);
    for (const std::string& s : sizes) {
        // stoi stops at the first character that is no digit, so "32767x2" gives a width of 32767,
        // and what follows the x gives the height of 2.
        const int w = std::stoi(s), h = std::stoi(s.substr(s.find('x') + 1));
        for (const std::string& name : kFileNames) {
            const kxtest::PngImage png = kxtest::ReadPng((work_ / "out" / s / name).string());
            EXPECT_TRUE(png.ok && png.width == w && png.height == h) << s << "/" << name;
        }
    }
}

TEST_F(ExporterCli, AFailedFileStopsTheBatchAndLeavesOnlyWholeFiles) {
    // A target that takes nothing: the failure comes while the picture is written.
    fs::create_directories(work_ / "out" / "64x48");
    // /dev/full can be opened for writing but fails each write with "No space left on device". The
    // exporter writes through a link to a device, so the batch passes its checks beforehand and
    // breaks off in the middle.
    fs::create_symlink("/dev/full", work_ / "out" / "64x48" / "105-checker-fmax.png");
    const Result r = Run({"--pattern", "all", "--size", "64x48,32x24", "--output", "out"});
    ExpectRefusal(r, "cannot write \"out/64x48/105-checker-fmax.png\": No space left on device");
    // The link must not have been replaced by a picture, nor removed when the run cleaned up.
    EXPECT_TRUE(fs::is_symlink(work_ / "out" / "64x48" / "105-checker-fmax.png"));
    // The link itself is left out here, since its target is no regular file. How many other
    // pictures were finished before the failure depends on timing, so their number is not checked.
    for (const std::string& file : Files(work_)) {
        const kxtest::PngImage png = kxtest::ReadPng((work_ / file).string());
        EXPECT_TRUE(png.ok) << file;
    }
}

TEST_F(ExporterCli, ShowsProgressOnATerminal) {
    int terminal = -1;
    // The child gets the new terminal as its stdin, stdout and stderr, and the parent holds the
    // other end. Start cannot serve here, because it sends the output to files.
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child must leave through _exit and not through a gtest assertion, which would let a
        // second copy of the test program run on.
        if (::chdir(work_.c_str()) != 0) ::_exit(99);
        ::execl(KAROLUX_RENDER_BINARY, KAROLUX_RENDER_BINARY, "--pattern", "all", "--size", "8x8",
                "--output", "out", static_cast<char*>(nullptr));
        ::_exit(98);
    }
    std::string shown;
    char buffer[512];
    // On Linux the read fails once the child's side is closed, so an error counts as the end of
    // the output. Reading has to come before Wait: a child whose terminal buffer is full would
    // block and never exit.
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
    ::close(terminal);
    EXPECT_EQ(Wait(pid), 0);
    // Pieces are searched for, since the bar is drawn several times in one stream and the terminal
    // turns each newline into a carriage return and a newline.
    EXPECT_NE(shown.find("] 0/27"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[##############################] 27/27"), std::string::npos) << shown;
    EXPECT_NE(shown.find("27 files written in out"), std::string::npos) << shown;
}

// Every file in the tree is a whole PNG, and there is no other kind of entry but folders.
void ExpectOnlyWholePictures(const fs::path& folder) {
    // Unlike a loop over Files, this sees each entry, so a stray FIFO, socket or half-written
    // temporary file fails the check.
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_directory()) continue;
        EXPECT_TRUE(e.is_regular_file() && kxtest::ReadPng(e.path().string()).ok) << e.path();
    }
}

// Big screens in three sizes make a batch of 81 files, long enough for the signal to arrive while
// work is going on.
TEST_F(ExporterCli, AnInterruptedBatchLeavesOnlyWholeFiles) {
    const pid_t pid =
        Start({"--pattern", "all", "--size", "3840x2160,3840x2161,3841x2160", "--output", "out"},
              work_, logs_);
    // Interrupt it once it has written something.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        std::error_code ec;
        // The folder's existence is tested first because Files throws without it, and the exporter
        // may not have made it yet.
        writing = fs::exists(work_ / "out", ec) && !Files(work_ / "out").empty();
    }
    ASSERT_TRUE(writing);
    ::kill(pid, SIGINT);
    // 130 alone could also mean that the signal ended the program outright. The message checked
    // next shows that the program noticed it and stopped by itself.
    EXPECT_EQ(Wait(pid), 130);
    EXPECT_EQ(ReadAll(logs_ / "stderr"), "karolux-render: interrupted\n");
    // Two thirds of the 81 files: more than that would mean that the batch had run on after the
    // signal.
    EXPECT_LT(Files(work_ / "out").size(), 54u);
    ExpectOnlyWholePictures(work_);
}

// A kill cannot be caught: files are written unnamed, so that none is ever left half-written.
TEST_F(ExporterCli, AKilledBatchLeavesOnlyWholeFiles) {
    // The fixed seed gives the same delays on each run of the test, though where they hit the
    // exporter still varies with the machine.
    std::mt19937 random(12345);
    for (int round = 0; round < 12; ++round) {
        // A new folder for each round keeps the leftovers of all twelve for the one check at the
        // end.
        const fs::path out = work_ / ("out" + std::to_string(round));
        const pid_t pid =
            Start({"--pattern", "all", "--size", "1920x1080,640x480", "--output", out.string()},
                  work_, logs_);
        // The delay is below 60 ms, so a kill may come before the program has started, amid its
        // files or after its end.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
        ::kill(pid, SIGKILL);
        // The kill above cannot hit an unrelated process: a child that has already ended keeps its
        // id until it is waited for, which happens here. Such a child gives 0, a killed one 137.
        const int status = Wait(pid);
        EXPECT_TRUE(status == 128 + SIGKILL || status == 0) << status;
    }
    ExpectOnlyWholePictures(work_);
}

TEST_F(ExporterCli, TwoBatchesIntoOneNewFolderAtOnceBothSucceed) {
    for (int round = 0; round < 10; ++round) {
        const std::string out = "new" + std::to_string(round) + "/deeper";
        // The parent folder is made here but "deeper" is not, so both batches try to create it,
        // and one of them finds that it already exists.
        fs::create_directory(work_ / ("new" + std::to_string(round)));
        // The second batch needs logs of its own, or the two would empty and overwrite each
        // other's files.
        const fs::path logs2 = root_ / "logs2";
        fs::create_directories(logs2);
        const std::vector<std::string> args = {"--pattern",   "all",      "--size",
                                               "40x30,20x10", "--output", out};
        // Both are started before either is waited for, so that they overlap.
        const pid_t a = Start(args, work_, logs_), b = Start(args, work_, logs2);
        EXPECT_EQ(Wait(a), 0) << ReadAll(logs_ / "stderr");
        EXPECT_EQ(Wait(b), 0) << ReadAll(logs2 / "stderr");
        // Both batches write the same names, so there is one set of files, and a leftover
        // temporary file would make the number too high.
        EXPECT_EQ(Files(work_ / out).size(), 2 * render::Patterns().size());  // two sizes
    }
    ExpectOnlyWholePictures(work_);
}

TEST_F(ExporterCli, ARefusedBatchLeavesTheFolderAsItWas) {
    // The last file of the last size cannot be written: nothing is, and no folder is made.
    fs::create_directories(work_ / "out" / "16x16" / "120-both.png");
    fs::create_directories(work_ / "out" / "8x8");
    // This file belongs to the first size. A batch that wrote before it had checked all its
    // targets would have replaced it by the time it came to the folder in the way.
    std::ofstream(work_ / "out" / "8x8" / "101-grid.png") << "old";
    const Result r = Run({"--pattern", "all", "--size", "8x8,12x12,16x16", "--output", "out"});
    ExpectRefusal(r, "output \"out/16x16/120-both.png\" is a folder, not a file");
    EXPECT_EQ(Files(work_), std::vector<std::string>{"out/8x8/101-grid.png"});
    EXPECT_EQ(ReadAll(work_ / "out" / "8x8" / "101-grid.png"), "old");
    // 12x12 is the one size whose subfolder did not exist, and Files would not show an empty one.
    EXPECT_FALSE(fs::exists(work_ / "out" / "12x12"));

    // A missing output folder stays missing.
    const Result missing =
        Run({"--pattern", "all", "--size", "8x8", "--output", "out/8x8/101-grid.png/x"});
    // The parent of the wanted folder exists but is a regular file, so nothing can be made below
    // it.
    ExpectRefusal(missing, "\"out/8x8/101-grid.png\" is not a folder");
    EXPECT_EQ(Files(work_), std::vector<std::string>{"out/8x8/101-grid.png"});
}

// The picture made by id is the reference, and each spelling of the name must give the same bytes.
TEST_F(ExporterCli, TakesPatternsByNameInAnyCase) {
    const Result byId = Run({"--pattern", "111", "--size", "16x9", "--output", "id.png"});
    ASSERT_EQ(byId.status, 0) << byId.err;
    for (const char* name : {"gray-0-25", "GRAY-0-25", "Gray-0-25"}) {
        const Result r = Run({"--pattern", name, "--size", "16x9", "--output", "name.png"});
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(ReadAll(work_ / "name.png"), ReadAll(work_ / "id.png")) << name;
    }
    // The word for the whole set follows the same rule as the names.
    const Result all = Run({"--pattern", "ALL", "--size", "4x4", "--output", "out"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(Files(work_ / "out"), kFileNames);
}

TEST_F(ExporterCli, WritesToStandardOutput) {
    const Result file = Run({"--pattern", "grid", "--size", "64x48", "--output", "grid.png"});
    ASSERT_EQ(file.status, 0) << file.err;
    // A file written in the ordinary way is the reference for both routes to stdout.
    const std::string expected = ReadAll(work_ / "grid.png");
    // Through "-", and through /dev/stdout, which is a link to this process's descriptor: here
    // a regular file, written into rather than replaced.
    for (const char* output : {"-", "/dev/stdout"}) {
        // Start has sent stdout to a file in the logs, so Run returns the picture's bytes as
        // `out`. Any message mixed into them would break the comparison.
        const Result r = Run({"--pattern", "grid", "--size", "64x48", "--output", output});
        EXPECT_EQ(r.status, 0) << output << ": " << r.err;
        EXPECT_EQ(r.err, "") << output;
        // Compared inside EXPECT_TRUE so that a failure does not print two binary pictures.
        EXPECT_TRUE(r.out == expected) << output;
    }
    // Replacing a target by name, as is done for ordinary files, would have put a picture in the
    // place of the system's link when run as root.
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
}

// Each kind of target, what the run says, and what is left in the folder afterwards.
TEST_F(ExporterCli, WritesIntoEveryKindOfTarget) {
    const bool root = ::geteuid() == 0;
    // What a folder holds: each name with what it is ("png", "text", "fifo", "device", "folder",
    // "link to X") and, when not the usual 0644, its mode.
    auto listing = [](const fs::path& folder) {
        std::vector<std::string> entries;
        for (const auto& e : fs::directory_iterator(folder)) {
            // lstat describes a link itself and not what it leads to, which is what tells a link
            // that was replaced from one that was written through.
            struct stat st {};
            ::lstat(e.path().c_str(), &st);
            std::string what;
            if (S_ISLNK(st.st_mode))
                what = "link to " + fs::read_symlink(e.path()).string();
            else if (S_ISFIFO(st.st_mode))
                what = "fifo";
            else if (S_ISCHR(st.st_mode))
                what = "device";
            else if (S_ISDIR(st.st_mode))
                what = "folder";
            else
                what = kxtest::ReadPng(e.path().string()).ok ? "png" : "text " + ReadAll(e.path());
            // Modes are listed for regular files alone. The mask includes the set-id and sticky
            // bits, so a change in those shows as well.
            if (S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0644) {
                char mode[8];
                std::snprintf(mode, sizeof mode, " %04o", unsigned(st.st_mode & 07777));
                what += mode;
            }
            entries.push_back(e.path().filename().string() + ": " + what);
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    // `left` must be in sorted order, as `listing` sorts its entries. For a refusal it describes
    // the folder just as `setUp` left it.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> setUp;
        std::string output;
        int status;
        std::string message;  // for a refusal
        std::vector<std::string> left;
        bool asUser = false;  // run by an unprivileged user when the test runs as root
    };
    auto text = [](const fs::path& path, const char* t) { std::ofstream(path) << t; };
    ::umask(022);
    // The exporter inherits the umask of 022 set just above, so what counts as the usual mode does
    // not depend on the shell that runs the tests.
    const std::vector<Case> cases = {
        {"nothing there", [](const fs::path&) {}, "a.png", 0, "", {"a.png: png"}},
        {"a name of 255 bytes",
         [](const fs::path&) {},
         std::string(251, 'n') + ".png",
         0,
         "",
         {std::string(251, 'n') + ".png: png"}},
        {"a name with a newline",
         [](const fs::path&) {},
         "new\nline.png",
         0,
         "",
         {"new\nline.png: png"}},
        {"a regular file",
         [&](const fs::path& d) { text(d / "a.png", "old"); },
         "a.png",
         0,
         "",
         {"a.png: png"}},
        {"a file of mode 0600",
         [&](const fs::path& d) {
             text(d / "a.png", "old");
             // The replacement has to take over this mode, so a private file does not become
             // readable to others when it is exported again.
             fs::permissions(d / "a.png", fs::perms::owner_read | fs::perms::owner_write);
         },
         "a.png",
         0,
         "",
         {"a.png: png 0600"}},
        {"a file with a second hard link",
         [&](const fs::path& d) {
             text(d / "a.png", "old");
             // After the run the second name still holds the old text: the new picture is a new
             // file put under the first name, not bytes written into the shared one.
             fs::create_hard_link(d / "a.png", d / "b.png");
         },
         "a.png",
         0,
         "",
         {"a.png: png", "b.png: text old"}},
        {"a link to a file",
         [&](const fs::path& d) {
             text(d / "kept.txt", "old");
             // A link to a regular file is itself replaced and its target kept, whereas a link to
             // a device, as in AFailedFileStopsTheBatchAndLeavesOnlyWholeFiles, is written
             // through.
             fs::create_symlink("kept.txt", d / "a.png");
         },
         "a.png",
         0,
         "",
         {"a.png: png", "kept.txt: text old"}},
        {"a dangling link",
         [](const fs::path& d) { fs::create_symlink("gone.txt", d / "a.png"); },
         "a.png",
         0,
         "",
         {"a.png: png"}},
        {"a folder",
         [](const fs::path& d) { fs::create_directory(d / "a.png"); },
         "a.png",
         2,
         "output \"a.png\" is a folder, not a file",
         {"a.png: folder"}},
        {"a link to a folder",
         [](const fs::path& d) {
             fs::create_directory(d / "sub");
             // A link to a folder is refused, unlike the links above, and must still be in place
             // afterwards.
             fs::create_directory_symlink("sub", d / "a.png");
         },
         "a.png",
         2,
         "is a link to a folder",
         {"a.png: link to sub", "sub: folder"}},
        {"in a missing folder",
         [](const fs::path&) {},
         "missing/a.png",
         2,
         "folder \"missing\" does not exist",
         {}},
        {"in a read-only folder",
         [](const fs::path& d) {
             fs::create_directory(d / "ro");
             // Root is not held back by this mode, which is why the case ends with `asUser` set.
             fs::permissions(d / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
         },
         "ro/a.png",
         2,
         "cannot write in folder \"ro\": Permission denied",
         {"ro: folder"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, since most of them use the same name for
        // different things.
        fs::remove_all(work_);
        fs::create_directories(work_);
        fs::permissions(work_, fs::perms::all);  // for the unprivileged user
        c.setUp(work_);
        const Result r = Run({"--pattern", "104", "--size", "4x4", "--output", c.output}, 0,
                             c.asUser && root ? 65534 : 0);
        if (c.status == 0) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
        } else {
            ExpectRefusal(r, c.message);
        }
        // Checked after refusals too, where it shows that nothing was added or changed.
        EXPECT_EQ(listing(work_), c.left);
    }

    // A FIFO is written into, for the reader at its other end.
    fs::remove_all(work_);
    fs::create_directories(work_);
    ASSERT_EQ(::mkfifo((work_ / "a.png").c_str(), 0644), 0);
    std::string read;
    // The reader needs a thread of its own, because opening a FIFO blocks until its other end is
    // opened as well. ReadAll ends when the exporter closes its side.
    std::thread reader([&] { read = ReadAll(work_ / "a.png"); });
    const Result r = Run({"--pattern", "104", "--size", "4x4", "--output", "a.png"});
    // `read` is filled by the thread, so it must not be looked at before the join.
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    // The PNG reader takes a path, so the bytes are saved first, in the logs folder to keep them
    // out of the listing below.
    std::ofstream(logs_ / "fifo.png", std::ios::binary) << read;
    EXPECT_TRUE(kxtest::ReadPng((logs_ / "fifo.png").string()).ok);
    EXPECT_EQ(listing(work_), std::vector<std::string>{"a.png: fifo"});

    // A device node, our own null device in our own folder.
    if (!root) GTEST_SKIP() << "only root makes device nodes";
    // Major 1, minor 3 is the null device on Linux. With a node of its own the test does not put
    // the system's /dev/null at stake, should the exporter replace its target.
    ASSERT_EQ(::mknod((work_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    const Result device = Run({"--pattern", "104", "--size", "64x64", "--output", "null"});
    EXPECT_EQ(device.status, 0) << device.err;
    // The FIFO is still there from the step before, as the folder was not emptied in between.
    EXPECT_EQ(listing(work_), (std::vector<std::string>{"a.png: fifo", "null: device"}));
}

TEST_F(ExporterCli, SaysSoWhenMemoryRunsOut) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
#endif
    // 16384 x 16384 is within the limits, but its 1 GiB of pixels are not to be had.
    const Result r =
        Run({"--pattern", "101", "--size", "16384x16384", "--output", "big.png"}, 256u << 20);
    // The address space is limited to 256 MiB, a quarter of what the pixels alone need at 4 bytes
    // each, so the allocation fails however much memory the machine has.
    ExpectRefusal(r, "not enough memory to render a 16384x16384 screen");
    // Not even an empty or partial file may remain when the screen could not be rendered.
    EXPECT_TRUE(Files(work_).empty());
}

TEST_F(ExporterCli, RendersOneLargeScreenAtATimeWhereOnlyOneFits) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
#endif
    // What `ulimit -v 3000000` allows: room for about two such screens, not one a core.
    const Result r = Run({"--pattern", "all", "--size", "16384x16384", "--output", "big"},
                         rlim_t{3000000} * 1024);
    // 3000000 * 1024 is 3072000000 bytes. Two screens of 1 GiB fit into that with some room for
    // threads, while three would need 3221225472 for their pixels alone, so a batch that took one
    // screen for each core would run out on a machine with more than two.
    ASSERT_EQ(r.status, 0) << r.err;
    // All 27 must be there: the batch has to get by with fewer screens at once, not leave any out.
    EXPECT_EQ(Files(work_ / "big"), kFileNames);
}

}  // namespace
