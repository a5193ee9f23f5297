// How the program starts and what it shows over the pattern: the command line's pattern, monitor
// and slideshow, the hint at start and the help box, which never touch the pattern's pixels and go
// at the next key or click.
#include <gtest/gtest.h>

#include "platform/desktop.h"
#include "shell/commands.h"
#include "shell/keys.h"
#include "shell_session.h"

namespace {

using namespace platform;
using kxtest::RunningApp;
using Overlay = shell::TKaroluxWindow::Overlay;

shell::StartOptions FromCommandLine(std::vector<std::string_view> args) {
    const shell::ParsedCommandLine parsed = shell::ParseCommandLine(args, nullptr);
    EXPECT_EQ(parsed.error, "");
    return parsed.line.start;
}

void Click(HWND hwnd, UINT message) {
    SendMessage(hwnd, message, 0, LPARAM(MAKELONG(300, 200)));
}

// Started with nothing on the command line: the one-line hint in the bottom left corner for three
// seconds, then the test card as it is.
TEST(StartHint, ShowsForThreeSecondsInACornerOverThePattern) {
    RunningApp running(FromCommandLine({}));
    const HWND hwnd = running.Hwnd();
    EXPECT_EQ(GetOverlayText(hwnd), "Left click: patterns \u00B7 F1: help \u00B7 Esc: quit");
    EXPECT_EQ(null::GetOverlayCorner(hwnd), OverlayCorner::BottomLeft);
    EXPECT_EQ(kxtest::DiffersFromPattern(hwnd, shell::CM_KAROLUX), 0);
    null::AdvanceTime(2999);
    EXPECT_NE(GetOverlayText(hwnd), "");
    null::AdvanceTime(1);
    EXPECT_EQ(GetOverlayText(hwnd), "");
    EXPECT_EQ(running.Window().ShownOverlay(), Overlay::None);
    null::Pump();
    EXPECT_EQ(kxtest::DiffersFromPattern(hwnd, shell::CM_KAROLUX), 0);
}

// A key or a click before then takes it away and does its own work; it swallows nothing.
TEST(StartHint, GoesAtAKeyOrAClickThatStillDoesItsWork) {
    {
        RunningApp running(FromCommandLine({}));
        null::PressKey(running.Hwnd(), 'I');
        EXPECT_EQ(running.Window().ShownOverlay(), Overlay::Facts);
        EXPECT_EQ(null::GetOverlayCorner(running.Hwnd()), OverlayCorner::TopLeft);
    }
    {
        RunningApp running(FromCommandLine({}));
        null::PressKey(running.Hwnd(), VK_RIGHT);
        EXPECT_EQ(GetOverlayText(running.Hwnd()), "");
        EXPECT_EQ(running.Window().TestId(), shell::CM_GRID);
    }
    {
        RunningApp running(FromCommandLine({}));
        CallRecorder recorder;
        Click(running.Hwnd(), WM_LBUTTONDOWN);
        EXPECT_EQ(GetOverlayText(running.Hwnd()), "");
        EXPECT_EQ(recorder.CallsNamed("TrackPopupMenu").size(), 1u)
            << "the menu opens all the same";
    }
}

TEST(StartHint, IsNotShownWhenTheCommandLineChoseWhatToShow) {
    for (auto args : {std::vector<std::string_view>{"--pattern", "red"},
                      std::vector<std::string_view>{"--slideshow", "5"}}) {
        RunningApp running(FromCommandLine(args));
        EXPECT_EQ(GetOverlayText(running.Hwnd()), "") << args[0];
    }
    RunningApp running(FromCommandLine({"--monitor", "1"}));
    EXPECT_NE(GetOverlayText(running.Hwnd()), "") << "the monitor alone chooses no pattern";
}

// F1 and '?' list every key and mouse action in two columns, the About line last; the box stays
// until the next key or click, which does its own work, and the pattern's pixels stay as they are.
TEST(Help, ListsTheKeysInTwoColumnsUntilTheNextKeyOrClick) {
    RunningApp running;
    auto& w = running.Window();
    const HWND hwnd = running.Hwnd();
    kxtest::Command(hwnd, shell::CM_GAMMA);
    null::Pump();
    for (WORD key : {VK_F1, VK_OEM_2}) {
        SCOPED_TRACE(key);
        null::PressKey(hwnd, key,
                       key == VK_OEM_2 ? std::initializer_list<WORD>{VK_SHIFT}
                                       : std::initializer_list<WORD>{});
        const std::string text = GetOverlayText(hwnd);
        EXPECT_EQ(null::GetOverlayCorner(hwnd), OverlayCorner::TopLeft);
        std::vector<std::string> lines;
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        ASSERT_EQ(lines.size(), std::size(shell::kHelpRows) + 1);
        for (std::size_t i = 0; i < std::size(shell::kHelpRows); ++i)
            EXPECT_EQ(lines[i], std::string(shell::kHelpRows[i].input) + "\t" +
                                    std::string(shell::kHelpRows[i].does));
        EXPECT_EQ(lines.back(), "A (or the picture at the top of the menu) opens About");
        null::Pump();
        EXPECT_EQ(kxtest::DiffersFromPattern(hwnd, shell::CM_GAMMA), 0);
        null::AdvanceTime(60000);
        EXPECT_EQ(w.ShownOverlay(), Overlay::Help) << "no time limit";
        // F1 again only takes it away.
        null::PressKey(hwnd, VK_F1);
        EXPECT_EQ(GetOverlayText(hwnd), "");
        EXPECT_EQ(w.TestId(), shell::CM_GAMMA);
    }
    // Any other key takes it away and does its work; so does a click.
    null::PressKey(hwnd, VK_F1);
    null::PressKey(hwnd, VK_LEFT);
    EXPECT_EQ(GetOverlayText(hwnd), "");
    EXPECT_EQ(w.TestId(), shell::CM_GRID);
    null::PressKey(hwnd, VK_F1);
    Click(hwnd, WM_MBUTTONDOWN);
    EXPECT_EQ(GetOverlayText(hwnd), "");
    null::Pump();
    EXPECT_EQ(kxtest::DiffersFromPattern(hwnd, shell::CM_GRID), 0);
}

// Every key binding's action is one the help names: a key added without a line fails here.
TEST(Help, NamesEveryBoundAction) {
    using shell::KeyAction;
    auto named = [](KeyAction a) -> std::string_view {
        switch (a) {
            case KeyAction::Close:
                return "Esc";
            case KeyAction::Next:
                return "Page Down";
            case KeyAction::Previous:
                return "Page Up";
            case KeyAction::TestCard:
                return "Home";
            case KeyAction::Menu:
                return "Shift+F10";
            case KeyAction::About:
                return "A";
            case KeyAction::NextMonitor:
                return "Tab";
            case KeyAction::Overlay:
                return "I";
            case KeyAction::Help:
                return "F1, ?";
        }
        return {};
    };
    for (const shell::KeyBinding& b : shell::kKeyBindings) {
        const std::string_view key = named(b.action);
        bool found = shell::kHelpLastLine.starts_with(key);
        for (const shell::HelpRow& r : shell::kHelpRows) found |= r.input.find(key) != r.input.npos;
        EXPECT_TRUE(found) << "key " << b.key;
    }
}

TEST(CommandLineStart, StartsOnThePatternGivenByIdOrName) {
    for (auto [given, id] :
         {std::pair{"114", shell::CM_RED}, std::pair{"Gray-0-75", shell::CM_GRAY75}}) {
        RunningApp running(FromCommandLine({"--pattern", given}));
        EXPECT_EQ(running.Window().TestId(), id);
        EXPECT_EQ(kxtest::DiffersFromPattern(running.Hwnd(), id), 0) << given;
    }
}

// Every SECONDS the next pattern in menu order, through the menu's command, until a key or click.
TEST(Slideshow, StepsInMenuOrderUntilAKeyOrClick) {
    RunningApp running(FromCommandLine({"--slideshow", "0.5", "--pattern", "116"}));
    auto& w = running.Window();
    const HWND hwnd = running.Hwnd();
    EXPECT_EQ(w.TestId(), shell::CM_BLUE);
    null::AdvanceTime(499);
    EXPECT_EQ(w.TestId(), shell::CM_BLUE);
    null::AdvanceTime(1);
    EXPECT_EQ(w.TestId(), shell::CM_DOTS) << "out of the submenu, as the menu reads";
    null::Pump();
    EXPECT_EQ(kxtest::DiffersFromPattern(hwnd, shell::CM_DOTS), 0);
    null::AdvanceTime(1000);
    EXPECT_EQ(w.TestId(), shell::CM_HLINES);
    // A modifier alone is no key; any other key ends it, and does its work.
    null::PressKey(hwnd, VK_SHIFT, {VK_SHIFT});
    EXPECT_TRUE(w.SlideshowRuns());
    null::PressKey(hwnd, VK_LEFT);
    EXPECT_FALSE(w.SlideshowRuns());
    EXPECT_EQ(w.TestId(), shell::CM_DOTS2);
    null::AdvanceTime(10000);
    EXPECT_EQ(w.TestId(), shell::CM_DOTS2);
    EXPECT_FALSE(null::TimerPeriod(hwnd, shell::TKaroluxWindow::kSlideshowTimer));

    // A click ends it as well.
    RunningApp clicked(FromCommandLine({"--slideshow", "1"}));
    null::OnMenu([](const null::TrackedMenu&) { return 0u; });
    Click(clicked.Hwnd(), WM_LBUTTONDOWN);
    null::AdvanceTime(5000);
    EXPECT_EQ(clicked.Window().TestId(), shell::CM_KAROLUX);
}

// Steps longer than a timer can run (16 bits of milliseconds) come on time all the same.
TEST(Slideshow, LongStepsComeOnTime) {
    RunningApp running(FromCommandLine({"--slideshow", "150.25"}));
    auto& w = running.Window();
    for (int step = 1; step <= 3; ++step) {
        null::AdvanceTime(150249);
        EXPECT_EQ(w.TestId(), shell::kPatternOrder[step - 1].id) << step;
        null::AdvanceTime(1);
        EXPECT_EQ(w.TestId(), shell::kPatternOrder[step].id) << step;
    }
}

// Opened on the monitor of choice from the first paint, at that monitor's size.
TEST(CommandLineStart, OpensOnTheMonitorOfChoice) {
    null::Reset();
    null::SetMonitors({null::Monitor{"LEFT", 0, 0, 800, 600},
                       null::Monitor{"RIGHT", 800, 0, 1024, 768, 1.0, 75.0}});
    std::string error;
    shell::StartOptions start = kxtest::WithoutHint();
    start.monitor = shell::ChooseMonitor("right", error).value_or(0);
    ASSERT_NE(start.monitor, 0);
    {
        shell::TKaroluxApp app("Karolux", resources::KaroluxInstance(), 0, "", SW_SHOWNORMAL,
                               start);
        app.InitInstance();
        null::Pump();
        const HWND hwnd = app.MainWindow->HWindow;
        EXPECT_EQ(MonitorFromWindow(hwnd), start.monitor);
        RECT client;
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, 1024);
        EXPECT_EQ(client.bottom, 768);
        EXPECT_EQ(kxtest::DiffersFromPattern(hwnd, shell::CM_KAROLUX), 0);
        null::PressKey(hwnd, 'I');
        EXPECT_EQ(GetOverlayText(hwnd).substr(0, 17), "Monitor 2: RIGHT\n");
    }
    null::Pump();
    EXPECT_EQ(null::Reset(), 0);
}

}  // namespace
