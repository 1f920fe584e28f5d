// JPEG images into textures: colours, orientation, the size cap and refused data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/assets.h"
#include "testing/jpeg_encoder.h"
#include "testing/test_world.h"

namespace engine {
namespace {

// 16 x 16 in four quadrants, so a flipped or mirrored decode shows: red at the bottom left,
// green at the bottom right, blue at the top left, white at the top right.
std::shared_ptr<Texture2D> Quadrants() {
  // Row 0 is the bottom row, so y >= 8 is the top half. A JPEG cannot carry the alpha of 9, so a
  // decoded pixel that reads 255 did not get its alpha from here.
  auto texture = std::make_shared<Texture2D>("quadrants", 16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool right = x >= 8;
      const bool top = y >= 8;
      const Color32 colour = top ? (right ? Color32{255, 255, 255, 9} : Color32{0, 0, 255, 9})
                                 : (right ? Color32{0, 255, 0, 9} : Color32{255, 0, 0, 9});
      texture->SetPixel(x, y, colour);
    }
  }
  return texture;
}

// Compares the colour channels loosely, because JPEG is lossy, but alpha exactly: a texture
// decoded from a JPEG must read as opaque whatever alpha its source had.
void ExpectColour(const Texture2D& texture, int x, int y, Color32 expected) {
  const Color32 got = texture.GetPixel(x, y);
  // A channel may be off by 24 either way: 231 still passes for 255, 230 does not.
  const auto near = [](int a, int b) { return std::abs(a - b) <= 24; };
  EXPECT_TRUE(near(got.r, expected.r) && near(got.g, expected.g) && near(got.b, expected.b))
      << "pixel (" << x << ", " << y << ") is " << int(got.r) << ", " << int(got.g) << ", "
      << int(got.b);
  EXPECT_EQ(got.a, 255);
}

TEST(TextureJpeg, DecodesBaselineProgressiveAndGreyImagesBottomRowFirst) {
  testing::TestWorld world;
  const auto source = Quadrants();
  for (const bool progressive : {false, true}) {
    const auto texture =
        Texture2D::FromJpeg("photo", testing::EncodeJpeg(*source, {.progressive = progressive}));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Format(), TextureFormat::RGB24);
    EXPECT_EQ(texture->Width(), 16);
    EXPECT_EQ(texture->Height(), 16);
    // The samples at 2 and 13 lie well inside the quadrants, away from the edges at 8, where
    // compression may blend neighbouring colours.
    ExpectColour(*texture, 2, 2, {255, 0, 0, 255});
    ExpectColour(*texture, 13, 2, {0, 255, 0, 255});
    ExpectColour(*texture, 2, 13, {0, 0, 255, 255});
    ExpectColour(*texture, 13, 13, {255, 255, 255, 255});
  }
  const auto grey = Texture2D::FromJpeg("grey", testing::EncodeJpeg(*source, {.greyscale = true}));
  ASSERT_NE(grey, nullptr);
  ExpectColour(*grey, 2, 2, {255, 255, 255, 255});  // the red channel, as grey
  // Pure green has no red in it, so its quadrant comes out black.
  ExpectColour(*grey, 13, 2, {0, 0, 0, 255});
}

TEST(TextureJpeg, RefusesDataThatIsNotACompleteJpegWithinTheSideCap) {
  testing::TestWorld world;
  const auto valid = testing::EncodeJpeg(*Quadrants());
  auto truncated = valid;
  // Cutting the tail leaves the headers whole, so the refusal has to come from decoding the
  // picture, not from reading its size.
  truncated.resize(valid.size() - 40);  // inside the entropy-coded data
  const std::vector<std::uint8_t> headerOnly(valid.begin(), valid.begin() + 20);
  const auto png = Texture2D("png", 2, 2).EncodeToPng();
  // One pixel over the cap in width but only one pixel high, so it is the side that is limited and
  // not the number of pixels.
  const auto tooWide = testing::EncodeJpeg(Texture2D("wide", Texture2D::kMaxImageSide + 1, 1));
  // A failure names its case by index in this order: 3 is headerOnly, 4 truncated, 5 png and 6
  // tooWide.
  const std::vector<std::vector<std::uint8_t>> cases = {
      {}, {0xFF, 0xD8}, {0xFF, 0xD8, 0xFF}, headerOnly, truncated, png, tooWide,
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(Texture2D::FromJpeg("t", cases[i]), nullptr) << "case " << i;
  }
  // A side of exactly the cap is accepted, which pins the limit as inclusive.
  EXPECT_NE(Texture2D::FromJpeg(
                "edge", testing::EncodeJpeg(Texture2D("edge", Texture2D::kMaxImageSide, 1))),
            nullptr);
}

TEST(TextureJpeg, LoadImageTakesEitherFormatAndKeepsTheTextureOnFailure) {
  testing::TestWorld world;
  Texture2D texture("t", 2, 2);
  ASSERT_TRUE(texture.LoadImage(testing::EncodeJpeg(*Quadrants())));
  EXPECT_EQ(texture.Format(), TextureFormat::RGB24);
  EXPECT_EQ(texture.Width(), 16);
  texture.SetPixel(0, 0, {1, 2, 3, 4});
  EXPECT_EQ(texture.GetPixel(0, 0).a, 255);  // no alpha to keep

  const auto png = Texture2D("small", 3, 1).EncodeToPng();
  // Loading replaces size and format in place: the 16 x 16 RGB24 texture becomes 3 x 1 RGBA32.
  ASSERT_TRUE(texture.LoadImage(png));
  EXPECT_EQ(texture.Format(), TextureFormat::RGBA32);
  EXPECT_EQ(texture.Width(), 3);
  // These bytes begin like a JPEG and then stop, so the load fails after the format has been
  // recognised; the 3 x 1 picture must survive that.
  EXPECT_FALSE(texture.LoadImage({0xFF, 0xD8, 0xFF, 0xE0}));
  EXPECT_EQ(texture.Width(), 3);
  // The small source was never painted. Reading 0 here, where RGB24 would give 255, shows that the
  // failed load left the alpha channel in place too.
  EXPECT_EQ(texture.GetPixel(0, 0).a, 0);
}

}  // namespace
}  // namespace engine
