// Catalog files and the runtime data that names them.
#include <filesystem>

#include "engine/content/catalog_data.h"
#include "engine/content/content_catalog.h"
#include "engine/content/operation_queue.h"
#include "engine/content/providers.h"
#include "engine/core/file_io.h"
#include "engine/core/text.h"
#include "engine/core/world.h"

namespace engine {

// The log line and the handle's error are the same text, so one can be matched to the other.
void ContentCatalog::FailLogged(AsyncOperation& operation, const std::string& error) {
  world_.GetLog().Error(error);
  operation.Fail(error);
}

// Reads the settings, chooses between the cached and the packed catalog, and leaves the operation
// to LoadCatalogText to finish. Read and parse errors end in the returned handle, not in an
// exception for the caller.
AsyncOperationHandle ContentCatalog::InitializeAsync() {
  auto operation = NewOperation("InitializeAsync");
  const std::string settingsPath = RuntimePath() + "/settings.json";
  Expected<std::string> text = ReadWholeFile(settingsPath);
  if (!text) {
    FailLogged(*operation, text.error().IsNotFound()
                               ? "Runtime data not found at " + settingsPath
                               : "Runtime data cannot be read: " + text.error().message);
    return OperationQueue::HandleOf(std::move(operation));
  }
  try {
    RuntimeData data = RuntimeData::Parse(*text);
    std::string catalogPath = RuntimePath() + "/catalog.json";
    if (!data.catalogLocations.empty()) {
      // The first catalog location gives the name of the cached copy:
      // "{Game.Cdn}/catalog_1000.hash" becomes catalog_1000.json in the cache folder. Just the
      // file name is used, so the placeholder need not be resolved.
      std::string cached =
          CachePath() + "/" +
          ReplaceAll(FileNameOf(data.catalogLocations.front()->InternalId()), ".hash", ".json");
      std::error_code unknown;
      // The overload with an error code does not throw; if the check fails, the packed catalog
      // stays chosen. A folder of that name also counts as existing, and loading then fails
      // without falling back to the packed catalog.
      if (std::filesystem::exists(cached, unknown)) catalogPath = cached;
    }
    LoadCatalogText(operation, catalogPath);
  } catch (const std::exception& error) {
    FailLogged(*operation, error.what());
  }
  return OperationQueue::HandleOf(std::move(operation));
}

void ContentCatalog::LoadCatalogText(const std::shared_ptr<AsyncOperation>& operation,
                                     const std::string& path, bool replaceLocators) {
  // The callback holds the operation, so it lives until the bytes or an error arrive.
  ReadLocalOrRemote(
      *this, path,
      [this, operation, path, replaceLocators](Expected<std::vector<std::uint8_t>> bytes) {
        if (!bytes) {
          FailLogged(*operation,
                     "Loading the catalog " + path + " failed: " + bytes.error().message);
          return;
        }
        try {
          auto locator = ContentCatalogData::Parse(std::string(bytes->begin(), bytes->end()), path);
          // The old locators go only after the new catalog has parsed. A malformed one throws
          // above and leaves the current locators in place.
          if (replaceLocators) ClearResourceLocators();
          AddResourceLocator(locator);
          operation->Succeed(nullptr, locator);
        } catch (const std::exception& error) {
          FailLogged(*operation, "Loading the catalog " + path + " failed: " + error.what());
        }
      });
}

AsyncOperationHandle ContentCatalog::LoadContentCatalogAsync(const std::string& path,
                                                             bool autoReleaseHandle) {
  auto operation = NewOperation("LoadContentCatalogAsync " + path, autoReleaseHandle);
  // Placeholders are resolved first, because they can decide whether the path is local or remote.
  LoadCatalogText(operation, ResolvePlaceholders(path));
  return OperationQueue::HandleOf(std::move(operation));
}

AsyncOperationHandle ContentCatalog::SwapContentCatalogAsync(const std::string& path) {
  auto operation = NewOperation("SwapContentCatalogAsync " + path);
  // The final argument makes the new catalog replace all current locators instead of joining them.
  LoadCatalogText(operation, ResolvePlaceholders(path), true);
  return OperationQueue::HandleOf(std::move(operation));
}

}  // namespace engine
