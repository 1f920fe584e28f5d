#pragma once

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/type_name.h"

namespace Common::Template {

// Raised when a stored file does not hold a well-formed object of the requested type.
class SerializationException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Stores one object in a file below the persistent data folder and reads it back. The file is
// CBOR holding the object's type name and its JSON form, so a read checks both the bytes and
// the type. Paths that would leave the persistent data folder are refused.
class BinarySerialize {
 public:
  // Back-slashes become "/"; `name` takes the text from the last "/" (kept) to the end and
  // `path` what comes before it. Without any "/", `name` is the whole path and `path` is empty.
  static void FormatPath(std::string& path, std::string& name);

  template <class T>
  static void Serialize(const std::string& path, const T& data) {
    std::filesystem::path file = PrepareFile(path, "Binary Serialize file {0}");
    std::vector<std::uint8_t> bytes;
    try {
      bytes = engine::Json::to_cbor(
          engine::Json{{"type", engine::DottedNameOf<T>()}, {"data", engine::Json(data)}});
    } catch (const engine::Json::exception& failure) {
      std::cout << "序列化失败原因是: " << failure.what() << std::endl;
      throw;
    }
    WriteFile(file, bytes);
  }

  template <class T>
  static T Deserialize(const std::string& path) {
    std::filesystem::path file = PrepareFile(path, "Binary Deserialize file {0}");
    std::vector<std::uint8_t> bytes = ReadFile(file);
    try {
      engine::Json stored = engine::Json::from_cbor(bytes);
      CheckType(stored, engine::DottedNameOf<T>());
      return stored.at("data").template get<T>();
    } catch (const std::exception& failure) {
      if (!IsSerializationFailure(failure)) throw;
      std::cout << "反序列化失败原因是: " << failure.what() << std::endl;
      throw;
    }
  }

 private:
  // Resolves the file for `path`, refuses one outside the persistent data folder, creates its
  // folder and logs `logFormat` with the file path.
  static std::filesystem::path PrepareFile(const std::string& path, const char* logFormat);
  static void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
  static std::vector<std::uint8_t> ReadFile(const std::filesystem::path& file);
  static void CheckType(const engine::Json& stored, const std::string& expected);
  static bool IsSerializationFailure(const std::exception& failure);
};

}  // namespace Common::Template
