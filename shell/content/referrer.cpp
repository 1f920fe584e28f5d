/*
 * Builds and compares the keys under which loads are recorded: nothing, a text, an address or a
 * keyed value, held in one variant. Equality and Hash read the same identifying part, so equal
 * referrers hash alike, while display texts serve ToString alone.
 */
#include "shell/content/referrer.h"

#include "engine/core/object.h"

namespace Common::Utils {

Referrer::Referrer(const char* text) {
  if (text) value_ = std::string(text);
}

Referrer Referrer::Of(const engine::Object& object) {
  // The name is copied now, so a later rename does not show in ToString. For an object no
  // shared_ptr owns, lock() gives null instead of throwing, and nothing is kept alive.
  return Referrer(Identified{&object, object.Name(), object.weak_from_this().lock()});
}

Referrer Referrer::Identity(const void* identity, std::string display,
                            std::shared_ptr<const void> keepAlive) {
  return Referrer(Identified{identity, std::move(display), std::move(keepAlive)});
}

Referrer Referrer::Value(std::string key, std::string display) {
  return Referrer(Valued{std::move(key), std::move(display)});
}

std::string Referrer::ToString() const {
  if (const auto* text = std::get_if<std::string>(&value_)) return *text;
  if (const auto* identified = std::get_if<Identified>(&value_)) {
    return identified->display;
  }
  if (const auto* valued = std::get_if<Valued>(&value_)) return valued->display;
  return "null";
}

std::size_t Referrer::Hash() const {
  if (const auto* text = std::get_if<std::string>(&value_)) return std::hash<std::string>()(*text);
  if (const auto* identified = std::get_if<Identified>(&value_)) {
    return std::hash<const void*>()(identified->identity);
  }
  if (const auto* valued = std::get_if<Valued>(&value_))
    return std::hash<std::string>()(valued->key);
  return 0;
}

bool Referrer::operator==(const Referrer& other) const {
  // Different kinds are unequal even when they show the same text. Past this check the std::get
  // calls cannot throw.
  if (value_.index() != other.value_.index()) return false;
  if (const auto* text = std::get_if<std::string>(&value_)) {
    return *text == std::get<std::string>(other.value_);
  }
  if (const auto* identified = std::get_if<Identified>(&value_)) {
    return identified->identity == std::get<Identified>(other.value_).identity;
  }
  if (const auto* valued = std::get_if<Valued>(&value_)) {
    return valued->key == std::get<Valued>(other.value_).key;
  }
  // Both sides hold monostate here.
  return true;
}

}  // namespace Common::Utils
