#pragma once

#include <optional>
#include <string>

namespace Common::Extend {

// A bundle location's plain name: its primary key with every "_" + hash removed, so that
// "ui_<hash>.bundle" gives "ui.bundle". Without a hash the key stays as it is.
std::string PlainBundleName(const std::string& primaryKey, const std::string& hash);

// folder + "/" + name when the name, which may come from a downloaded catalog, stays inside the
// folder; none otherwise.
std::optional<std::string> JoinInside(const std::string& folder, const std::string& name);

}  // namespace Common::Extend
