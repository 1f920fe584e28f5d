/*
 * Loads the text asset of a language, replaces the dictionary and refreshes the labels. A switch
 * runs through Load and OnLoaded to LoadLocalizedTextCompleted, and FinishLoad then releases the
 * asset and sets Initialize. Any failure on the way goes to Failed, which starts the chain once
 * more with the fallback language or ends it. The language, the flag and the localizers are kept
 * in a service of the current world, the texts in the manager itself.
 */
#include "shell/launcher/localization_manager.h"

#include <stdexcept>

#include "engine/content/assets.h"
#include "engine/core/expected.h"
#include "engine/core/json.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/serialization.h"
#include "shell/launcher/text_localization.h"

namespace UIKit {

namespace {

// The map is ordered by id and ids only grow, which is what makes localizers run in the order they
// were added.
struct LocalizationState {
  std::string curLanguage = LocalizationManager::kFallbackLanguage;
  bool initialize = false;
  int nextLocalizer = 1;
  std::map<int, GameVoidDelegate> localizers;
};

LocalizationState& State() { return engine::World::Current().Service<LocalizationState>(); }

// The texts of a JSON dictionary; an Error for malformed JSON or a repeated key.
engine::Expected<engine::Dictionary<std::string, std::string>> ReadTexts(const std::string& text) {
  // Parsing and the dictionary conversion share one try, so a failure of either becomes an Error
  // the caller can answer with the fallback.
  try {
    auto wrapper =
        engine::Json::parse(text).get<Common::Template::Serialization<std::string, std::string>>();
    return wrapper.ToDictionary();
  } catch (const std::exception& error) {
    return engine::Failure(error.what());
  }
}

}  // namespace

std::string LocalizationManager::curLanguage() { return State().curLanguage; }

bool LocalizationManager::Initialize() { return State().initialize; }

void LocalizationManager::SetInitialize(bool value) { State().initialize = value; }

// Ids start at 1 and are not reused, so removing an old id cannot hit a later localizer.
int LocalizationManager::AddLocalizer(GameVoidDelegate localizer) {
  LocalizationState& state = State();
  state.localizers.emplace(state.nextLocalizer, std::move(localizer));
  return state.nextLocalizer++;
}

void LocalizationManager::RemoveLocalizer(int id) { State().localizers.erase(id); }

// Load and FinishLoad must pass the same identity, since the unload names the asset's user only by
// it.
Common::Utils::Referrer LocalizationManager::Referrer() const {
  return Common::Utils::Referrer::Identity(this, "LocalizationManager");
}

void LocalizationManager::SwitchLanguage(const std::string& language, GameVoidDelegate callback) {
  // The language alone is not enough: it is "English" from the start, when no texts are loaded
  // yet.
  if (language == State().curLanguage && !dic.empty()) {
    if (callback) callback();
    return;
  }
  State().curLanguage = language;
  LoadLocalizedText(std::move(callback));
}

void LocalizationManager::LoadLocalizedText(GameVoidDelegate callback) {
  // When the current language is already the fallback, a failure must end the chain rather than
  // load the same asset again.
  Load(std::move(callback), State().curLanguage == kFallbackLanguage);
}

void LocalizationManager::Load(GameVoidDelegate callback, bool fallback) {
  const std::string path = kTextFolder + State().curLanguage + ".txt";
  engine::AsyncOperationHandle handle =
      Common::Utils::ResManager::Instance().ALoadAsync(path, Referrer());
  if (!handle.IsValid()) return Failed("no load for " + path, callback, fallback);
  // The callback is captured by value because this function returns before the load completes.
  handle.Completed([this, callback, fallback](const engine::AsyncOperationHandle& done) {
    OnLoaded(done, callback, fallback);
  });
}

void LocalizationManager::OnLoaded(const engine::AsyncOperationHandle& handle,
                                   const GameVoidDelegate& callback, bool fallback) {
  auto asset = handle.Status() == engine::AsyncOperationStatus::Succeeded
                   ? handle.ResultAs<engine::TextAsset>()
                   : nullptr;
  // A null asset covers both a failed operation and a result that holds no text asset.
  if (!asset) return Failed(handle.OperationException(), callback, fallback);
  engine::Status read = LoadLocalizedTextCompleted(std::string(asset->Text()), callback);
  if (!read) return Failed(read.error().message, callback, fallback);
  FinishLoad();
}

// If "Iran" fails, the error is logged under that name before the language becomes "English" and
// one more load starts. If that fails too, FinishLoad sets Initialize and the callback is not run.
void LocalizationManager::Failed(const std::string& why, const GameVoidDelegate& callback,
                                 bool fallback) {
  engine::LogError("LoadLocalizedText failed! language = " + State().curLanguage +
                   " with err = " + why);
  if (!fallback) {
    State().curLanguage = kFallbackLanguage;
    return Load(callback, true);
  }
  FinishLoad();
}

void LocalizationManager::FinishLoad() {
  Common::Utils::ResManager::Instance().AUnload(Referrer(), false);
  State().initialize = true;
}

// The text is parsed into a local first, so a bad one leaves dic untouched. The order after that
// matters: localizers read the new dictionary, and the callback runs once they are done.
engine::Status LocalizationManager::LoadLocalizedTextCompleted(const std::string& text,
                                                               const GameVoidDelegate& callback) {
  auto texts = ReadTexts(text);
  if (!texts) return texts.error();
  dic = std::move(*texts);
  // Copied: a localizer may add or remove localizers.
  const auto localizers = State().localizers;
  for (const auto& [id, localizer] : localizers) {
    if (localizer) localizer();
  }
  if (callback) callback();
  return {};
}

// An absent key gives the marker text, while an unknown key gives an empty string, the same as a
// key whose text is empty.
std::string LocalizationManager::GetValue(const std::optional<std::string>& key) const {
  if (!key) return kInvalidTextId;
  auto found = dic.find(*key);
  return found == dic.end() ? std::string() : found->second;
}

void LocalizationManager::InitValue(TextLocalization& text) {
  text.SetColor({50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f});
  engine::SceneObject& object = text.GetSceneObject();
  auto* rect = dynamic_cast<engine::RectTransform*>(&object.GetTransform());
  // The size can only be set on a RectTransform, so an object with another transform gets one
  // first.
  if (!rect) rect = object.AddComponent<engine::RectTransform>().Get();
  rect->SetSizeDelta({160.0f, 30.0f});
  object.SetLayer(engine::kUiLayer);
}

}  // namespace UIKit
