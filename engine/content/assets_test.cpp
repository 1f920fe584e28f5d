/*
 * Tests the assets through their public interface, with image fixtures built in memory instead of
 * read from files. WritePng makes PNGs without using the texture's own encoder, so decoding is
 * checked on its own before the round trip relies on both directions. The other tests cover
 * byte-order marks, bounds, material copies and sprite lookup.
 */
#include "engine/content/assets.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>

#include "testing/test_world.h"

namespace engine {
namespace {

using Rgba = std::array<int, 4>;

// Widened to int so that a pixel compares in one expectation and a failure prints plain numbers.
Rgba Channels(Color32 c) { return {c.r, c.g, c.b, c.a}; }

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// An independent encoder for fixtures: libpng's simplified writer, rows top down.
std::vector<std::uint8_t> WritePng(png_uint_32 width, png_uint_32 height, png_uint_32 format,
                                   const void* pixels, const void* colormap = nullptr,
                                   png_uint_32 colormapEntries = 0) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  image.colormap_entries = colormapEntries;
  // The first call only measures and the second writes. A row stride of 0 means tightly packed
  // rows, top down.
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap));
  std::vector<std::uint8_t> png(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, pixels, 0, colormap));
  png.resize(size);
  return png;
}

TEST(TextAsset, KeepsAByteOrderMarkInTheBytesButNotInTheText) {
  testing::TestWorld world;
  struct Case {
    std::string bytes;
    std::string text;
  };
  // The third case is an incomplete mark, which must stay in the text.
  for (const Case& c : std::vector<Case>{{"\xEF\xBB\xBFreturn 1", "return 1"},
                                         {"return 1", "return 1"},
                                         {"\xEF\xBB", "\xEF\xBB"},
                                         {"", ""}}) {
    TextAsset asset("Assets/Main.txt", Bytes(c.bytes));
    EXPECT_EQ(asset.Bytes(), Bytes(c.bytes));
    EXPECT_EQ(asset.Text(), c.text);
  }
}

// Each fixture is 2x2; PNG rows run top down, so its first pixel is the texture's (0, 1) and
// its last pixel the texture's (1, 0).
TEST(Texture2D, DecodesEveryColourTypeToRgba8WithTheBottomRowFirst) {
  testing::TestWorld world;
  const std::uint8_t gray[] = {10, 20, 30, 40};
  const std::uint8_t grayAlpha[] = {10, 100, 20, 110, 30, 120, 40, 130};
  const std::uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::uint8_t rgba[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Indices into the three RGBA palette entries below: the first pixel uses entry 0,
  // half-transparent red, and the last uses entry 2, green with alpha 0.
  const std::uint8_t indices[] = {0, 1, 1, 2};
  const std::uint8_t palette[] = {255, 0, 0, 128, 0, 0, 255, 255, 0, 255, 0, 0};
  // Twelve 16-bit components, three a pixel. The values are multiples of 257, so scaling to 8 bits
  // is exact: 0x8080 gives 128, 0x0101 gives 1 and 0x0202 gives 2. A gamma conversion would change
  // the middle values and fail the case.
  const std::uint16_t rgb16[] = {0xFFFF, 0, 0x8080, 0, 0, 0, 0, 0, 0, 0x0101, 0x0202, 0xFFFF};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> png;
    Rgba topLeft;
    Rgba bottomRight;
  };
  const std::vector<Case> cases = {
      {"grey", WritePng(2, 2, PNG_FORMAT_GRAY, gray), {10, 10, 10, 255}, {40, 40, 40, 255}},
      {"grey and alpha",
       WritePng(2, 2, PNG_FORMAT_GA, grayAlpha),
       {10, 10, 10, 100},
       {40, 40, 40, 130}},
      {"RGB", WritePng(2, 2, PNG_FORMAT_RGB, rgb), {1, 2, 3, 255}, {10, 11, 12, 255}},
      {"RGBA", WritePng(2, 2, PNG_FORMAT_RGBA, rgba), {1, 2, 3, 4}, {13, 14, 15, 16}},
      {"palette with transparency",
       WritePng(2, 2, PNG_FORMAT_RGBA_COLORMAP, indices, palette, 3),
       {255, 0, 0, 128},
       {0, 255, 0, 0}},
      {"16-bit RGB",
       WritePng(2, 2, PNG_FORMAT_LINEAR_RGB, rgb16),
       {255, 0, 128, 255},
       {1, 2, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto texture = Texture2D::FromPng("t", c.png);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 2);
    EXPECT_EQ(texture->Height(), 2);
    // Checking opposite corners catches a vertical flip as well as swapped columns.
    EXPECT_EQ(Channels(texture->GetPixel(0, 1)), c.topLeft);
    EXPECT_EQ(Channels(texture->GetPixel(1, 0)), c.bottomRight);
  }
}

TEST(Texture2D, RefusesDataThatIsNotACompleteValidPng) {
  testing::TestWorld world;
  const std::uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const auto valid = WritePng(2, 2, PNG_FORMAT_RGB, rgb);
  auto truncated = valid;
  truncated.resize(valid.size() / 2);
  auto corrupted = valid;
  // A PNG ends with a 12-byte end chunk, preceded by the 4-byte CRC of the image data, so 20 bytes
  // from the end falls just before that CRC.
  corrupted[valid.size() - 20] ^= 0xFF;  // inside the image data, so its CRC no longer holds
  // One row of 8193 grey pixels makes a well-formed PNG that is refused only for its width.
  const std::vector<std::uint8_t> tooWidePixels(Texture2D::kMaxImageSide + 1);
  // The third case is a bare signature, which passes the first check in FromPng and fails when the
  // header is read.
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      Bytes("not a png at all"),
      {valid.begin(), valid.begin() + 8},
      truncated,
      corrupted,
      WritePng(Texture2D::kMaxImageSide + 1, 1, PNG_FORMAT_GRAY, tooWidePixels.data()),
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(Texture2D::FromPng("t", cases[i]), nullptr) << "case " << i;
  }
}

