#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace engine {
class Object;
}

namespace Common::Utils {

// Who owns what the resource manager loaded: a text (equal by its characters) or an object
// (equal by identity). The empty referrer means "no referrer".
class Referrer {
 public:
  Referrer() = default;
  Referrer(std::string text) : value_(std::move(text)) {}
  // A null pointer is the empty referrer, as a missing text is.
  Referrer(const char* text);

  // The object's memory is held with the referrer, so no later object can take over its
  // identity while it keys the manager's maps.
  static Referrer Of(const engine::Object& object);
  // Equal by address. `keepAlive` is held with the referrer, so that nothing else can come to
  // live at that address while the referrer keys the manager's maps.
  static Referrer Identity(const void* identity, std::string display,
                           std::shared_ptr<const void> keepAlive = nullptr);
  // Equal to another value of the same key only (never to a text or an object): a number or a
  // boolean from a script, keyed by its kind and value.
  static Referrer Value(std::string key, std::string display);

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(value_); }
  // The text itself, an object's or a value's display text (an engine object's name), or
  // "null".
  std::string ToString() const;
  std::size_t Hash() const;

  bool operator==(const Referrer& other) const;

 private:
  struct Identified {
    const void* identity = nullptr;
    std::string display;
    std::shared_ptr<const void> keepAlive;
  };
  struct Valued {
    std::string key;
    std::string display;
  };
  explicit Referrer(Identified identified) : value_(std::move(identified)) {}
  explicit Referrer(Valued valued) : value_(std::move(valued)) {}

  std::variant<std::monostate, std::string, Identified, Valued> value_;
};

}  // namespace Common::Utils

template <>
struct std::hash<Common::Utils::Referrer> {
  std::size_t operator()(const Common::Utils::Referrer& referrer) const { return referrer.Hash(); }
};
