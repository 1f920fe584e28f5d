// The headless client. `tarnwick run --app DIR ...` boots a packed application folder through its
// launcher; `tarnwick script --app DIR [--data DIR] [--frames N] [--dt SECONDS]` runs its Lua
// game without gateways; `tarnwick canvas --app DIR --out FILE [--view PATH]...` writes a picture
// of its UI canvas.
#include <cstdlib>
#include <limits>
#include <string>

#include "app/canvas_picture_command.h"
#include "app/command_line.h"
#include "app/device_options.h"
#include "app/game_runner.h"
#include "app/script_runner.h"
#include "engine/core/time.h"

namespace {

// A frame time the engine takes as it is: longer frames would be cut to the cap without a word.
std::string CheckFrameTime(const std::string& text) {
  // Text that is not a number gives 0 here and passes this check; the PositiveNumber check that
  // --dt also carries refuses it.
  const float seconds = std::strtof(text.c_str(), nullptr);
  // The cap itself is accepted, only larger values are not. For 0.5 the message reads "0.5 is
  // above the engine's frame-time cap of 0.333333 s", to_string giving six decimals.
  if (seconds > engine::Time::kMaximumDeltaTime) {
    return text + " is above the engine's frame-time cap of " +
           std::to_string(engine::Time::kMaximumDeltaTime) +
           " s, which every frame would be cut to";
  }
  // CLI11 takes an empty string from a validator as acceptance and any other text as the error to
  // show.
  return {};
}

// The options the commands that run a packed application share.
void AddRunOptions(CLI::App* command, tarnwick::ScriptRunOptions& options) {
  // The parser keeps references to the fields of options, so the struct must outlive parsing. The
  // run command passes its GameRunOptions here too, which must therefore stay usable as a
  // ScriptRunOptions.
  command
      ->add_option("--app", options.appFolder,
                   "the packed application folder (OUT/app of tarnwick-pack)")
      ->required();
  // When the option is not given the field stays empty, which is how the runner learns that it has
  // to work out the default folder.
  command->add_option("--data", options.dataFolder,
                      "the persistent data folder (key store, content cache); default "
                      "$XDG_DATA_HOME/tarnwick/<appIdentifier>, without XDG_DATA_HOME "
                      "~/.local/share/tarnwick/<appIdentifier>, kept between runs");
  // 0 is allowed and means that no frame is stepped; negative counts are refused.
  command->add_option("--frames", options.frames, "the most frames to run")
      ->check(CLI::Range(0, std::numeric_limits<int>::max()))
      ->capture_default_str();
  // capture_default_str copies the field's value into the help as it is at this moment, so the
  // struct has to hold its defaults before the options are added.
  command
      ->add_option("--dt", options.deltaTime,
                   "the frame time in seconds, above 0 and at most the engine's cap of 1/3")
      ->check(CLI::PositiveNumber)
      ->check(CLI::Validator(CheckFrameTime, "SECONDS", "frame time"))
      ->capture_default_str();
}

// A validator from a parser: the parser's Error is the validator's message.
template <class Parse>
CLI::Validator Parsed(Parse parse, const char* form) {
  // The parser is copied into the validator, which may thus outlive this call. The second argument
  // is the form of the value that the help shows.
  return CLI::Validator(
      [parse](const std::string& text) {
        // Only success or failure matters here and the parsed value is dropped; the option's own
        // callback parses the text again to store it.
        auto parsed = parse(text);
        return parsed ? std::string() : parsed.error().message;
      },
      form);
}

void AddScriptCommand(CLI::App& app, tarnwick::ScriptRunOptions& options) {
  CLI::App* script = app.add_subcommand(
      "script",
      "Runs the Lua game of a packed application folder without gateways: initialises the "
      "content catalog from it, pumps the resource queue every frame and restarts the Lua host; "
      "steps until the game calls Shell.Engine.Application.Quit() or the frame limit.");
  AddRunOptions(script, options);
  script->footer(
      "Lua's print goes to standard output, the log to standard error. Exit status: 0 after a "
      "quit or the frame limit, 1 when the script list or \"Main\" failed to load, 2 for bad "
      "arguments or an unusable folder.\n");
}

void AddGameCommand(CLI::App& app, tarnwick::GameRunOptions& options) {
  CLI::App* run = app.add_subcommand(
      "run",
      "Boots a packed application folder as a device does: a first scene with the boot "
      "component, which fits the UI to the screen and hands over to the launcher (gateways, "
      "consent, version check, content update, download), which starts the Lua game. Frames "
      "are paced to the wall clock; it steps until the Lua game quits or the frame limit.");
  AddRunOptions(run, options);
  // The callback dereferences the result without testing it. That relies on the Parsed check
  // below, since CLI11 runs an option's validators before its callback; without the check, bad
  // text would reach the dereference.
  run->add_option_function<std::string>(
         "--screen",
         [&options](const std::string& text) { options.screen = *tarnwick::ParseScreenSize(text); },
         "the screen in pixels, WIDTHxHEIGHT (default 1080x1920)")
      ->check(Parsed(tarnwick::ParseScreenSize, "WxH"));
  // Uses the same pairing of callback and check as --screen. The check sees only this option's
  // text, so it can judge the form X,Y,WIDTH,HEIGHT but cannot compare the area with the screen
  // size.
  run->add_option_function<std::string>(
         "--safe-area",
         [&options](const std::string& text) { options.safeArea = *tarnwick::ParseSafeArea(text); },
         "the screen's safe area in pixels, X,Y,WIDTH,HEIGHT from the bottom-left corner "
         "(default the whole screen)")
      ->check(Parsed(tarnwick::ParseSafeArea, "X,Y,W,H"));
  // The field is written only when the option is given, so otherwise the defaults named in the
  // help still apply. Any name is accepted at this point.
  run->add_option_function<std::string>(
      "--language", [&options](const std::string& name) { options.language = name; },
      "the system language by its English name, such as English, German or ChineseSimplified "
      "(default TARNWICK_SYSTEM_LANGUAGE, else the locale's)");
  // The comparison treats every name other than "iphone" as android, so the IsMember check is what
  // keeps a misspelt platform from silently running as android.
  run->add_option_function<std::string>(
         "--platform", [&options](const std::string& name) { options.iphone = name == "iphone"; },
         "the device's platform: android (the default) or iphone")
      ->check(CLI::IsMember({"android", "iphone"}));
  run->add_flag("--yes", options.yes, "press the button of every popup at once");
  run->footer(
      "Lua's print goes to standard output, the log to standard error. A popup is answered as "
      "a player would: on a terminal its title and text are shown and Enter presses its "
      "button; --yes presses it at once; with neither, the run stops with the line \"waiting "
      "on a popup: <text>\". Until the Lua game starts, the loading view's bar and line are "
      "shown as one live line on a terminal, otherwise as lines at most once a second.\n"
      "Exit status: 0 when the Lua game started (and quit, or the frame limit passed after), 1 "
      "when the boot stopped before it (the line says where and the last failure logged), 2 "
      "for bad arguments or an unusable folder, 3 when a popup waits for a player and there is "
      "none.\n");
}

// Declares its own --app instead of calling AddRunOptions, because it fills a different struct and
// has no use for a data folder, a frame limit or a frame time.
void AddCanvasCommand(CLI::App& app, tarnwick::CanvasPictureOptions& options) {
  CLI::App* canvas = app.add_subcommand(
      "canvas",
      "Writes a PNG picture of the UI canvas of a packed application folder (\"Prefabs/UICanvas\" "
      "of its built-in resources) with view templates under its \"NotchFit\" panel: images as "
      "filled rectangles, labels as boxes with one outlined box per character.");
  canvas->add_option("--app", options.appFolder, "the packed application folder")->required();
  canvas->add_option("--out", options.output, "the PNG file to write")->required();
  // Repeated options are collected in the order given, and that order is also the drawing order.
  canvas->add_option("--view", options.views,
                     "a view template of the built-in resources, such as Splash/SplashLoading "
                     "(repeatable; later views draw over earlier ones)");
  canvas->add_option("--language", options.language, "the language of the launcher texts")
      ->capture_default_str();
  // The lower bound rules out an empty or negative picture, the upper bound one of unreasonable
  // size. The height has the same limits.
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
  // Exactly one subcommand must be given. The choice at the end of main depends on this.
  app.require_subcommand(1);
  // The three structs are declared before the Add calls and live until main returns, because the
  // parser writes into them by reference. Only the chosen command's struct is used afterwards.
  tarnwick::GameRunOptions game;
  tarnwick::ScriptRunOptions options;
  tarnwick::CanvasPictureOptions picture;
  AddGameCommand(app, game);
  AddScriptCommand(app, options);
  AddCanvasCommand(app, picture);
  // A returned status means the process is to end now, with 0 after --help or 2 after bad
  // arguments. No value means that parsing succeeded and a command can run.
  if (auto status = tarnwick::ParseCommandLine(app, argc, argv)) return *status;
  if (app.got_subcommand("run")) return tarnwick::RunGame(game);
  if (app.got_subcommand("canvas")) return tarnwick::DrawCanvasPicture(picture);
  // Neither run nor canvas was chosen, so it can only be script. A new subcommand needs its own
  // test above this line, or it would end up here.
  return tarnwick::RunScripts(options);
}
