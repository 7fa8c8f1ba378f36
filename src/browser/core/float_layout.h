#pragma once
// The float button's place and its five check marks in "form.ini".

#include "browser/core/float_menus.h"
#include "interchange/ini_file.h"

namespace tessellink {

inline constexpr const char* kFloatSection = "frmDropBin";

struct TFloatLayout {
  int left = 700;
  int top = 80;
  TFloatView view = TFloatView::Tags;
  bool shown = true;  // "Float Button"
  friend bool operator==(const TFloatLayout&, const TFloatLayout&) = default;
};

// Missing keys keep the defaults; of several view checks the first of "Hot
// List", "Recent List", "View by default", "View by Tags" that is on wins.
TFloatLayout ReadFloatLayout(const TIniFile& ini);
void WriteFloatLayout(TIniFile& ini, const TFloatLayout& layout);

}  // namespace tessellink
