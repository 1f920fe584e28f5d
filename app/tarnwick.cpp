// The headless client. `tarnwick script --app DIR [--data DIR] [--frames N] [--dt SECONDS]`
// runs the Lua game of a packed application folder without gateways; `tarnwick canvas --app DIR
// --out FILE [--view PATH]...` writes a picture of its UI canvas.
#include <cstdlib>
#include <limits>
#include <string>

#include "app/canvas_picture_command.h"
#include "app/command_line.h"
#include "app/script_runner.h"
#include "engine/core/time.h"

namespace {

// A frame time the engine takes as it is: longer frames would be cut to the cap without a word.
std::string CheckFrameTime(const std::string& text) {
  const float seconds = std::strtof(text.c_str(), nullptr);
  if (seconds > engine::Time::kMaximumDeltaTime) {
    return text + " is above the engine's frame-time cap of " +
           std::to_string(engine::Time::kMaximumDeltaTime) +
           " s, which every frame would be cut to";
  }
  return {};
}

void AddScriptCommand(CLI::App& app, tarnwick::ScriptRunOptions& options) {
  CLI::App* script = app.add_subcommand(
      "script",
      "Runs the Lua game of a packed application folder without gateways: initialises the "
      "content catalog from it, pumps the resource queue every frame and restarts the Lua host; "
      "steps until the game calls Shell.Engine.Application.Quit() or the frame limit.");
  script
      ->add_option("--app", options.appFolder,
                   "the packed application folder (OUT/app of tarnwick-pack)")
      ->required();
  script->add_option("--data", options.dataFolder,
                     "the persistent data folder (key store, content cache); default "
                     "$XDG_DATA_HOME/tarnwick/<appIdentifier>, without XDG_DATA_HOME "
                     "~/.local/share/tarnwick/<appIdentifier>, kept between runs");
  script->add_option("--frames", options.frames, "the most frames to run")
      ->check(CLI::Range(0, std::numeric_limits<int>::max()))
      ->capture_default_str();
  script
      ->add_option("--dt", options.deltaTime,
                   "the frame time in seconds, above 0 and at most the engine's cap of 1/3")
      ->check(CLI::PositiveNumber)
      ->check(CLI::Validator(CheckFrameTime, "SECONDS", "frame time"))
      ->capture_default_str();
  script->footer(
      "Lua's print goes to standard output, the log to standard error. Exit status: 0 after a "
      "quit or the frame limit, 1 when the script list or \"Main\" failed to load, 2 for bad "
      "arguments or an unusable folder.\n");
}

void AddCanvasCommand(CLI::App& app, tarnwick::CanvasPictureOptions& options) {
  CLI::App* canvas = app.add_subcommand(
      "canvas",
      "Writes a PNG picture of the UI canvas of a packed application folder (\"Prefabs/UICanvas\" "
      "of its built-in resources) with view templates under its \"NotchFit\" panel: images as "
      "filled rectangles, labels as boxes with one outlined box per character.");
  canvas->add_option("--app", options.appFolder, "the packed application folder")->required();
  canvas->add_option("--out", options.output, "the PNG file to write")->required();
  canvas->add_option("--view", options.views,
                     "a view template of the built-in resources, such as Splash/SplashLoading "
                     "(repeatable; later views draw over earlier ones)");
  canvas->add_option("--language", options.language, "the language of the launcher texts")
      ->capture_default_str();
  canvas->add_option("--width", options.screenWidth, "the screen width in pixels")
      ->check(CLI::Range(1, 8192))
      ->capture_default_str();
  canvas->add_option("--height", options.screenHeight, "the screen height in pixels")
      ->check(CLI::Range(1, 8192))
      ->capture_default_str();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("The headless client of the game.", "tarnwick");
  app.require_subcommand(1);
  tarnwick::ScriptRunOptions options;
  tarnwick::CanvasPictureOptions picture;
  AddScriptCommand(app, options);
  AddCanvasCommand(app, picture);
  if (auto status = tarnwick::ParseCommandLine(app, argc, argv)) return *status;
  if (app.got_subcommand("canvas")) return tarnwick::DrawCanvasPicture(picture);
  return tarnwick::RunScripts(options);
}
