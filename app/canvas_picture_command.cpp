/*
 * Draws the UI canvas of a packed application into a PNG without running the full client.
 * DrawCanvasPicture sets up the World's paths and device values, composes it, opens the content
 * catalog, loads the texts, adds the views, steps one frame and writes the picture. The order
 * matters: the screen size is set before any content loads, and the texts are requested before the
 * views are made. Helpers that can fail print the reason through Fail and return false, which
 * becomes exit status 2 up to the catalog and 1 after it.
 */
#include "app/canvas_picture_command.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/composition.h"
#include "engine/content/assets.h"
#include "engine/content/content_catalog.h"
#include "engine/content/prefab_asset.h"
#include "engine/content/resources.h"
#include "engine/core/file_io.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_picture.h"
#include "shell/foundation/game_define.h"
#include "shell/launcher/localization_manager.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// The most frames LoadTexts waits for the language before it goes on regardless.
constexpr int kLanguageFrames = 300;

// The result is false in all cases, so a caller can report and return in one expression, as in
// "return written || Fail(...)".
bool Fail(const std::string& why) {
  std::fprintf(stderr, "tarnwick: %s\n", why.c_str());
  return false;
}

bool InitializeCatalog(engine::World& world) {
  engine::AsyncOperationHandle init = world.Service<engine::ContentCatalog>().InitializeAsync();
  // The status is read with no frame stepped in between, so an operation still pending here would
  // be reported as a failure too.
  return init.Status() == engine::AsyncOperationStatus::Succeeded ||
         Fail("the content catalog failed: " + init.OperationException());
}

void LoadTexts(engine::World& world, const std::string& language) {
  UIKit::LocalizationManager::Instance().SwitchLanguage(language, nullptr);
  // Initialize is polled before each step, so texts that are ready at once cost no frame. Running
  // out of frames is not an error: the picture is then drawn with the texts there are.
  for (int frame = 0; frame < kLanguageFrames && !UIKit::LocalizationManager::Initialize();
       ++frame) {
    world.Step();
  }
}

bool AddViews(engine::World& world, engine::SceneObject& canvas,
              const std::vector<std::string>& views) {
  engine::Ref<engine::Transform> notch = canvas.GetTransform().Find("NotchFit");
  if (notch == nullptr) return Fail("the UI canvas has no \"NotchFit\"");
  for (const std::string& view : views) {
    auto prefab = std::dynamic_pointer_cast<engine::PrefabAsset>(
        world.Service<engine::Resources>().Load(view));
    // The cast gives null both when nothing was loaded and when the asset is not a prefab, so both
    // cases share this message.
    if (!prefab || prefab->Root() == nullptr) return Fail("no view template '" + view + "'");
    engine::SceneObject::Instantiate(*prefab->Root(), notch.Get());
  }
  return true;
}

bool WritePicture(engine::SceneObject& canvas, const std::string& output) {
  engine::Ref<engine::Canvas> component = canvas.GetComponent<engine::Canvas>();
  if (component == nullptr) return Fail("the UI canvas has no canvas component");
  const std::vector<std::uint8_t> png = engine::DrawCanvas(*component)->EncodeToPng();
  engine::Status written = engine::WriteFileReplacing(
      output, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  return written || Fail("cannot write '" + output + "': " + written.error().message);
}

}  // namespace

int DrawCanvasPicture(const CanvasPictureOptions& options) {
  if (!fs::is_directory(options.appFolder)) {
    std::fprintf(stderr, "tarnwick: no application folder at '%s'\n", options.appFolder.c_str());
    return 2;
  }
  engine::World world;
  world.GetLog().SetEcho(true);
  engine::Paths& paths = world.GetPaths();
  paths.streamingAssetsPath = fs::absolute(options.appFolder).lexically_normal().string();
  paths.temporaryCachePath = (fs::temp_directory_path() / "tarnwick-cache").string();
  // This command takes no data folder, so persistent files share the temporary cache folder.
  paths.persistentDataPath = paths.temporaryCachePath;
  auto& device = world.Service<engine::DeviceValues>();
  device = engine::DeviceValues::FromEnvironment();
  // The assignment above replaces all device values, so the requested size must be set after it.
  device.screenWidth = options.screenWidth;
  device.screenHeight = options.screenHeight;
  // The safe area is the whole screen, so no room is left for a notch.
  device.safeArea = {0.0f, 0.0f, static_cast<float>(options.screenWidth),
                     static_cast<float>(options.screenHeight)};
  ComposeWorld(world);
  if (!InitializeCatalog(world)) return 2;
  LoadTexts(world, options.language);
  engine::Ref<engine::SceneObject> canvas = Game::GameDefine::UICanvas();
  if (canvas == nullptr) {
    Fail("no UI canvas (\"Prefabs/UICanvas\")");
    return 1;
  }
  if (!AddViews(world, *canvas, options.views)) return 1;
  // Gives the new views one frame in the World before they are drawn.
  world.Step();
  return WritePicture(*canvas, options.output) ? 0 : 1;
}

}  // namespace tarnwick
