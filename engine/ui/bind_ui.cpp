/*
 * Describes the UI classes, enums and control events to the Lua binder. AddUiLuaBindings queues
 * BindUiTypes behind the render bindings; BindUiTypes then passes one Binder through layout,
 * graphics and controls in turn. Within these, a UI base class such as Graphic or Selectable is
 * registered before the classes that name it as their base. Control events go through BindEvent,
 * which turns each one into a pair of Lua methods.
 */
#include "engine/ui/bind_ui.h"

#include <functional>
#include <string>

#include "engine/content/assets.h"
#include "engine/lua/binding/binder.h"
#include "engine/render/bind_render.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectables.h"

namespace engine::lua {

namespace {

void BindLayout(Binder& binder) {
  using RT = RectTransform;
  // Rect is given a getter and no setter, as it is derived from the other values; scripts change
  // it through anchors, offsets or SizeDelta.
  binder.Class<RT, Transform>("Engine.RectTransform")
      .Property("AnchorMin", &RT::AnchorMin, &RT::SetAnchorMin)
      .Property("AnchorMax", &RT::AnchorMax, &RT::SetAnchorMax)
      .Property("Pivot", &RT::Pivot, &RT::SetPivot)
      .Property("AnchoredPosition", &RT::AnchoredPosition, &RT::SetAnchoredPosition)
      .Property("SizeDelta", &RT::SizeDelta, &RT::SetSizeDelta)
      .Property("OffsetMin", &RT::OffsetMin, &RT::SetOffsetMin)
      .Property("OffsetMax", &RT::OffsetMax, &RT::SetOffsetMax)
      .Property("Rect", &RT::GetRect)
      .Method("GetWorldCorners", [](const RT& rect) {
        // The corners are copied into a vector returned by value, so the result does not refer to
        // the local that ends with this call.
        const auto corners = rect.GetWorldCorners();
        return std::vector<Vector3>(corners.begin(), corners.end());
      });
  // C++ keeps no enumerator names at run time, so each name is paired with its value by hand. A
  // new enumerator stays unknown to Lua until it is added here too.
  binder.Enum<RenderMode>("Engine.RenderMode",
                          {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                           {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                           {"WorldSpace", RenderMode::WorldSpace}});
  // Assigning RenderMode or ScaleFactor runs FitToScreen() at once, so a root screen-space canvas
  // may be laid out again within the assignment. The sorting and camera setters only store their
  // value.
  binder.Class<Canvas, Behaviour>("Engine.Canvas")
      .Property("RenderMode", &Canvas::GetRenderMode, &Canvas::SetRenderMode)
      .Property("SortingOrder", &Canvas::SortingOrder, &Canvas::SetSortingOrder)
      .Property("OverrideSorting", &Canvas::OverrideSorting, &Canvas::SetOverrideSorting)
      .Property("WorldCamera", &Canvas::WorldCamera, &Canvas::SetWorldCamera)
      .Property("ScaleFactor", &Canvas::ScaleFactor, &Canvas::SetScaleFactor);
  binder.Enum<ScaleMode>("Engine.ScaleMode",
                         {{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
                          {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}});
  // MatchWidthOrHeight is both a value of this enum and a float property of the scaler below. The
  // float takes effect only while this mode is chosen together with ScaleWithScreenSize.
  binder.Enum<ScreenMatchMode>("Engine.ScreenMatchMode",
                               {{"MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight},
                                {"Expand", ScreenMatchMode::Expand},
                                {"Shrink", ScreenMatchMode::Shrink}});
  using CS = CanvasScaler;
  // ScaleFactor here is the stored constant, not the result for the screen: under
  // ScaleWithScreenSize the factor in use is read from the canvas. Each setter calls Handle(),
  // which updates the canvas on the same object straight away. A factor written to that canvas
  // directly is replaced the next time Handle() runs.
  binder.Class<CS, Behaviour>("Engine.CanvasScaler")
      .Property("UiScaleMode", &CS::UiScaleMode, &CS::SetUiScaleMode)
      .Property("ReferenceResolution", &CS::ReferenceResolution, &CS::SetReferenceResolution)
      .Property("ScreenMatchMode", &CS::GetScreenMatchMode, &CS::SetScreenMatchMode)
      .Property("MatchWidthOrHeight", &CS::MatchWidthOrHeight, &CS::SetMatchWidthOrHeight)
      .Property("ScaleFactor", &CS::ScaleFactor, &CS::SetScaleFactor);
}

void BindGraphics(Binder& binder) {
  binder.Class<Graphic, Behaviour>("Engine.Graphic")
      .Property("Color", &Graphic::GetColor, &Graphic::SetColor)
      .Property("RaycastTarget", &Graphic::RaycastTarget, &Graphic::SetRaycastTarget);
  binder.Class<Image, Graphic>("Engine.Image")
      .Property("Sprite", &Image::GetSprite, &Image::SetSprite)
      .Property("FillAmount", &Image::FillAmount, &Image::SetFillAmount);
  binder.Enum<HorizontalAlignmentOptions>("Engine.HorizontalAlignmentOptions",
                                          {{"Left", HorizontalAlignmentOptions::Left},
                                           {"Center", HorizontalAlignmentOptions::Center},
                                           {"Right", HorizontalAlignmentOptions::Right},
                                           {"Justified", HorizontalAlignmentOptions::Justified},
                                           {"Flush", HorizontalAlignmentOptions::Flush},
                                           {"Geometry", HorizontalAlignmentOptions::Geometry}});
  using Label = RichTextLabel;
  // A lambda with a deduced return type returns by value, so the Text getter hands over a string
  // of its own even where Text() gives a reference. The setter takes its string by value and can
  // therefore move it into the label.
  binder.Class<Label, Graphic>("Engine.RichTextLabel")
      .Property(
          "Text", [](const Label& l) { return l.Text(); },
          [](Label& l, std::string text) { l.SetText(std::move(text)); })
      .Property("FontSize", &Label::FontSize, &Label::SetFontSize)
      .Property("HorizontalAlignment", &Label::HorizontalAlignment, &Label::SetHorizontalAlignment)
      .Property("RichText", &Label::RichText, &Label::SetRichText);
  // Only Farsi is added here; the text properties are registered on the label class named as the
  // base.
  binder.Class<RtlRichTextLabel, Label>("Engine.RtlRichTextLabel")
      .Property("Farsi", &RtlRichTextLabel::Farsi, &RtlRichTextLabel::SetFarsi);
}

// Lua adds and removes the listeners that code owns; the authored ones stay.
template <class Control, class... Args>
void BindEvent(ClassBinder<Control>& binder, const std::string& name,
               UiEvent<Args...>& (Control::*event)()) {
  // The name is built into both methods: "ValueChanged" gives AddValueChangedListener and
  // RemoveAllValueChangedListeners. The lambdas capture the member pointer by value, so they stay
  // valid after this function returns, and they fetch the event from the control on each call.
  // Control is deduced from the binder and from the pointer, so the getter must be declared in the
  // bound class itself; one inherited from a base has the base's pointer type and does not
  // compile.
  binder
      .Method("Add" + name + "Listener",
              [event](Control& c, std::function<void(Args...)> f) { (c.*event)().AddListener(f); })
      .Method("RemoveAll" + name + "Listeners",
              [event](Control& c) { (c.*event)().RemoveAllListeners(); });
}

void BindControls(Binder& binder) {
  binder.Class<Selectable, Behaviour>("Engine.Selectable")
      .Property("Interactable", &Selectable::Interactable, &Selectable::SetInteractable);
  // The class binder needs a name here and for the controls below, because BindEvent takes it by
  // non-const reference, which a temporary cannot bind to.
  auto button = binder.Class<Button, Selectable>("Engine.Button");
  button.Method("Click", &Button::Click);
  BindEvent(button, "Click", &Button::OnClick);
  binder.Enum<SliderDirection>("Engine.SliderDirection",
                               {{"LeftToRight", SliderDirection::LeftToRight},
                                {"RightToLeft", SliderDirection::RightToLeft},
                                {"BottomToTop", SliderDirection::BottomToTop},
                                {"TopToBottom", SliderDirection::TopToBottom}});
  auto slider = binder.Class<Slider, Selectable>("Engine.Slider");
  slider.Property("Value", &Slider::Value, &Slider::SetValue)
      .Property("MinValue", &Slider::MinValue, &Slider::SetMinValue)
      .Property("MaxValue", &Slider::MaxValue, &Slider::SetMaxValue)
      .Property("WholeNumbers", &Slider::WholeNumbers, &Slider::SetWholeNumbers)
      .Property("NormalizedValue", &Slider::NormalizedValue, &Slider::SetNormalizedValue)
      .Property("Direction", &Slider::Direction, &Slider::SetDirection)
      .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
  BindEvent(slider, "ValueChanged", &Slider::OnValueChanged);
  auto toggle = binder.Class<Toggle, Selectable>("Engine.Toggle");
  toggle.Property("IsOn", &Toggle::IsOn, &Toggle::SetIsOn)
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
      .Method("Click", &Toggle::Click);
  BindEvent(toggle, "ValueChanged", &Toggle::OnValueChanged);
  auto dropdown = binder.Class<Dropdown, Selectable>("Engine.Dropdown");
  // CaptionText has no setter, so a script can reach the caption but not swap it for another.
  dropdown.Property("Options", &Dropdown::Options, &Dropdown::SetOptions)
      .Property("Value", &Dropdown::Value, &Dropdown::SetValue)
      .Property("CaptionText", &Dropdown::CaptionText)
      .Method("AddOptions", &Dropdown::AddOptions)
      .Method("ClearOptions", &Dropdown::ClearOptions)
      .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify);
  BindEvent(dropdown, "ValueChanged", &Dropdown::OnValueChanged);
  auto input = binder.Class<TextInput, Selectable>("Engine.TextInput");
  // As with the rich text label, the getter is a lambda so that it returns the string by value.
  input
      .Property(
          "Text", [](const TextInput& t) { return t.Text(); }, &TextInput::SetText)
      .Property("CharacterLimit", &TextInput::CharacterLimit, &TextInput::SetCharacterLimit)
      .Method("SetTextWithoutNotify", &TextInput::SetTextWithoutNotify)
      .Method("Type", &TextInput::Type)
      .Method("EndEdit", &TextInput::EndEdit);
  BindEvent(input, "ValueChanged", &TextInput::OnValueChanged);
  // Adds AddEndEditListener and RemoveAllEndEditListeners, which do not clash with the EndEdit
  // method above.
  BindEvent(input, "EndEdit", &TextInput::OnEndEdit);
}

}  // namespace

void BindUiTypes(lua_State* L) {
  Binder binder(L);
  BindLayout(binder);
  BindGraphics(binder);
  BindControls(binder);
}

}  // namespace engine::lua

namespace engine {

void AddUiLuaBindings(lua::LuaBindings& bindings) {
  // Render bindings go in first, so a caller needs only this function to get both sets.
  AddRenderLuaBindings(bindings);
  bindings.Add("Engine.UI", lua::BindUiTypes);
}

}  // namespace engine
