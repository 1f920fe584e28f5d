#pragma once

// What the platform's tests share (built into the test program only).

#include <string>

#include "engine/device/java_bridge.h"

namespace engine {
class World;
}

namespace Game::Plat {

// Packs a version text naming the channel (and sub-channel) into the World's application.
void PackChannel(engine::World& world, const std::string& channel,
                 const std::string& sub = "Default");

// A call as the tests name it: the device delegate's class is left out.
std::string Short(const engine::JavaCall& call);
// Every call since the last clear, each Short, joined by " | ".
std::string ShortCalls(engine::JavaBridge& bridge);

// Scripts every method of the device delegate with a fixed answer of its result type: false,
// 1600, "java", an empty array.
void ScriptDelegate(engine::JavaBridge& bridge);

}  // namespace Game::Plat
