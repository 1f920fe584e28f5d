/*
 * Stores height maps and casts rays against the surface they span. A cast takes the ray into local
 * space, clips it to the terrain's box, walks the grid cells along the clipped stretch in the
 * order the ray crosses them and tests two triangles in each, ending at the first cell with a hit.
 * Heights are kept row by row as fractions from 0 to 1 and are multiplied by size.y only when read
 * as world heights, so a change of size leaves the samples alone.
 */
#include "engine/physics/terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Triangle {
  Vector3 a, b, c;
};

// The distance to the triangle's upper face, by the Moller-Trumbore test.
std::optional<Collider::ShapeHit> HitFromAbove(Vector3 origin, Vector3 direction,
                                               const Triangle& t) {
  const Vector3 ab = t.b - t.a;
  const Vector3 ac = t.c - t.a;
  Vector3 normal = Vector3::Cross(ab, ac);
  // Turns the normal upwards, so the order of the triangle's corners does not matter.
  if (normal.y < 0.0f) normal = normal * -1.0f;
  // A ray that runs along the surface or with its upward normal could only meet the underside.
  if (Vector3::Dot(direction, normal) >= 0.0f) return std::nullopt;
  const Vector3 p = Vector3::Cross(direction, ac);
  const float det = Vector3::Dot(ab, p);
  // Near zero the ray lies almost in the triangle's plane, or the triangle has no area, and the
  // divisions below would blow up.
  if (std::abs(det) < 1e-12f) return std::nullopt;
  const Vector3 s = origin - t.a;
  // u and v are the weights of b and c: the point is a + ab * u + ac * v. Values of exactly 0 and
  // 1 are let in, so a ray through an edge shared by two triangles is not turned away by both.
  const float u = Vector3::Dot(s, p) / det;
  if (u < 0.0f || u > 1.0f) return std::nullopt;
  const Vector3 q = Vector3::Cross(s, ab);
  const float v = Vector3::Dot(direction, q) / det;
  if (v < 0.0f || u + v > 1.0f) return std::nullopt;
  const float distance = Vector3::Dot(ac, q) / det;
  if (distance < 0.0f) return std::nullopt;
  return Collider::ShapeHit{distance, normal.Normalized()};
}

// The part of the ray inside the box [0, size], from no earlier than its origin.
bool ClipToBox(Vector3 origin, Vector3 direction, Vector3 size, float& enter, float& exit) {
  enter = 0.0f;
  exit = kInfinity;
  for (int axis = 0; axis < 3; ++axis) {
    if (direction[axis] == 0.0f) {
      if (origin[axis] < 0.0f || origin[axis] > size[axis]) return false;
      continue;
    }
    float near = (0.0f - origin[axis]) / direction[axis];
    float far = (size[axis] - origin[axis]) / direction[axis];
    if (near > far) std::swap(near, far);
    enter = std::max(enter, near);
    exit = std::min(exit, far);
  }
  // Touching at a single distance still counts; a box with a height of 0 depends on it.
  return enter <= exit;
}

// Walks the cells of a grid of `cells` x `cells` cells of size `cell` that the ray crosses
// from distance `enter`, in order, until `visit` returns true or the ray passes `exit`.
template <class Visit>
void WalkCells(Vector3 origin, Vector3 direction, Vector2 cell, int cells, float enter, float exit,
               Visit&& visit) {
  const Vector3 start = origin + direction * enter;
  // The entry point may lie on the far border or be rounded just past it. With 4 cells of 10, x =
  // 40 gives index 4, which is brought back to 3.
  int i = std::clamp(static_cast<int>(std::floor(start.x / cell.x)), 0, cells - 1);
  int j = std::clamp(static_cast<int>(std::floor(start.z / cell.y)), 0, cells - 1);
  // The distance from the ray's origin, not from the entry point, to the next cell border along
  // one axis. With cells of 10, an origin at -10 and a direction of 1, the first border ahead of
  // cell 0 is at 20 and the ones after it at 30 and 40.
  const auto next = [](float d, int index, float size, float from) {
    if (d > 0.0f) return ((static_cast<float>(index) + 1.0f) * size - from) / d;
    if (d < 0.0f) return (static_cast<float>(index) * size - from) / d;
    return kInfinity;
  };
  float nextI = next(direction.x, i, cell.x, origin.x);
  float nextJ = next(direction.z, j, cell.y, origin.z);
  const float stepI = direction.x == 0.0f ? kInfinity : cell.x / std::abs(direction.x);
  const float stepJ = direction.z == 0.0f ? kInfinity : cell.y / std::abs(direction.z);
  for (float at = enter; at <= exit && i >= 0 && j >= 0 && i < cells && j < cells;) {
    if (visit(i, j)) return;
    // A vertical ray has both distances at infinity, so it makes one step, gets an infinite `at`
    // and ends after a single cell. When the ray crosses a corner, j steps first and i follows.
    if (nextI < nextJ) {
      i += direction.x > 0.0f ? 1 : -1;
      at = nextI;
      nextI += stepI;
    } else {
      j += direction.z > 0.0f ? 1 : -1;
      at = nextJ;
      nextJ += stepJ;
    }
  }
}

}  // namespace

void TerrainData::SetHeightmapResolution(int resolution) {
  // The minimum of 2 leaves at least one cell, which the division by the number of cells in
  // Intersect relies on.
  resolution_ = std::max(resolution, 2);
  // Earlier heights are lost here, so set the resolution before writing heights.
  heights_.assign(static_cast<std::size_t>(resolution_) * static_cast<std::size_t>(resolution_),
                  0.0f);
}

