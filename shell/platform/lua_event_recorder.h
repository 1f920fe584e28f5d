#pragma once

// What the platform's tests share (built into the test program only).

#include <string>

namespace Game::Plat {

// Starts the Lua host's state (without scripts) with a dispatcher that records each event as
// its elements joined by "|"; RecordedEvents gives them joined by ";".
void RecordLuaEvents();
std::string RecordedEvents();

}  // namespace Game::Plat
