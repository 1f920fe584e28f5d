/*
 * Builds the content and initialises the catalog from the result, stopping at the first step that
 * fails.
 */
#include "testing/packed_application.h"

#include <gtest/gtest.h>

#include "engine/content/content_catalog.h"
#include "engine/content/pack/content_builder.h"

namespace testing {

bool PackSourceAsApplication(TestWorld& world) {
  auto built = tarnwick::pack::BuildContent((world.Root() / "source").string(),
                                            (world.Root() / "out").string());
  if (!built) {
    ADD_FAILURE() << built.error().message;
    return false;
  }
  world->GetPaths().streamingAssetsPath = (world.Root() / "out/app").string();
  // The status is read at once, with no frame stepped, so an initialisation still pending here
  // counts as a failure.
  if (world->Service<engine::ContentCatalog>().InitializeAsync().Status() !=
      engine::AsyncOperationStatus::Succeeded) {
    ADD_FAILURE() << "the packed catalog did not initialise";
    return false;
  }
  return true;
}

}  // namespace testing
