/*
 * Keeps one window system in memory for the whole test program and starts an application on it for
 * each RunningApp. The window system's state is shared, so it is reset before the application is
 * made and again after it is gone. Between the two, tests send commands to the window and compare
 * its pixels with a freshly painted pattern.
 */
#include "shell_session.h"

namespace kxtest {

namespace {

class ShellEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        // Static, so the arguments outlive SetUp for as long as the window system may refer to
        // them.
        static int argc = 1;
        static char name[] = "karolux_shell_tests";
        static char* argv[] = {name, nullptr};
        windows_ = std::make_unique<platform::WindowSystem>(argc, argv);
    }
    void TearDown() override { windows_.reset(); }

  private:
    std::unique_ptr<platform::WindowSystem> windows_;
};
// Registered before main runs; GoogleTest owns and deletes the environment.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

}  // namespace

RunningApp::RunningApp(shell::StartOptions start) {
    platform::null::Reset();
    app = std::make_unique<shell::TKaroluxApp>("Karolux", resources::KaroluxInstance(), 0, "",
                                               platform::SW_SHOWNORMAL, start);
    app->InitInstance();
    platform::null::Pump();
}

RunningApp::~RunningApp() {
    // The application goes first, so that the pump handles what its closing leaves queued before
    // the reset counts unused answers.
    app.reset();
    platform::null::Pump();
    EXPECT_EQ(platform::null::Reset(), 0) << "answers for a menu, dialog or idle loop never asked";
}

shell::TKaroluxWindow& RunningApp::Window() const {
    return *static_cast<shell::TKaroluxWindow*>(app->MainWindow);
}

int DiffersFromPattern(platform::HWND hwnd, platform::WORD id) {
    const platform::Surface* surface = platform::null::WindowSurface(hwnd);
    // Also -1 when the window has no surface, so 0 always means a real comparison.
    if (!surface) return -1;
    const std::vector<platform::COLORREF> shown = platform::null::Capture(hwnd);
    const Screenshot expected =
        PaintPattern(id, surface->Width(), surface->Height(), surface->ChannelBits());
    if (expected.pixels.size() != shown.size()) return -1;
    int differ = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) differ += shown[i] != expected.pixels[i];
    return differ;
}

void Command(platform::HWND hwnd, platform::WORD id) {
    platform::SendMessage(hwnd, platform::WM_COMMAND, id, 0);
}

}  // namespace kxtest
