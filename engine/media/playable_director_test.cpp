// The timeline director as data: its clock, evaluation, wrap modes and the stopped event.
#include "engine/media/playable_director.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "testing/test_world.h"

namespace engine {
namespace {

class PlayableDirectorTest : public ::testing::Test {
 protected:
  Ref<PlayableDirector> MakeDirector(double duration, DirectorWrapMode mode, bool playOnAwake) {
    auto object = SceneObject::Create("timeline");
    object->SetActive(false);  // so the fields are set before it wakes
    auto director = object->AddComponent<PlayableDirector>();
    director->SetDuration(duration);
    director->SetExtrapolationMode(mode);
    director->SetPlayOnAwake(playOnAwake);
    director->AddStoppedListener([this](PlayableDirector& d) {
      stops.push_back(d.GetSceneObject().Name() + "@" + std::to_string(d.Time()));
    });
    object->SetActive(true);
    return director;
  }

  testing::TestWorld world;
  std::vector<std::string> stops;
};

TEST_F(PlayableDirectorTest, TimeRunsWhilePlayingAndEachFrameEvaluatesIt) {
  auto director = MakeDirector(10.0, DirectorWrapMode::Hold, true);
  EXPECT_EQ(director->State(), PlayState::Playing);
  EXPECT_EQ(director->EvaluatedTime(), 0.0);
  world.Step(3, 0.25f);
  EXPECT_NEAR(director->Time(), 0.75, 1e-6);
  EXPECT_NEAR(*director->EvaluatedTime(), 0.75, 1e-6);

  director->Pause();
  world.Step(2, 0.25f);
  EXPECT_NEAR(director->Time(), 0.75, 1e-6);
  director->SetTime(4.0);
  director->Evaluate();
  EXPECT_EQ(director->EvaluatedTime(), 4.0);
  director->Resume();
  world.Step(1, 0.25f);
  EXPECT_NEAR(director->Time(), 4.25, 1e-6);

  auto idle = MakeDirector(10.0, DirectorWrapMode::Hold, false);
  world.Step(2, 0.25f);
  EXPECT_EQ(idle->State(), PlayState::Paused);
  EXPECT_EQ(idle->Time(), 0.0);
  EXPECT_FALSE(idle->EvaluatedTime());
  idle->Resume();  // nothing to resume before a Play
  EXPECT_EQ(idle->State(), PlayState::Paused);
}

TEST_F(PlayableDirectorTest, TheEndHoldsLoopsOrStops) {
  struct Case {
    DirectorWrapMode mode;
    double time;
    PlayState state;
    std::vector<std::string> stops;
  } cases[] = {
      {DirectorWrapMode::Hold, 1.0, PlayState::Playing, {}},
      {DirectorWrapMode::Loop, 0.5, PlayState::Playing, {}},
      {DirectorWrapMode::None, 0.0, PlayState::Paused, {"timeline@0.000000"}},
  };
  for (const Case& c : cases) {
    stops.clear();
    auto director = MakeDirector(1.0, c.mode, true);
    world.Step(6, 0.25f);  // 1.5 seconds
    EXPECT_NEAR(director->Time(), c.time, 1e-6) << static_cast<int>(c.mode);
    EXPECT_EQ(director->State(), c.state);
    EXPECT_EQ(stops, c.stops);
    world->DestroyImmediate(director->GetSceneObject());
  }
}

TEST_F(PlayableDirectorTest, StopTellsEveryListenerOnceAfterPlay) {
  auto director = MakeDirector(5.0, DirectorWrapMode::Hold, false);
  director->Stop();
  EXPECT_TRUE(stops.empty());  // never played

  director->AddStoppedListener([](PlayableDirector&) { throw std::runtime_error("listener"); });
  director->AddStoppedListener([this](PlayableDirector&) { stops.push_back("second"); });
  director->Play();
  world.Step(1, 0.5f);
  director->Stop();
  director->Stop();
  EXPECT_EQ(stops, (std::vector<std::string>{"timeline@0.000000", "second"}));
  EXPECT_EQ(world.Messages(LogType::Exception).size(), 1u);
  EXPECT_EQ(director->Time(), 0.0);
}

}  // namespace
}  // namespace engine
