// The content builder's command: tarnwick-pack SRC OUT.
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "engine/content/pack/content_builder.h"

// Parses the two folders, hands them to BuildContent and reports the result. Errors and warnings
// go to standard error, so that after a successful build standard output holds a single summary
// line that scripts can compare. Bad arguments end the run before anything is built.
int main(int argc, char** argv) {
  CLI::App app(
      "Builds the packed application tree (OUT/app) and the content server's tree (OUT/cdn) from "
      "a content source folder. OUT must lie outside SRC. The same source always gives "
      "byte-identical output.",
      "tarnwick-pack");
  std::string source;
  std::string output;
  app.add_option("SRC", source,
                 "the content source folder: Assets/ (the assets, keyed by project path), an "
                 "optional pack.json (bundle rules, and which assets also go into the legacy "
                 "bundles of OUT/app/!assets), Resources/ and other top-level files")
      ->required();
  app.add_option("OUT", output, "where OUT/app and OUT/cdn are written (both emptied first)")
      ->required();
  app.footer(
      "Exit status: 0 when built, 1 when the source cannot be packed, 2 for bad arguments.\n");
  if (auto status = tarnwick::ParseCommandLine(app, argc, argv)) return *status;

  auto built = tarnwick::pack::BuildContent(source, output);
  if (!built) {
    std::fprintf(stderr, "tarnwick-pack: %s\n", built.error().message.c_str());
    return 1;
  }
  // Warnings do not change the exit status: the build has succeeded and the summary still follows.
  for (const std::string& warning : built->warnings) {
    std::fprintf(stderr, "tarnwick-pack: warning: %s\n", warning.c_str());
  }
  std::printf("tarnwick-pack: %zu assets in %zu bundles", built->assetCount, built->bundles.size());
  // The line is put together from parts, and this one appears only when legacy bundles were built,
  // as in "3 assets in 3 bundles, 1 legacy bundles".
  if (!built->legacyBundles.empty()) {
    std::printf(", %zu legacy bundles", built->legacyBundles.size());
  }
  std::printf("\n");
  return 0;
}
