#include "engine/content/bind_content.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/content/assets.h"
#include "engine/content/async_operation.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace engine::lua {
namespace {

class BindContentTest : public ::testing::LuaTest {
 protected:
  BindContentTest() {
    Bind(&AddContentLuaBindings);
    EXPECT_EQ(Run("E = Shell.Engine"), "");
  }

  ::testing::TestWorld world;
};

TEST_F(BindContentTest, OperationHandleAndItsTextAsset) {
  auto operation = std::make_shared<AsyncOperation>();
  operation->world = &world.World();
  operation->status = AsyncOperationStatus::Succeeded;
  operation->done = true;
  operation->object = std::make_shared<TextAsset>("Greeting", std::vector<std::uint8_t>{'h', 'i'});
  Push(L, AsyncOperationHandle(operation));
  lua_setglobal(L, "handle");
  const char* truths[] = {
      "handle:IsValid() and handle.IsDone",
      "handle.Status == E.AsyncOperationStatus.Succeeded",
      "handle.PercentComplete == 1",
      "handle.OperationException == ''",
      "handle.Result.Text == 'hi' and handle.Result.Length == 2",
      "getmetatable(handle.Result).__name == 'Engine.TextAsset'",
  };
  for (const char* truth : truths) EXPECT_TRUE(Eval<bool>(truth)) << truth;
}

}  // namespace
}  // namespace engine::lua
