#include "engine/web/media_download_handlers.h"

#include "engine/content/assets.h"

namespace engine {

bool TextureDownloadHandler::Finish(const DownloadContext& context, std::string& error) {
  texture_ = Texture2D::FromPng(LastPathSegment(context.url), Bytes());
  if (!texture_) error = "The download from " + context.url + " is not a PNG image";
  return texture_ != nullptr;
}

bool AudioClipDownloadHandler::Finish(const DownloadContext& context, std::string&) {
  clip_ = std::make_shared<AudioClip>(LastPathSegment(context.url), 0.0f, 0, 0, 0);
  return true;
}

}  // namespace engine
