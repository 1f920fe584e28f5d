// The content builder: tarnwick-pack SRC OUT.
#include <cstdio>
#include <string>

#include "app/pack/content_builder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tarnwick-pack SRC OUT\n");
    return 2;
  }
  tarnwick::pack::BuildResult result = tarnwick::pack::BuildContent(argv[1], argv[2]);
  if (!result.ok) {
    std::fprintf(stderr, "tarnwick-pack: %s\n", result.error.c_str());
    return 1;
  }
  std::printf("tarnwick-pack: %zu assets in %zu bundles\n", result.assetCount,
              result.bundles.size());
  return 0;
}