float TerrainData::Sample(int x, int y) const {
  // Clamping lets GetInterpolatedHeight ask for the neighbour after the last sample and get the
  // last one again.
  x = std::clamp(x, 0, resolution_ - 1);
  y = std::clamp(y, 0, resolution_ - 1);
  return heights_[static_cast<std::size_t>(y) * static_cast<std::size_t>(resolution_) +
                  static_cast<std::size_t>(x)];
}

float TerrainData::GetHeight(int x, int y) const { return Sample(x, y) * size_.y; }

std::vector<std::vector<float>> TerrainData::GetHeights(int xBase, int yBase, int width,
                                                        int height) const {
  const int x0 = std::clamp(xBase, 0, resolution_);
  const int y0 = std::clamp(yBase, 0, resolution_);
  // The end is counted from the base as given, so a window that starts off the map is cut, not
  // shifted: a base of -1 and a width of 3 give samples 0 and 1. A width of 0 gives rows that are
  // empty.
  const int x1 = std::clamp(xBase + std::max(width, 0), x0, resolution_);
  const int y1 = std::clamp(yBase + std::max(height, 0), y0, resolution_);
  std::vector<std::vector<float>> window;
  for (int y = y0; y < y1; ++y) {
    auto& row = window.emplace_back();
    for (int x = x0; x < x1; ++x) row.push_back(Sample(x, y));
  }
  return window;
}

void TerrainData::SetHeights(int xBase, int yBase, const std::vector<std::vector<float>>& heights) {
  for (std::size_t y = 0; y < heights.size(); ++y) {
    // Each row is measured by itself, so rows may differ in length.
    for (std::size_t x = 0; x < heights[y].size(); ++x) {
      const int column = xBase + static_cast<int>(x);
      const int row = yBase + static_cast<int>(y);
      // Without the column check, a write past the end of a row would land in the next one.
      if (column < 0 || row < 0 || column >= resolution_ || row >= resolution_) continue;
      heights_[static_cast<std::size_t>(row) * static_cast<std::size_t>(resolution_) +
               static_cast<std::size_t>(column)] = std::clamp(heights[y][x], 0.0f, 1.0f);
    }
  }
}

float TerrainData::GetInterpolatedHeight(float u, float v) const {
  const float last = static_cast<float>(resolution_ - 1);
  // On the 0..1 range u spans the gaps between samples. With 5 samples on a ramp of quarter steps,
  // u = 0.3 gives x = 1.2, so the height is 0.25 + 0.25 * 0.2 = 0.3 of size.y.
  const float x = std::clamp(u, 0.0f, 1.0f) * last;
  const float y = std::clamp(v, 0.0f, 1.0f) * last;
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0);
  const float fy = y - static_cast<float>(y0);
  const float bottom = Sample(x0, y0) + (Sample(x0 + 1, y0) - Sample(x0, y0)) * fx;
  const float top = Sample(x0, y0 + 1) + (Sample(x0 + 1, y0 + 1) - Sample(x0, y0 + 1)) * fx;
  return (bottom + (top - bottom) * fy) * size_.y;
}

std::optional<Collider::ShapeHit> TerrainCollider::Intersect(const Ray& ray,
                                                             float maxDistance) const {
  // Without a height map there is no surface, and rays pass through.
  if (!data_) return std::nullopt;
  const TerrainData& data = *data_;
  return IntersectInLocalSpace(
      ray, [&](Vector3 origin, Vector3 direction) -> std::optional<ShapeHit> {
        const Vector3 size = data.Size();
        // The cell walk divides by the cell size, so the map needs some extent along x and z.
        if (size.x <= 0.0f || size.z <= 0.0f) return std::nullopt;
        float enter = 0.0f;
        float exit = 0.0f;
        // maxDistance is compared with distances along the local ray, so the local direction must
        // keep the world ray's measure and not be normalised.
        if (!ClipToBox(origin, direction, size, enter, exit) || enter > maxDistance) {
          return std::nullopt;
        }
        const int cells = data.HeightmapResolution() - 1;
        const Vector2 cell{size.x / static_cast<float>(cells), size.z / static_cast<float>(cells)};
        const auto corner = [&](int x, int y) {
          return Vector3(static_cast<float>(x) * cell.x, data.GetHeight(x, y),
                         static_cast<float>(y) * cell.y);
        };
        std::optional<ShapeHit> found;
        WalkCells(origin, direction, cell, cells, enter, std::min(exit, maxDistance),
                  [&](int i, int j) {
                    const Vector3 a = corner(i, j), b = corner(i + 1, j), c = corner(i, j + 1),
                                  d = corner(i + 1, j + 1);
                    // The cell is split along the diagonal from a to d. Where the four corners are
                    // not in one plane, this surface differs slightly from the bilinear one of
                    // GetInterpolatedHeight.
                    for (const Triangle& t : {Triangle{a, c, d}, Triangle{a, d, b}}) {
                      auto hit = HitFromAbove(origin, direction, t);
                      // The ray can cross the two triangles in either order, so both are tested
                      // and the nearer hit is kept.
                      if (hit && (!found || hit->distance < found->distance)) found = hit;
                    }
                    // Cells are visited in ray order, so a hit here ends the walk: later cells can
                    // only lie farther away.
                    return found.has_value();
                  });
        return found;
      });
}

}  // namespace engine
