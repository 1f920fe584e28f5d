#pragma once

#include <string>

namespace engine {

// Lower-case hexadecimal MD5 of the bytes: the form catalog hashes and bundle versions take.
std::string Md5Hex(const std::string& bytes);

}  // namespace engine
