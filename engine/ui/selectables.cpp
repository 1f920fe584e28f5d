/*
 * Keeps the values of the interactive controls and tells listeners when they change. Click and
 * Type act as player input and do nothing unless the control is interactable, while the setters
 * work regardless. The notifying setters drop a value equal to the stored one and store a new one
 * before invoking listeners, so a listener that reads the control sees the new value.
 */
#include "engine/ui/selectables.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Selectable::Fields(FieldSink& sink) {
  Behaviour::Fields(sink);
  sink("interactable", interactable_);
}

void Button::Click() {
  if (IsInteractable()) onClick_.Invoke();
}

// std::clamp needs its lower bound first, so the ends are put in order; a minimum above the
// maximum is therefore allowed.
float Slider::Clamped(float value) const {
  value = std::clamp(value, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
  return wholeNumbers_ ? std::round(value) : value;
}

void Slider::Set(float value, bool notify) {
  const float clamped = Clamped(value);
  if (clamped == value_) return;
  value_ = clamped;
  if (notify) onValueChanged_.Invoke(value_);
}

void Slider::SetValue(float value) { Set(value, true); }

void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

void Slider::SetMinValue(float value) {
  minValue_ = value;
  // Applies the new range to the current value and notifies if that moves it: a value of 3 becomes
  // 5 when the minimum rises to 5 below a larger maximum.
  Set(value_, true);
}

void Slider::SetMaxValue(float value) {
  maxValue_ = value;
  Set(value_, true);
}

void Slider::SetWholeNumbers(bool value) {
  wholeNumbers_ = value;
  Set(value_, true);
}

float Slider::NormalizedValue() const {
  // An empty range would divide by zero.
  if (maxValue_ == minValue_) return 0.0f;
  return (value_ - minValue_) / (maxValue_ - minValue_);
}

void Slider::SetNormalizedValue(float fraction) {
  // From 10 to 20, a fraction of 0.25 gives 12.5, which SetValue rounds to 13 when only whole
  // numbers are allowed.
  SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(fraction, 0.0f, 1.0f));
}

void Slider::Fields(FieldSink& sink) {
  Selectable::Fields(sink);
  sink("value", value_);
  sink("minValue", minValue_);
  sink("maxValue", maxValue_);
  sink("wholeNumbers", wholeNumbers_);
  sink("direction", direction_);
}

void Toggle::SetIsOn(bool value) {
  if (value == isOn_) return;
  isOn_ = value;
  onValueChanged_.Invoke(isOn_);
}

void Toggle::Click() {
  if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::Fields(FieldSink& sink) {
  Selectable::Fields(sink);
  sink("isOn", isOn_);
}

void Dropdown::SetOptions(std::vector<std::string> options) {
  options_ = std::move(options);
  // A shorter list can leave the index past its end: index 3 with two options becomes 1, and
  // listeners are told.
  SetValue(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& options) {
  // Appending cannot make a valid index invalid, so the value needs no new clamp.
  options_.insert(options_.end(), options.begin(), options.end());
}

void Dropdown::ClearOptions() {
  options_.clear();
  SetValue(0);
}

int Dropdown::Clamped(int value) const {
  // With no options the upper bound would be -1, so it is raised to 0 and the index is 0. The size
  // is cast to int before the subtraction, which would otherwise wrap around.
  return std::clamp(value, 0, std::max(0, static_cast<int>(options_.size()) - 1));
}

void Dropdown::SetValue(int value) {
  const int clamped = Clamped(value);
  if (clamped == value_) return;
  value_ = clamped;
  onValueChanged_.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int value) { value_ = Clamped(value); }

std::string Dropdown::CaptionText() const {
  // Clamped again on reading, as Fields hands the options and the value to the sink without going
  // through the setters.
  return options_.empty() ? std::string() : options_[static_cast<size_t>(Clamped(value_))];
}

void Dropdown::Fields(FieldSink& sink) {
  Selectable::Fields(sink);
  sink("options", options_);
  sink("value", value_);
}

void TextInput::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  onValueChanged_.Invoke(text_);
}

namespace {

// The first `limit` UTF-8 characters of the text.
std::string FirstCharacters(std::string text, int limit) {
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character; any other byte starts one.
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // Cuts where the first surplus character starts, never inside one. For "aéb" and a limit of 2,
    // the bytes at 0 and 1 start the allowed characters, 2 continues the second, and the start at
    // 3 cuts the text to three bytes.
    if (starts && seen++ == limit) {
      text.resize(i);
      break;
    }
  }
  return text;
}

}  // namespace

void TextInput::Type(std::string text) {
  if (!IsInteractable()) return;
  // A limit of zero or less means no limit. Only typed text is shortened; SetText takes its text
  // whole.
  SetText(characterLimit_ > 0 ? FirstCharacters(std::move(text), characterLimit_)
                              : std::move(text));
}

void TextInput::EndEdit() { onEndEdit_.Invoke(text_); }

void TextInput::Fields(FieldSink& sink) {
  Selectable::Fields(sink);
  sink("text", text_);
  sink("characterLimit", characterLimit_);
}

}  // namespace engine
