/*
 * Checks what a Lua script sees of a finished asset load. The fixture binds the content API, a
 * provider is registered with the catalog, and the handle from LoadAssetAsync is pushed as a Lua
 * global for a list of Lua expressions to inspect.
 */
#include "engine/content/bind_content.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/assets.h"
#include "engine/content/async_operation.h"
#include "engine/content/content_catalog.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace engine::lua {
namespace {

class BindContentTest : public ::testing::LuaTest {
 protected:
  BindContentTest() {
    // Binding has to come first, because the next line reads Shell.Engine to make the short global
    // E that the expressions below use.
    Bind(&AddContentLuaBindings);
    EXPECT_EQ(Run("E = Shell.Engine"), "");
  }

  ::testing::TestWorld world;
};

// Hands over one text asset, at once.
class GreetingProvider : public IResourceProvider {
 public:
  const std::string& ProviderId() const override { return id_; }
  void Provide(ProvideHandle handle) override {
    std::shared_ptr<Object> greeting =
        std::make_shared<TextAsset>("Greeting", std::vector<std::uint8_t>{'h', 'i'});
    // Completes before Provide returns, so the test can expect IsDone right after the load without
    // advancing the world.
    handle.Complete(greeting);
  }
  void Release(const IResourceLocation&, const std::any&) override {}

 private:
  // Must equal the provider id given to the location in the test.
  std::string id_ = "Test.Greeting";
};

TEST_F(BindContentTest, OperationHandleAndItsTextAsset) {
  auto& catalog = world->Service<ContentCatalog>();
  catalog.AddProvider(std::make_shared<GreetingProvider>());
  Push(L, catalog.LoadAssetAsync(std::make_shared<ResourceLocation>("Greeting", "Greeting",
                                                                    "Test.Greeting", "TextAsset"),
                                 "TextAsset"));
  lua_setglobal(L, "handle");
  const char* truths[] = {
      "handle:IsValid() and handle.IsDone",
      "handle.Status == E.AsyncOperationStatus.Succeeded",
      "handle.PercentComplete == 1",
      "handle.OperationException == ''",
      "handle.Result.Text == 'hi' and handle.Result.Length == 2",
      "getmetatable(handle.Result).__name == 'Engine.TextAsset'",
  };
  // Streams the expression so that a failure names the Lua condition that was false.
  for (const char* truth : truths) EXPECT_TRUE(Eval<bool>(truth)) << truth;
}

}  // namespace
}  // namespace engine::lua
