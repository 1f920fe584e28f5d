#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui_event.h"

namespace engine {

// A control the player can operate. An inactive, disabled or non-interactable control ignores
// the player's operations (Click, and the value setters do not refuse code).
class Selectable : public Behaviour {
 public:
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool value) { interactable_ = value; }
  // Whether the player's operations reach the control now.
  bool IsInteractable() const { return interactable_ && IsActiveAndEnabled(); }

  void Fields(FieldSink& sink) override;

 private:
  bool interactable_ = true;
};

class Button : public Selectable {
  ENGINE_COMPONENT(Button)

 public:
  UiEvent<>& OnClick() { return onClick_; }
  // The player's click: runs the click event when the button is interactable.
  void Click();

 private:
  UiEvent<> onClick_;
};

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable {
  ENGINE_COMPONENT(Slider)

 public:
  float Value() const { return value_; }
  // Clamped to [MinValue, MaxValue] (and rounded with whole numbers); a change runs the
  // value-changed event.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float MinValue() const { return minValue_; }
  void SetMinValue(float value);
  float MaxValue() const { return maxValue_; }
  void SetMaxValue(float value);
  bool WholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool value);
  // The value as a fraction of the range.
  float NormalizedValue() const;
  void SetNormalizedValue(float fraction);
  SliderDirection Direction() const { return static_cast<SliderDirection>(direction_); }
  void SetDirection(SliderDirection direction) { direction_ = static_cast<int>(direction); }
  UiEvent<float>& OnValueChanged() { return onValueChanged_; }

  void Fields(FieldSink& sink) override;

 private:
  float Clamped(float value) const;
  void Set(float value, bool notify);

  float value_ = 0.0f;
  float minValue_ = 0.0f;
  float maxValue_ = 1.0f;
  bool wholeNumbers_ = false;
  int direction_ = static_cast<int>(SliderDirection::LeftToRight);
  UiEvent<float> onValueChanged_;
};

class Toggle : public Selectable {
  ENGINE_COMPONENT(Toggle)

 public:
  bool IsOn() const { return isOn_; }
  // A change runs the value-changed event.
  void SetIsOn(bool value);
  void SetIsOnWithoutNotify(bool value) { isOn_ = value; }
  // The player's click: flips the toggle when it is interactable.
  void Click();
  UiEvent<bool>& OnValueChanged() { return onValueChanged_; }

  void Fields(FieldSink& sink) override;

 private:
  bool isOn_ = false;
  UiEvent<bool> onValueChanged_;
};

class Dropdown : public Selectable {
  ENGINE_COMPONENT(Dropdown)

 public:
  const std::vector<std::string>& Options() const { return options_; }
  void SetOptions(std::vector<std::string> options);
  void AddOptions(const std::vector<std::string>& options);
  void ClearOptions();
  int Value() const { return value_; }
  // Clamped to the options (0 without any); a change runs the value-changed event.
  void SetValue(int value);
  void SetValueWithoutNotify(int value);
  // The text of the chosen option; empty without options.
  std::string CaptionText() const;
  UiEvent<int>& OnValueChanged() { return onValueChanged_; }

  void Fields(FieldSink& sink) override;

 private:
  int Clamped(int value) const;

  std::vector<std::string> options_;
  int value_ = 0;
  UiEvent<int> onValueChanged_;
};

// A field of text the player edits.
class TextInput : public Selectable {
  ENGINE_COMPONENT(TextInput)

 public:
  const std::string& Text() const { return text_; }
  // A change runs the value-changed event.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text) { text_ = std::move(text); }
  int CharacterLimit() const { return characterLimit_; }
  void SetCharacterLimit(int limit) { characterLimit_ = limit; }
  // The player's typing: the text as edited, cut to the character limit (0: none) by UTF-8
  // characters, when the field is interactable.
  void Type(std::string text);
  // The player leaves the field: runs the end-edit event with the text.
  void EndEdit();
  UiEvent<std::string>& OnValueChanged() { return onValueChanged_; }
  UiEvent<std::string>& OnEndEdit() { return onEndEdit_; }

  void Fields(FieldSink& sink) override;

 private:
  std::string text_;
  int characterLimit_ = 0;
  UiEvent<std::string> onValueChanged_;
  UiEvent<std::string> onEndEdit_;
};

}  // namespace engine
