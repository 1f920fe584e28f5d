#pragma once

#include <string>
#include <vector>

namespace tarnwick {

struct CanvasPictureOptions {
  std::string appFolder;           // a packed application folder
  std::string output;              // the PNG file to write
  std::vector<std::string> views;  // templates of the built-in resources to show under NotchFit
  std::string language = "English";
  int screenWidth = 1080;
  int screenHeight = 1920;
};

// Writes a picture of the packed application's UI canvas as a PNG: the canvas template with the
// given view templates under its "NotchFit" panel, their labels localised in the language.
// Returns the exit status: 0 when written, 1 when there is no canvas, a view is missing or the
// file cannot be written, 2 for an unusable application folder.
int DrawCanvasPicture(const CanvasPictureOptions& options);

}  // namespace tarnwick
