/*
 * Checks twip-to-pixel conversion at a given logical DPI, 1440 twips to the inch, and reading a
 * colour number as blue-green-red bytes.
 */
#include <gtest/gtest.h>

#include "platform/widgets/controls/Units.h"

namespace trovix {
namespace {

TEST(Units, TwipsConvertAtTheLogicalDpi) {
  struct Case {
    int twips;
    double dpi;
    int pixels;
  };
  // pixels = twips × dpi / 1440: 7890 × 96 / 1440 = 526, and 315 × 120 / 1440 = 26.25 gives 26.
  const Case cases[] = {{1440, 96, 96}, {15, 96, 1},      {5760, 96, 384}, {7890, 96, 526},
                        {255, 96, 17},  {1440, 120, 120}, {315, 120, 26},  {0, 144, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
  }
  EXPECT_EQ(PixelsToTwips(21, 96), 315);
  // Zero DPI gives 0 twips.
  EXPECT_EQ(PixelsToTwips(10, 0), 0);
  EXPECT_EQ(TwipsToPixels(TwipsRect{120, 480, 975, 255}, 96, 96), QRect(8, 32, 65, 17));
}

TEST(Units, ColoursAreBlueGreenRed) {
  // The low byte is red, the high byte blue.
  EXPECT_EQ(ColorFromBgr(0xFF0000), QColor(0, 0, 255));
  EXPECT_EQ(ColorFromBgr(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(ColorFromBgr(0x123456), QColor(0x56, 0x34, 0x12));
}

}  // namespace
}  // namespace trovix
