#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/expected.h"

namespace tarnwick {

// Reads an environment variable; null when it is not set.
using Environment = std::function<const char*(const char* name)>;

// The persistent data folder of an application run without --data, kept between runs as on a
// device: <data home>/tarnwick/<appIdentifier>, where the data home is $XDG_DATA_HOME when it is
// an absolute path, else $HOME/.local/share. An Error when the identifier is missing or not a
// plain name (engine::IsPlainName: it must be one folder name), or when there is no home.
engine::Expected<std::filesystem::path> DefaultDataFolder(
    const std::optional<std::string>& appIdentifier, const Environment& environment);

}  // namespace tarnwick
