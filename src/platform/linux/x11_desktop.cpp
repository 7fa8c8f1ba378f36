#include "platform/linux/x11_desktop.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tessellink {

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Take(T* reply) {
  return Reply<T>(reply, &std::free);
}

constexpr uint16_t kModifierKeys = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

}  // namespace

TX11Desktop::TX11Desktop(xcb_connection_t* connection, xcb_window_t root) : c_(connection), root_(root) {
  symbols_ = xcb_key_symbols_alloc(c_);
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_test_id);
  xtest_ = ext && ext->present;
}

TX11Desktop::~TX11Desktop() {
  if (symbols_) xcb_key_symbols_free(symbols_);
}

xcb_atom_t TX11Desktop::Atom(const char* name) {
  auto reply = Take(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                          nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<uint8_t> TX11Desktop::Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                           uint32_t length) {
  auto reply = Take(xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, property, type, 0, length), nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) return {};
  const auto* data = static_cast<const uint8_t*>(xcb_get_property_value(reply.get()));
  const int bytes = xcb_get_property_value_length(reply.get());
  return std::vector<uint8_t>(data, data + (bytes > 0 ? bytes : 0));
}

// The focus may rest on a child of the application's window; its class is
// on the top-level window the window manager knows.
xcb_window_t TX11Desktop::ClientOf(xcb_window_t window) {
  const xcb_atom_t wmState = Atom("WM_STATE");
  for (int depth = 0; window != XCB_WINDOW_NONE && window != root_ && depth < 32; ++depth) {
    if (!Property(window, wmState, XCB_ATOM_ANY, 1).empty() ||
        !Property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 1).empty())
      return window;
    auto tree = Take(xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr));
    if (!tree) break;
    window = tree->parent;
  }
  return XCB_WINDOW_NONE;
}

