#pragma once

#include <memory>

namespace engine {

class Canvas;
class Texture2D;

// A picture of a screen-space canvas at the screen's size, to look at a UI without a renderer:
// images fill their rectangles with their colour, labels show their box and one outlined box
// per character, controls draw through their graphics. Objects inactive in the hierarchy and
// disabled graphics are left out; later objects in depth-first order draw over earlier ones.
std::shared_ptr<Texture2D> DrawCanvas(const Canvas& canvas);

}  // namespace engine
