/*
 * Turns bridge values and calls into JNI type text and into readable text for logs and test
 * messages. A signature is put together from the type of each argument's current value, plus a
 * result type chosen by the caller. Both the typing and the printing visit the variant with one
 * branch per alternative, so a new kind of value needs a branch in each.
 */
#include "engine/device/java_value.h"

#include <ostream>

#include "engine/core/overloaded.h"
#include "engine/device/java_bridge.h"

namespace engine {

std::string JniClassDescriptor(std::string_view className) {
  std::string descriptor = "L";
  // Only dots change: "com.example.Device" becomes "Lcom/example/Device;", and a "$" in a nested
  // class name stays.
  for (char c : className) descriptor += c == '.' ? '/' : c;
  return descriptor + ";";
}

std::string JniTypeOf(const JavaValue& value) {
  return std::visit(
      Overloaded{
          [](std::nullptr_t) -> std::string { return "Ljava/lang/Object;"; },
          [](bool) -> std::string { return "Z"; },
          [](std::int32_t) -> std::string { return "I"; },
          [](const std::string&) -> std::string { return "Ljava/lang/String;"; },
          [](const std::vector<std::string>&) -> std::string { return "[Ljava/lang/String;"; },
          [](const std::vector<std::uint8_t>&) -> std::string { return "[B"; },
          [](const std::shared_ptr<JavaObject>& object) -> std::string {
            // An empty pointer has no class name to ask for, so it is typed like a plain null.
            return object ? JniClassDescriptor(object->ClassName()) : "Ljava/lang/Object;";
          },
          [](const std::shared_ptr<JavaProxy>& proxy) -> std::string {
            return proxy ? JniClassDescriptor(proxy->InterfaceName()) : "Ljava/lang/Object;";
          },
      },
      value);
}

std::string JniSignature(const std::vector<JavaValue>& arguments, std::string_view resultType) {
  std::string signature = "(";
  // No separator is needed, as each JNI type marks its own end: 7 and "a" with result "V" give
  // "(ILjava/lang/String;)V".
  for (const JavaValue& argument : arguments) signature += JniTypeOf(argument);
  return signature + ")" + std::string(resultType);
}

std::ostream& operator<<(std::ostream& out, const JavaValue& value) {
  std::visit(
      Overloaded{
          [&](std::nullptr_t) { out << "null"; },
          [&](bool flag) { out << (flag ? "true" : "false"); },
          [&](std::int32_t number) { out << number; },
          [&](const std::string& text) { out << '"' << text << '"'; },
          [&](const std::vector<std::string>& texts) {
            out << '{';
            for (std::size_t i = 0; i < texts.size(); ++i)
              out << (i ? ", " : "") << '"' << texts[i] << '"';
            out << '}';
          },
          [&](const std::vector<std::uint8_t>& bytes) { out << "byte[" << bytes.size() << ']'; },
          [&](const std::shared_ptr<JavaObject>& object) {
            out << (object ? object->ClassName() : std::string("null"));
          },
          [&](const std::shared_ptr<JavaProxy>& proxy) {
            out << (proxy ? "proxy " + proxy->InterfaceName() : std::string("null"));
          },
      },
      value);
  return out;
}

std::ostream& operator<<(std::ostream& out, const JavaCall& call) {
  out << (call.isStatic ? "static " : "") << call.className << '.' << call.method << call.signature;
  // A space parts the first argument from the signature and commas part the rest, as in "m(Z)Z
  // false"; without arguments the signature ends the line.
  for (std::size_t i = 0; i < call.arguments.size(); ++i)
    out << (i ? ", " : " ") << call.arguments[i];
  return out;
}

}  // namespace engine
