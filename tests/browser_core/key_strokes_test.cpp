#include "browser/core/key_strokes.h"

#include <gtest/gtest.h>

#include <set>

#include "settings/key_codes.h"
#include "settings/shortcut.h"

namespace tessellink {
namespace {

TEST(KeyStrokesTest, EveryKeyOfTheKeyCodeTableHasItsOwnKeysym) {
  std::set<uint32_t> seen;
  for (const TKeyCodePair& p : KeyCodeTable()) {
    SCOPED_TRACE(p.name);
    const uint32_t keysym = XKeysymOfVirtualKey(p.virtualKey);
    EXPECT_NE(keysym, 0u);
    EXPECT_TRUE(seen.insert(keysym).second) << "keysym used twice";
  }
  EXPECT_EQ(XKeysymOfVirtualKey(0x5B), 0u);  // the Windows key is not in the table
}

TEST(KeyStrokesTest, KnownKeysHaveTheirXNames) {
  const std::pair<int, uint32_t> cases[] = {
      {'A', 0x61},     {'Z', 0x7A},     {'0', 0x30},     {0x70, 0xFFBE} /*F1*/, {0x7B, 0xFFC9} /*F12*/,
      {0x87, 0xFFD5} /*F24*/, {0x2E, 0xFFFF} /*Delete*/, {0x21, 0xFF55} /*Prior*/, {0x20, 0x20},
      {0xBA, ';'},     {0xDE, '\''},    {0xC0, '`'},     {0x0D, 0xFF0D},
  };
  for (const auto& [vk, keysym] : cases) EXPECT_EQ(XKeysymOfVirtualKey(vk), keysym) << std::hex << vk;
}

TEST(KeyStrokesTest, StoredShortcutBecomesKeysymAndModifiers) {
  EXPECT_EQ(XHotkeyOfShortcut(EncodeShortcut({'B', false, true, true})),
            (TXHotkey{'b', kXControlMask | kXMod1Mask}));
  EXPECT_EQ(XHotkeyOfShortcut(EncodeShortcut({0x71, true, false, false})), (TXHotkey{0xFFBF, kXShiftMask}));
  EXPECT_EQ(XHotkeyOfShortcut(0), std::nullopt);
  EXPECT_EQ(XHotkeyOfShortcut(0x5B | kShortcutCtrl), std::nullopt);  // no X counterpart
}

TEST(KeyStrokesTest, GrabsCoverCapsLockAndNumLock) {
  const uint16_t ctrlAlt = kXControlMask | kXMod1Mask;
  const uint16_t numLock = 1 << 4;  // Mod2, the usual place
  EXPECT_EQ(GrabModifierVariants(ctrlAlt, numLock),
            (std::vector<uint16_t>{ctrlAlt, ctrlAlt | kXLockMask, ctrlAlt | numLock, ctrlAlt | numLock | kXLockMask}));
  // Without a Num Lock key only Caps Lock doubles the grabs.
  EXPECT_EQ(GrabModifierVariants(ctrlAlt, 0), (std::vector<uint16_t>{ctrlAlt, ctrlAlt | kXLockMask}));
}

TEST(KeyStrokesTest, TypingHoldsShiftForUpperCaseAndShiftedSigns) {
  EXPECT_EQ(TypeText("aB!"), (TKeyStrokes{{'a', true}, {'a', false},
                                          {kXkShiftL, true}, {'b', true}, {'b', false}, {kXkShiftL, false},
                                          {kXkShiftL, true}, {'!', true}, {'!', false}, {kXkShiftL, false}}));
  EXPECT_EQ(TypeText("-/").size(), 4u);  // unshifted signs: press and release only
  EXPECT_EQ(AltKey('d'), (TKeyStrokes{{kXkAltL, true}, {'d', true}, {'d', false}, {kXkAltL, false}}));
  EXPECT_EQ(CtrlText("c"), (TKeyStrokes{{kXkControlL, true}, {'c', true}, {'c', false}, {kXkControlL, false}}));
  EXPECT_EQ(AltEscape(), (TKeyStrokes{{kXkAltL, true}, {kXkEscape, true}, {kXkEscape, false}, {kXkAltL, false}}));
}

}  // namespace
}  // namespace tessellink
