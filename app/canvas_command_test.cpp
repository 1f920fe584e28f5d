// Runs tarnwick canvas on the packed sample application and decodes the picture it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/content/assets.h"
#include "engine/core/file_io.h"
#include "testing/command.h"
#include "testing/test_world.h"

namespace {

// Packs the sample, then runs the client twice as a separate process: once for a picture that must
// decode, once for a view that does not exist.
TEST(CanvasCommand, WritesAPictureOfTheSampleCanvasAtTheScreenSize) {
  testing::TestWorld world;
  const std::filesystem::path packed = world.Root() / "sample";
  ASSERT_EQ(testing::RunCommand(std::string(TARNWICK_PACK_PATH) + " " + TARNWICK_SAMPLE_PATH +
                                    " " + packed.string(),
                                world.Root())
                .status,
            0);
  const std::filesystem::path png = world.Root() / "loading.png";
  // The size differs from the command's defaults of 1080 by 1920, so the check on the decoded
  // picture also proves that --width and --height were used.
  auto run = testing::RunCommand(std::string(TARNWICK_PATH) + " canvas --app " +
                                     (packed / "app").string() + " --out " + png.string() +
                                     " --view Splash/SplashLoading --view Splash/PopHint" +
                                     " --language Iran --width 270 --height 480",
                                 world.Root());
  ASSERT_EQ(run.status, 0) << run.err;
  auto bytes = engine::ReadWholeFile(png);
  ASSERT_TRUE(bytes);
  // Decoding the file shows that it is a real PNG; an exit status of 0 alone would not.
  auto picture = engine::Texture2D::FromPng("picture", {bytes->begin(), bytes->end()});
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 270);
  EXPECT_EQ(picture->Height(), 480);

  // The application folder is usable here and only the view is missing, so the status is 1 and not
  // the 2 given for a bad folder.
  auto missing = testing::RunCommand(std::string(TARNWICK_PATH) + " canvas --app " +
                                         (packed / "app").string() + " --out " + png.string() +
                                         " --view Splash/Nothing",
                                     world.Root());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no view template 'Splash/Nothing'"), std::string::npos);
}

}  // namespace