TWindowId TX11Desktop::ActiveWindow() {
  const std::vector<uint8_t> active = Property(root_, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
  if (active.size() >= 4) {
    xcb_window_t w;
    std::memcpy(&w, active.data(), 4);
    if (w != XCB_WINDOW_NONE) return w;
  }
  auto focus = Take(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) return 0;
  return ClientOf(focus->focus);
}

TWindowId TX11Desktop::WindowInFrontOfOthers(uint32_t ownProcess) {
  const xcb_atom_t pidAtom = Atom("_NET_WM_PID");
  const xcb_atom_t typeAtom = Atom("_NET_WM_WINDOW_TYPE");
  const xcb_atom_t normal = Atom("_NET_WM_WINDOW_TYPE_NORMAL");
  const xcb_atom_t stateAtom = Atom("_NET_WM_STATE");
  const xcb_atom_t hidden = Atom("_NET_WM_STATE_HIDDEN");
  auto ours = [&](xcb_window_t w) {
    const std::vector<uint8_t> pid = Property(w, pidAtom, XCB_ATOM_CARDINAL, 1);
    uint32_t value = 0;
    if (pid.size() >= 4) std::memcpy(&value, pid.data(), 4);
    return value == ownProcess;
  };
  auto ordinary = [&](xcb_window_t w) {
    const std::vector<uint8_t> types = Property(w, typeAtom, XCB_ATOM_ATOM, 16);
    if (types.size() >= 4) {
      xcb_atom_t first;
      std::memcpy(&first, types.data(), 4);
      if (first != normal) return false;
    }
    const std::vector<uint8_t> states = Property(w, stateAtom, XCB_ATOM_ATOM, 32);
    for (std::size_t i = 0; i + 4 <= states.size(); i += 4) {
      xcb_atom_t s;
      std::memcpy(&s, states.data() + i, 4);
      if (s == hidden) return false;
    }
    return true;
  };
  const TWindowId active = ActiveWindow();
  if (active != 0 && !ours(active) && ordinary(active)) return active;
  const std::vector<uint8_t> stacking = Property(root_, Atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 1024);
  for (std::size_t i = stacking.size() / 4; i-- > 0;) {
    xcb_window_t w;
    std::memcpy(&w, stacking.data() + i * 4, 4);
    if (!ours(w) && ordinary(w)) return w;
  }
  return 0;
}

TWindowClass TX11Desktop::ClassOf(TWindowId window) {
  TWindowClass result;
  if (window == 0) return result;
  const std::vector<uint8_t> value = Property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
  const std::string text(value.begin(), value.end());
  const std::size_t nul = text.find('\0');
  result.instance = text.substr(0, nul);
  if (nul != std::string::npos) {
    std::string rest = text.substr(nul + 1);
    const std::size_t end = rest.find('\0');
    result.className = rest.substr(0, end);
  }
  return result;
}

std::string TX11Desktop::CaptionOf(TWindowId window) {
  if (window == 0) return {};
  std::vector<uint8_t> value = Property(window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"));
  if (value.empty()) value = Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
  return std::string(value.begin(), value.end());
}

void TX11Desktop::Activate(TWindowId window) {
  if (window == 0) return;
  // Source 2 (a pager): window managers that guard the focus against
  // programs still follow it.
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = Atom("_NET_ACTIVE_WINDOW");
  message.data.data32[0] = 2;
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c_);
}

std::vector<xcb_keycode_t> TX11Desktop::KeycodesOf(uint32_t keysym) {
  std::vector<xcb_keycode_t> out;
  if (!symbols_) return out;
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
  if (!codes) return out;
  for (xcb_keycode_t* k = codes; *k != XCB_NO_SYMBOL; ++k) out.push_back(*k);
  std::free(codes);
  return out;
}

void TX11Desktop::SendKeys(const TKeyStrokes& keys) {
  if (!xtest_) return;
  for (const TKeyStroke& k : keys) {
    const std::vector<xcb_keycode_t> codes = KeycodesOf(k.keysym);
    if (codes.empty()) continue;
    xcb_test_fake_input(c_, k.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes.front(), XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
  }
  // Handled by the server before anything that follows on this connection.
  free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

bool TX11Desktop::ModifiersDown() {
  auto pointer = Take(xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr));
  return pointer && (pointer->mask & kModifierKeys) != 0;
}

void TX11Desktop::RefreshKeyboard() {
  if (symbols_) xcb_key_symbols_free(symbols_);
  symbols_ = xcb_key_symbols_alloc(c_);
}

uint16_t TX11Desktop::NumLockMask() {
  const std::vector<xcb_keycode_t> numLock = KeycodesOf(0xFF7F);
  auto map = Take(xcb_get_modifier_mapping_reply(c_, xcb_get_modifier_mapping(c_), nullptr));
  if (!map || numLock.empty()) return 0;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
  const int perModifier = map->keycodes_per_modifier;
  for (int mod = 0; mod < 8; ++mod)
    for (int i = 0; i < perModifier; ++i)
      for (xcb_keycode_t k : numLock)
        if (codes[mod * perModifier + i] == k) return static_cast<uint16_t>(1 << mod);
  return 0;
}

TGrabResult TX11Desktop::Grab(const TXHotkey& hotkey) {
  RefreshKeyboard();
  const std::vector<xcb_keycode_t> codes = KeycodesOf(hotkey.keysym);
  if (codes.empty()) return TGrabResult::NoKey;
  std::vector<xcb_void_cookie_t> cookies;
  for (uint16_t mods : GrabModifierVariants(hotkey.modifiers, NumLockMask()))
    cookies.push_back(xcb_grab_key_checked(c_, 1, root_, mods, codes.front(), XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC));
  bool held = false;
  for (xcb_void_cookie_t cookie : cookies) {
    if (xcb_generic_error_t* error = xcb_request_check(c_, cookie)) {
      held = true;
      std::free(error);
    }
  }
  if (held) {
    Ungrab(hotkey);
    return TGrabResult::HeldByAnother;
  }
  return TGrabResult::Grabbed;
}

void TX11Desktop::Ungrab(const TXHotkey& hotkey) {
  const std::vector<xcb_keycode_t> codes = KeycodesOf(hotkey.keysym);
  if (codes.empty()) return;
  for (uint16_t mods : GrabModifierVariants(hotkey.modifiers, NumLockMask()))
    xcb_ungrab_key(c_, codes.front(), root_, mods);
  xcb_flush(c_);
}

std::optional<TX11Desktop::TKeyEvent> TX11Desktop::HotkeyEventOf(const xcb_generic_event_t* event,
                                                                 std::span<const TXHotkey> grabbed) {
  const uint8_t type = event->response_type & 0x7F;
  if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return std::nullopt;
  const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
  if (key->event != root_) return std::nullopt;
  const uint16_t mods = key->state & kModifierKeys;
  for (const TXHotkey& h : grabbed) {
    const std::vector<xcb_keycode_t> codes = KeycodesOf(h.keysym);
    if (codes.empty() || codes.front() != key->detail) continue;
    // A release counts whatever is still held: the user may let go of Ctrl first.
    if (type == XCB_KEY_RELEASE || mods == h.modifiers) return TKeyEvent{h, type == XCB_KEY_PRESS};
  }
  return std::nullopt;
}

}  // namespace tessellink
