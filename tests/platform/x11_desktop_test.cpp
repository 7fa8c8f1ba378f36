// The X11 bindings against a real X server (Xvfb, started per test suite):
// key grabs by two clients, hotkey events from XTest key presses, and the
// window in front read without a window manager.

#include "platform/linux/x11_desktop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "support/child_process.h"

namespace tessellink {
namespace {

using namespace std::chrono_literals;

// Control plus Mod1 are the hotkey's modifiers; B's raw grabs below use the same mask so that they
// collide exactly with A's variants.
constexpr uint16_t kCtrlAlt = kXControlMask | kXMod1Mask;
// The key is given by keysym; for Latin-1 letters the keysym equals the character code, so 'b'
// names the B key.
const TXHotkey kHotkey{'b', kCtrlAlt};

class X11DesktopTest : public ::testing::Test {
 protected:
  // -displayfd 1 makes Xvfb pick a free display and write its number and a newline to standard
  // output once it accepts clients. -noreset stops it from resetting each time the last client of
  // a test disconnects. If Xvfb is missing or reports nothing within 20 s, display_ stays empty
  // and every test skips.
  static void SetUpTestSuite() {
    if (!test::FindProgram("Xvfb")) return;
    server_ = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (server_->Output().find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    const std::string out = server_->Output();
    // An output of 99 followed by a newline gives the display name ":99".
    if (out.find('\n') != std::string::npos) display_ = ":" + out.substr(0, out.find('\n'));
  }
  static void TearDownTestSuite() { server_.reset(); }

  // Two independent connections stand for two programs; both use the root window of A's first
  // screen, which is the one screen Xvfb was given.
  void SetUp() override {
    if (display_.empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    for (auto* c : {&a_, &b_}) {
      *c = xcb_connect(display_.c_str(), nullptr);
      ASSERT_EQ(xcb_connection_has_error(*c), 0);
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(a_)).data->root;
    desktopA_ = std::make_unique<TX11Desktop>(a_, root_);
    desktopB_ = std::make_unique<TX11Desktop>(b_, root_);
  }
  // The desktops go first, while the connections they were built on are still open; a connection
  // that was never made is skipped.
  void TearDown() override {
    desktopA_.reset();
    desktopB_.reset();
    if (a_) xcb_disconnect(a_);
    if (b_) xcb_disconnect(b_);
  }

  // A raw grab by client B, as another program would hold it.
  bool RawGrabByB(uint16_t modifiers) {
    // Takes the first keycode that B's keymap gives for 'b', then grabs it on the root with the
    // given modifiers. xcb_request_check waits for the server's answer, so a grab that collides
    // with another client's comes back as an error and the result is false.
    xcb_keycode_t* codes = nullptr;
    auto* symbols = xcb_key_symbols_alloc(b_);
    codes = xcb_key_symbols_get_keycode(symbols, 'b');
    const xcb_keycode_t code = codes[0];
    std::free(codes);
    xcb_key_symbols_free(symbols);
    xcb_generic_error_t* error = xcb_request_check(
        b_, xcb_grab_key_checked(b_, 1, root_, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(error);
    return error == nullptr;
  }

  // The hotkey events client A gets within `wait`.
  std::vector<TX11Desktop::TKeyEvent> EventsOfA(std::chrono::milliseconds wait) {
    // Keeps reading for the whole wait rather than stopping at the first event, so a test also
    // sees extra or missing events. Each event goes through HotkeyEventOf with the one grabbed
    // hotkey and is then freed; between drains, poll waits at most 20 ms for more.
    std::vector<TX11Desktop::TKeyEvent> out;
    const TXHotkey grabbed[] = {kHotkey};
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(a_)) {
        if (auto k = desktopA_->HotkeyEventOf(e, grabbed)) out.push_back(*k);
        std::free(e);
      }
      pollfd p{xcb_get_file_descriptor(a_), POLLIN, 0};
      poll(&p, 1, 20);
    }
    return out;
  }

  static inline std::unique_ptr<test::ChildProcess> server_;
  static inline std::string display_;
  xcb_connection_t* a_ = nullptr;
  xcb_connection_t* b_ = nullptr;
  xcb_window_t root_ = 0;
  std::unique_ptr<TX11Desktop> desktopA_, desktopB_;
};

TEST_F(X11DesktopTest, GrabCoversCapsLockAndNumLockAndAHeldOneIsReported) {
  // Grab must take Ctrl+Alt+B under every lock-key combination; the raw grabs by B that follow
  // must each fail.
  ASSERT_EQ(desktopA_->Grab(kHotkey), TGrabResult::Grabbed);
  // Every variant is A's: another program gets none of them.
  EXPECT_FALSE(RawGrabByB(kCtrlAlt));
  EXPECT_FALSE(RawGrabByB(kCtrlAlt | kXLockMask));
  EXPECT_FALSE(RawGrabByB(kCtrlAlt | XCB_MOD_MASK_2));  // Num Lock in the server's usual map
  EXPECT_FALSE(RawGrabByB(kCtrlAlt | XCB_MOD_MASK_2 | kXLockMask));
  EXPECT_EQ(desktopB_->Grab(kHotkey), TGrabResult::HeldByAnother);
  desktopA_->Ungrab(kHotkey);
  EXPECT_EQ(desktopB_->Grab(kHotkey), TGrabResult::Grabbed);
  EXPECT_EQ(desktopA_->Grab({0x1008FF00, kCtrlAlt}), TGrabResult::NoKey);  // no key for it
}

TEST_F(X11DesktopTest, PartlyHeldHotkeyLeavesNothingGrabbed) {
  // Another program holds only the Caps Lock variant.
  ASSERT_TRUE(RawGrabByB(kCtrlAlt | kXLockMask));
  // One variant held by another client is enough for HeldByAnother.
  EXPECT_EQ(desktopA_->Grab(kHotkey), TGrabResult::HeldByAnother);
  // A round trip on A's connection: its releases reach the server before B asks.
  std::free(xcb_get_input_focus_reply(a_, xcb_get_input_focus(a_), nullptr));
  EXPECT_TRUE(RawGrabByB(kCtrlAlt)) << "the variants A did get were let go";
}

TEST_F(X11DesktopTest, XTestKeysFireTheHotkeyPressThenRelease) {
  ASSERT_TRUE(desktopB_->HasXTest());
  ASSERT_EQ(desktopA_->Grab(kHotkey), TGrabResult::Grabbed);
  // The grabs must reach the server before B's injected key presses do.
  xcb_flush(a_);
  // B injects the keys through XTest, as a user would type them; only the press and the release of
  // b while Ctrl and Alt are down are hotkey events.
  desktopB_->SendKeys({{kXkControlL, true}, {kXkAltL, true}, {'b', true}, {'b', false}, {kXkAltL, false},
                       {kXkControlL, false}});
  const auto events = EventsOfA(1500ms);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].press);
  EXPECT_FALSE(events[1].press);
  EXPECT_EQ(events[0].hotkey, kHotkey);
  // Once B has released every key, A sees no modifier held.
  EXPECT_FALSE(desktopA_->ModifiersDown());
  // Without Alt the key is not the hotkey.
  desktopB_->SendKeys({{kXkControlL, true}, {'b', true}, {'b', false}, {kXkControlL, false}});
  EXPECT_TRUE(EventsOfA(300ms).empty());
}

TEST_F(X11DesktopTest, WindowInFrontFallsBackToTheInputFocusWithoutAWindowManager) {
  const xcb_window_t top = xcb_generate_id(b_);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(b_)).data;
  xcb_create_window(b_, XCB_COPY_FROM_PARENT, top, root_, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, nullptr);
  // WM_CLASS holds two NUL-terminated strings, instance then class; sizeof counts the literal's
  // final NUL, so both strings are terminated.
  const char wmClass[] = "Navigator\0firefox-esr";
  xcb_change_property(b_, XCB_PROP_MODE_REPLACE, top, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                      wmClass);
  const std::string caption = "Seite \u2014 Mozilla Firefox";
  auto atom = [&](const char* name) {
    auto* r = xcb_intern_atom_reply(b_, xcb_intern_atom(b_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r->atom;
    std::free(r);
    return a;
  };
  xcb_change_property(b_, XCB_PROP_MODE_REPLACE, top, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                      caption.size(), caption.data());
  // The focus on a child inside the application's window.
  const xcb_window_t child = xcb_generate_id(b_);
  xcb_create_window(b_, XCB_COPY_FROM_PARENT, child, top, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, nullptr);
  xcb_map_window(b_, top);
  xcb_map_window(b_, child);
  // Round trips on B: the maps are done before the focus is set, because the server refuses focus
  // to a window that is not viewable, and the focus is set before A asks for it.
  std::free(xcb_get_input_focus_reply(b_, xcb_get_input_focus(b_), nullptr));
  xcb_set_input_focus(b_, XCB_INPUT_FOCUS_PARENT, child, XCB_CURRENT_TIME);
  std::free(xcb_get_input_focus_reply(b_, xcb_get_input_focus(b_), nullptr));

  const TWindowId front = desktopA_->ActiveWindow();
  // The top-level window is reported, not the focused child.
  EXPECT_EQ(front, top);
  const TWindowClass cls = desktopA_->ClassOf(front);
  EXPECT_EQ(cls.instance, "Navigator");
  EXPECT_EQ(cls.className, "firefox-esr");
  EXPECT_EQ(desktopA_->CaptionOf(front), caption);
  EXPECT_EQ(PageTitleOf(cls, desktopA_->CaptionOf(front)), "Seite");
  // Without this the window would outlive the test on the shared server.
  xcb_destroy_window(b_, top);
  xcb_flush(b_);
}

}  // namespace
}  // namespace tessellink
