/*
 * Turns a completed in-memory body into an asset when Finish runs, naming it from the request's
 * URL.
 */
#include "engine/web/media_download_handlers.h"

#include "engine/content/assets.h"
#include "engine/core/text.h"

namespace engine {

Status TextureDownloadHandler::Finish(const DownloadContext& context) {
  texture_ = Texture2D::FromPng(LastPathSegment(context.url), Bytes());
  // Null here means the bytes did not decode, so Texture() stays null on a failed request.
  if (!texture_) return Failure("The download from " + context.url + " is not a PNG image");
  return {};
}

Status AudioClipDownloadHandler::Finish(const DownloadContext& context) {
  clip_ = std::make_shared<AudioClip>(LastPathSegment(context.url), 0.0f, 0, 0, 0);
  return {};
}

}  // namespace engine
