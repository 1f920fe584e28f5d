/*
 * Supplies the store profile's JSON form, the error category for the SDK's numeric codes, and
 * access to the world's store-login service.
 */
#include "engine/device/sdk/store_login_sdk.h"

#include "engine/core/json.h"
#include "engine/core/world.h"

namespace engine {

ENGINE_JSON_FIELDS(StoreProfile, name, avatar, openid, unionid)

std::string StoreProfile::ToJson() const { return engine::ToJson(*this); }

namespace {

class StoreLoginCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "store-login"; }
  std::string message(int code) const override {
    return "store-login error " + std::to_string(code);
  }
};

}  // namespace

const std::error_category& StoreLoginErrorCategory() {
  // Error categories compare by address, so every caller must get this one instance; a second one
  // would make equal codes differ.
  static const StoreLoginCategory category;
  return category;
}

StoreLoginSdk& StoreLoginSdkOf(World& world) { return world.Service<RecordingStoreLoginSdk>(); }

}  // namespace engine
