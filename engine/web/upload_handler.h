#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// One part of a multipart form: a file (with a file name and usually a content type) or a
// plain data field.
struct MultipartSection {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::string fileName;     // empty for a data section
  std::string contentType;  // empty: the transport's default for the kind of section

  static MultipartSection File(std::string name, std::vector<std::uint8_t> bytes,
                               std::string fileName, std::string contentType);
  static MultipartSection Data(std::string name, const std::string& text);
};

// What a request sends as its body: raw bytes of a content type, or multipart form sections
// (whose body and boundary the transport builds).
class UploadHandler {
 public:
  // The content type becomes the request's Content-Type unless the request sets its own.
  static std::shared_ptr<UploadHandler> Raw(std::vector<std::uint8_t> bytes,
                                            std::string contentType);
  static std::shared_ptr<UploadHandler> Multipart(std::vector<MultipartSection> sections);

  bool IsMultipart() const { return multipart_; }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  const std::string& ContentType() const { return contentType_; }
  const std::vector<MultipartSection>& Sections() const { return sections_; }

 private:
  bool multipart_ = false;
  std::vector<std::uint8_t> bytes_;
  std::string contentType_;
  std::vector<MultipartSection> sections_;
};

}  // namespace engine
