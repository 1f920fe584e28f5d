#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace {

// Each iteration feeds its result into the next, so the work cannot be hoisted out of the loop.
void BM_EngineRotateVector(benchmark::State& state) {
  const engine::Quaternion q = engine::Quaternion::Euler(30, 45, 60);
  engine::Vector3 v(1, 2, 3);
  for (auto _ : state) {
    v = q * v;
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_EngineRotateVector);

void BM_GlmRotateVector(benchmark::State& state) {
  const glm::quat q = engine::Quaternion::Euler(30, 45, 60).ToGlm();
  glm::vec3 v(1, 2, 3);
  for (auto _ : state) {
    v = q * v;
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_GlmRotateVector);

// The direction is laundered through DoNotOptimize so each call is computed afresh.
void BM_EngineLookRotation(benchmark::State& state) {
  engine::Vector3 direction(0.3f, -0.5f, 0.8f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(direction);
    engine::Quaternion q = engine::Quaternion::LookRotation(direction);
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_EngineLookRotation);

// glm expects a unit direction and skips the degenerate-case checks, so it is given a normalised
// direction to do comparable work.
void BM_GlmLookRotation(benchmark::State& state) {
  glm::vec3 direction(0.3f, -0.5f, 0.8f);
  const glm::vec3 up(0, 1, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(direction);
    glm::quat q = glm::quatLookAtLH(glm::normalize(direction), up);
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_GlmLookRotation);

}  // namespace

BENCHMARK_MAIN();
