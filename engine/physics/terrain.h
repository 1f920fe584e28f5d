#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/math/vector.h"
#include "engine/physics/collider.h"

namespace engine {

// A square height map: resolution x resolution samples, each a height from 0 to 1 of the
// terrain's size.y, spread evenly over size.x (sample x) by size.z (sample y). Heights outside
// 0..1 are clamped when set.
class TerrainData {
 public:
  int HeightmapResolution() const { return resolution_; }
  // At least 2 samples a side; the heights start flat at 0.
  void SetHeightmapResolution(int resolution);
  Vector3 Size() const { return size_; }
  void SetSize(Vector3 size) { size_ = size; }

  // The height of sample (x, y) in world units; samples outside the map are clamped to it.
  float GetHeight(int x, int y) const;
  // The normalised heights of the width x height samples from (xBase, yBase), indexed
  // [y][x]; the window is clamped to the map.
  std::vector<std::vector<float>> GetHeights(int xBase, int yBase, int width, int height) const;
  // Writes heights[y][x] to sample (xBase + x, yBase + y); samples off the map are skipped.
  void SetHeights(int xBase, int yBase, const std::vector<std::vector<float>>& heights);
  // The bilinear height in world units at normalised coordinates (u along x, v along z),
  // clamped to 0..1.
  float GetInterpolatedHeight(float u, float v) const;

 private:
  float Sample(int x, int y) const;

  int resolution_ = 33;
  Vector3 size_{1000.0f, 600.0f, 1000.0f};
  std::vector<float> heights_ = std::vector<float>(33 * 33, 0.0f);
};

// The surface of a height map, from the object's local origin over (0..size.x, 0..size.z),
// rising along local y; rays meet it from above only.
class TerrainCollider : public Collider {
  ENGINE_COMPONENT(TerrainCollider)

 public:
  const std::shared_ptr<TerrainData>& GetTerrainData() const { return data_; }
  void SetTerrainData(std::shared_ptr<TerrainData> data) { data_ = std::move(data); }

 protected:
  std::optional<ShapeHit> Intersect(const Ray& ray, float maxDistance) const override;

 private:
  std::shared_ptr<TerrainData> data_;
};

}  // namespace engine
