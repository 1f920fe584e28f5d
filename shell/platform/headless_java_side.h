#pragma once

namespace engine {
class World;
}

namespace Game::Plat::Android {

// What the executables put in place of the application's Java side, which cannot run here:
// every method of the device delegate answers as a device without those services would, from
// the World's device values, and the privacy dialog is accepted at once (the "privacy" message
// arrives at the next frame); the Bilibili helper class's calls do nothing. Tests script the
// bridge themselves instead.
void ScriptHeadlessJavaSide(engine::World& world);

}  // namespace Game::Plat::Android
