#include "browser/core/float_layout.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tessellink {
namespace {

TEST(FloatLayout, DefaultsWithoutAFileAndRoundTrip) {
  test::TempDir dir;
  TIniFile ini = TIniFile::Load(dir / "form.ini");
  const TFloatLayout fresh = ReadFloatLayout(ini);
  EXPECT_EQ(fresh, (TFloatLayout{700, 80, TFloatView::Tags, true}));

  for (TFloatView view : {TFloatView::HotList, TFloatView::RecentList, TFloatView::Default, TFloatView::Tags}) {
    const TFloatLayout stored{12, -5, view, false};
    WriteFloatLayout(ini, stored);
    ini.Save(dir / "form.ini");
    EXPECT_EQ(ReadFloatLayout(TIniFile::Load(dir / "form.ini")), stored);
  }
  // The other windows' sections stay.
  ini.WriteInteger("BkMainForm", "Left", 3);
  WriteFloatLayout(ini, fresh);
  EXPECT_EQ(ini.ReadInteger("BkMainForm", "Left", 0), 3);
}

}  // namespace
}  // namespace tessellink
