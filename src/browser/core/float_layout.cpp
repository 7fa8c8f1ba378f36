/*
 * Loads and stores the float button's position, its visibility and its view in one ini section,
 * with the view kept as four separate check keys.
 */
#include "browser/core/float_layout.h"

#include <array>
#include <utility>

namespace tessellink {

namespace {

constexpr std::array<std::pair<const char*, TFloatView>, 4> kViewChecks = {{
    {"actHotList.Checked", TFloatView::HotList},
    {"actRecentList.Checked", TFloatView::RecentList},
    {"actDefaultView.Checked", TFloatView::Default},
    {"actViewByTags.Checked", TFloatView::Tags},
}};
constexpr const char* kShownKey = "actFloatButton.Checked";

}  // namespace

TFloatLayout ReadFloatLayout(const TIniFile& ini) {
  TFloatLayout layout;
  layout.left = ini.ReadInteger(kFloatSection, "Left", layout.left);
  layout.top = ini.ReadInteger(kFloatSection, "Top", layout.top);
  // The first key set in table order gives the view. With none set, the default Tags view stays.
  for (const auto& [key, view] : kViewChecks) {
    if (ini.ReadBool(kFloatSection, key, false)) {
      layout.view = view;
      break;
    }
  }
  layout.shown = ini.ReadBool(kFloatSection, kShownKey, layout.shown);
  return layout;
}

void WriteFloatLayout(TIniFile& ini, const TFloatLayout& layout) {
  ini.WriteInteger(kFloatSection, "Left", layout.left);
  ini.WriteInteger(kFloatSection, "Top", layout.top);
  // Every key is written and at most one is true, so reading back yields the same view.
  for (const auto& [key, view] : kViewChecks) ini.WriteBool(kFloatSection, key, layout.view == view);
  ini.WriteBool(kFloatSection, kShownKey, layout.shown);
}

}  // namespace tessellink
