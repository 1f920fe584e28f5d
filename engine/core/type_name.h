#pragma once

#include <string>
#include <typeinfo>

namespace engine {

// The demangled C++ name of a type, e.g. "Common::Utils::ResManager".
std::string DemangledName(const std::type_info& type);

// The full name with "." between scopes, e.g. "Common.Utils.ResManager".
std::string DottedName(const std::type_info& type);

// The name without namespaces or enclosing classes, e.g. "ResManager".
std::string ShortName(const std::type_info& type);

template <class T>
std::string DottedNameOf() {
  return DottedName(typeid(T));
}

}  // namespace engine