TEST(Texture2D, EncodesToAPngThatDecodesToTheSamePixels) {
  testing::TestWorld world;
  Texture2D texture("t", 3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // Gives 0, 40, 80 in the bottom row and 100, 140, 180 in the top one, so no two pixels are
      // alike and a flipped or shifted image cannot pass. Alpha goes up to 90, which also shows
      // that transparency survives: pixel (2, 1) is (180, 75, 7, 90).
      const auto v = static_cast<std::uint8_t>(40 * x + 100 * y);
      texture.SetPixel(
          x, y, {v, static_cast<std::uint8_t>(255 - v), 7, static_cast<std::uint8_t>(v / 2)});
    }
  }
  auto decoded = Texture2D::FromPng("copy", texture.EncodeToPng());
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->Width(), 3);
  EXPECT_EQ(decoded->Height(), 2);
  EXPECT_EQ(decoded->Pixels(), texture.Pixels());
  // One zero side is enough to leave no pixels.
  EXPECT_TRUE(Texture2D("empty", 0, 4).EncodeToPng().empty());
}

TEST(Texture2D, RefusesPixelsOutsideAndNegativeSizes) {
  testing::TestWorld world;
  Texture2D texture("t", 2, 3);
  // The last valid pixel of a 2x3 texture, still in its initial transparent black.
  EXPECT_EQ(Channels(texture.GetPixel(1, 2)), (Rgba{0, 0, 0, 0}));
  // One step past each of the four edges. Without the check on x, (2, 0) would land on pixel (0,
  // 1) instead of failing.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{2, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
    EXPECT_THROW(texture.GetPixel(x, y), std::out_of_range);
    EXPECT_THROW(texture.SetPixel(x, y, {}), std::out_of_range);
  }
  EXPECT_THROW(Texture2D("t", -1, 1), std::invalid_argument);
}

TEST(Material, CopiesAreNewObjectsWithTheSameValuesThatChangeAlone) {
  testing::TestWorld world;
  Material shared("Mat", "UI/Default");
  shared.SetFloat("_Cutoff", 0.5f);
  shared.SetInt("_Stencil", 2);
  shared.SetColor("_Color", Color(1, 0, 0, 1));
  shared.SetTextureName("_MainTex", "Assets/UI/atlas.png");
  shared.EnableKeyword("OUTLINE_ON");

  // The changes come after the copying, so the checks on the shared material show that the two do
  // not share their maps or keywords.
  Material copy(shared);
  copy.SetFloat("_Cutoff", 0.25f);
  copy.SetShaderName("UI/Grey");
  copy.DisableKeyword("OUTLINE_ON");

  EXPECT_NE(copy.InstanceId(), shared.InstanceId());
  EXPECT_EQ(copy.Name(), "Mat");
  EXPECT_EQ(copy.GetInt("_Stencil"), 2);
  EXPECT_EQ(copy.GetColor("_Color").r, 1.0f);
  EXPECT_EQ(copy.GetTextureName("_MainTex"), "Assets/UI/atlas.png");
  EXPECT_EQ(shared.GetFloat("_Cutoff"), 0.5f);
  EXPECT_EQ(shared.ShaderName(), "UI/Default");
  EXPECT_TRUE(shared.IsKeywordEnabled("OUTLINE_ON"));
  EXPECT_FALSE(copy.IsKeywordEnabled("OUTLINE_ON"));
  // An unset property reads as zero, and only HasProperty tells it from one set to zero.
  EXPECT_FALSE(copy.HasProperty("_Missing"));
  EXPECT_EQ(copy.GetFloat("_Missing"), 0.0f);
}

TEST(SpriteAtlas, FindsItsSpritesByName) {
  testing::TestWorld world;
  auto texture = std::make_shared<Texture2D>("atlas.png", 8, 8);
  auto sword = std::make_shared<Sprite>("sword", texture, Rect(0, 0, 4, 4));
  auto shield = std::make_shared<Sprite>("shield", texture, Rect(4, 0, 4, 4));
  SpriteAtlas atlas("Icons", "icons", {sword, shield});
  EXPECT_EQ(atlas.SpriteCount(), 2);
  // Compares pointers: the atlas must return the very sprite it was given, not an equal one.
  EXPECT_EQ(atlas.GetSprite("shield"), shield);
  EXPECT_EQ(atlas.GetSprite("axe"), nullptr);
}

}  // namespace
}  // namespace engine
