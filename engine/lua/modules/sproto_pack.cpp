#include "engine/lua/modules/sproto_pack.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/lua/modules/sproto_wire.h"

namespace engine::lua {
namespace {

using Group = std::array<char, 8>;

constexpr std::size_t kMaxRun = 256;  // groups one 0xff mask can cover
// A group this full costs at most one byte more inside a run than packed on its own, and
// saves restarting the run when another full group follows.
constexpr int kRunFill = 6;

Group GroupAt(std::string_view bytes, std::size_t index) {
  Group group{};
  const std::string_view part = bytes.substr(index * 8, 8);
  std::copy(part.begin(), part.end(), group.begin());
  return group;
}

int NonZero(const Group& group) {
  return static_cast<int>(std::count_if(group.begin(), group.end(), [](char c) { return c; }));
}

void PackGroup(const Group& group, std::string& out) {
  const std::size_t mask_at = out.size();
  std::uint8_t mask = 0;
  out.push_back(0);
  for (int i = 0; i < 8; ++i) {
    if (group[i] == 0) continue;
    mask |= 1 << i;
    out.push_back(group[i]);
  }
  out[mask_at] = static_cast<char>(mask);
}

// Copies a run of groups starting with the full group at `first`; returns the next group.
std::size_t PackRun(std::string_view bytes, std::size_t first, std::size_t groups,
                    std::string& out) {
  std::size_t end = first + 1;
  while (end < groups && end - first < kMaxRun && NonZero(GroupAt(bytes, end)) >= kRunFill) ++end;
  out.push_back(static_cast<char>(0xff));
  out.push_back(static_cast<char>(end - first - 1));
  for (std::size_t i = first; i < end; ++i) {
    const Group group = GroupAt(bytes, i);
    out.append(group.begin(), group.end());
  }
  return end;
}

}  // namespace

std::string SprotoPack(std::string_view bytes) {
  const std::size_t groups = (bytes.size() + 7) / 8;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 1024 + 2);
  for (std::size_t i = 0; i < groups;) {
    const Group group = GroupAt(bytes, i);
    if (NonZero(group) == 8) {
      i = PackRun(bytes, i, groups, out);
    } else {
      PackGroup(group, out);
      ++i;
    }
  }
  return out;
}

std::string SprotoUnpack(std::string_view packed) {
  ByteReader in(packed);
  std::string out;
  while (in.Remaining() > 0) {
    const std::uint8_t mask = in.U8();
    if (mask == 0xff) {
      const std::size_t groups = std::size_t{in.U8()} + 1;
      out += in.Take(groups * 8);
      continue;
    }
    for (int i = 0; i < 8; ++i) out.push_back(mask >> i & 1 ? static_cast<char>(in.U8()) : 0);
  }
  return out;
}

}  // namespace engine::lua
