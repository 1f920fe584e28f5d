#pragma once

#include <memory>
#include <string>

#include "engine/web/download_handler.h"

namespace engine {

class AudioClip;
class Texture2D;

// Keeps the body and decodes it as a PNG texture named after the address's last path segment;
// bytes that are not a PNG fail the request.
class TextureDownloadHandler : public MemoryDownloadHandler {
 public:
  const std::shared_ptr<Texture2D>& Texture() const { return texture_; }

  Status Finish(const DownloadContext& context) override;

 private:
  std::shared_ptr<Texture2D> texture_;
};

// Keeps the body as it is (nothing here decodes sound) and makes an audio clip named after the
// address's last path segment, without length or format.
class AudioClipDownloadHandler : public MemoryDownloadHandler {
 public:
  const std::shared_ptr<AudioClip>& Clip() const { return clip_; }

  Status Finish(const DownloadContext& context) override;

 private:
  std::shared_ptr<AudioClip> clip_;
};

}  // namespace engine
