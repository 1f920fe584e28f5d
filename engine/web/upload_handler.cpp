/*
 * Builds request bodies through static factories. Raw fills the bytes and content type, Multipart
 * fills the sections and sets multipart_, and the fields that a factory does not touch keep their
 * empty defaults.
 */
#include "engine/web/upload_handler.h"

namespace engine {

MultipartSection MultipartSection::File(std::string name, std::vector<std::uint8_t> bytes,
                                        std::string fileName, std::string contentType) {
  return {std::move(name), std::move(bytes), std::move(fileName), std::move(contentType)};
}

MultipartSection MultipartSection::Data(std::string name, const std::string& text) {
  // The bytes are the text without a terminator, so "ab" gives two of them; the empty file name
  // marks a data section.
  return {std::move(name), std::vector<std::uint8_t>(text.begin(), text.end()), {}, {}};
}

std::shared_ptr<UploadHandler> UploadHandler::Raw(std::vector<std::uint8_t> bytes,
                                                  std::string contentType) {
  auto handler = std::make_shared<UploadHandler>();
  handler->bytes_ = std::move(bytes);
  handler->contentType_ = std::move(contentType);
  return handler;
}

std::shared_ptr<UploadHandler> UploadHandler::Multipart(std::vector<MultipartSection> sections) {
  auto handler = std::make_shared<UploadHandler>();
  handler->multipart_ = true;
  handler->sections_ = std::move(sections);
  return handler;
}

}  // namespace engine
