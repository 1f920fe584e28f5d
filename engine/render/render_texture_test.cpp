// Temporary render textures, the active one, and reading its pixels into textures.
#include "engine/render/render_texture.h"

#include <gtest/gtest.h>

#include "engine/content/assets.h"
#include "testing/test_world.h"

namespace engine {
namespace {

TEST(RenderTexture, TemporariesComeBackFromThePoolBySizeAndDepth) {
  testing::TestWorld world;
  auto first = RenderTexture::GetTemporary(8, 4, 0);
  auto other = RenderTexture::GetTemporary(8, 4, 0);
  EXPECT_NE(first, other);
  RenderTexture::ReleaseTemporary(first);
  RenderTexture::ReleaseTemporary(first);  // a second release is ignored
  RenderTexture::ReleaseTemporary(std::make_shared<RenderTexture>(8, 4, 0));  // never lent
  EXPECT_NE(RenderTexture::GetTemporary(8, 4, 24), first);
  EXPECT_NE(RenderTexture::GetTemporary(4, 8, 0), first);
  EXPECT_EQ(RenderTexture::GetTemporary(8, 4, 0), first);
  EXPECT_NE(RenderTexture::GetTemporary(8, 4, 0), first);  // lent again, so not free
}

TEST(RenderTexture, ReadPixelsCopiesARectangleOfTheActiveTexture) {
  testing::TestWorld world;
  auto source = std::make_shared<RenderTexture>(4, 4, 0);
  source->Clear({10, 20, 30, 40});
  Texture2D into("into", 3, 3, TextureFormat::RGB24);
  EXPECT_FALSE(ReadPixels(into, {0, 0, 2, 2}, 0, 0));  // the screen has no pixels

  RenderTexture::SetActive(source);
  for (const Rect outside : {Rect(3, 0, 2, 1), Rect(-1, 0, 1, 1), Rect(0, 0, 4, 1)}) {
    EXPECT_FALSE(ReadPixels(into, outside, 0, 0)) << outside.x << ", " << outside.width;
  }
  EXPECT_EQ(into.GetPixel(0, 0).r, 0);  // a refused read copies nothing

  ASSERT_TRUE(ReadPixels(into, {2, 2, 2, 2}, 1, 0));
  EXPECT_EQ(into.GetPixel(0, 0).r, 0);
  const Color32 copied = into.GetPixel(2, 1);
  EXPECT_EQ(copied.g, 20);
  EXPECT_EQ(copied.a, 255);  // RGB24 has no alpha
  EXPECT_EQ(into.GetPixel(1, 2).r, 0);
}

}  // namespace
}  // namespace engine
