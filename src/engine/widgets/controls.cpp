/*
 * Turns pointer events into the look and the signals of buttons, switches, sliders and text
 * fields. Changes of state run through Restyle, which has the concrete control redraw itself in
 * ShowLook and then sends OnLookChanged; a SwitchKnob follows its toggle by that signal. Restyle
 * does nothing while the control is inactive, so OnEnabled calls it again to catch up. An
 * InputField keeps the colour fades of Button but picks its own colours and the part of its text
 * to show.
 */
#include "engine/widgets/controls.h"

#include <cmath>

#include "engine/scene/scene.h"
#include "engine/widgets/layout.h"

namespace Corvendale::Engine {

namespace {

constexpr float kHoverLightening = 0.3F;
constexpr float kPressDarkening = 0.2F;
constexpr float kTintedFaceShare = 0.22F;
constexpr float kLitTintedFaceShare = 0.4F;
constexpr float kFocusedThumbScale = 1.2F;
constexpr std::string_view kMask = "•";

struct AnyClick {
  Signal<Button&> signal;
};

// In UTF-8 the later bytes of a character have the form 10xxxxxx. For é, which is C3 A9, A9 & C0
// gives 80, while C3 & C0 gives C0.
bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U; }

bool IsLit(ControlState state) { return state == ControlState::Focused || state == ControlState::Pressed; }

}  // namespace

Control::Control() {
  for (auto* signal : {&OnFocusEnter, &OnFocusExit, &OnPointerDown, &OnPointerUp}) {
    subscriptions += signal->Subscribe([this](const Pointer&) { Restyle(); });
  }
}

void Control::SetSelectable(bool value) {
  if (std::exchange(selectable, value) != value) Restyle();
}

// The order of the tests is the precedence: a control that is not selectable stays Disabled even
// while pressed, and a press hides the focus.
ControlState Control::State() const {
  if (!selectable) return ControlState::Disabled;
  if (IsPressed()) return ControlState::Pressed;
  return IsFocused() ? ControlState::Focused : ControlState::Normal;
}

void Control::OnEnabled() {
  Interactable::OnEnabled();
  Restyle();
}

void Control::Restyle() {
  if (!IsActiveAndEnabled()) return;
  ShowLook();
  OnLookChanged.Send();
}

Button::Button() {
  subscriptions += OnPointerClicked.Subscribe([this](const Pointer&) { Click(); });
  subscriptions += OnTouchStarted.Subscribe([this](const Pointer& pointer) {
    const bool fromFront = Dot(pointer.state.indexTip - collider->WorldBounds().Centre(), Owner().Forward()) < 0;
    if (!pressByTouch || !fromFront || !IsSelectable()) return;
    // A finger has no pressed state to show, so the face flashes.
    face->color = Theme::kControlPressed;
    // ShowLook returns early when the target is the one it remembers, and the face would then keep
    // the pressed colour. Default colours in its place make Restyle fade from the flash to the
    // current look.
    wanted = Colors();
    Restyle();
    Click();
  });
}

Signal<Button&>& Button::OnAnyClick() { return Scene::Current().System<AnyClick>().signal; }

void Button::Click() {
  if (!IsSelectable()) return;
  if (isToggle) SetToggled(!toggled);
  OnAnyClick().Send(*this);
  OnClick.Send();
}

void Button::SetToggled(bool value) {
  if (std::exchange(toggled, value) != value) Restyle();
}

void Button::SetKind(ButtonKind value) {
  if (std::exchange(kind, value) != value) Restyle();
}

void Button::SetLabel(std::string_view richText) {
  label->Set(richText);
  label->Owner().SetActive(!richText.empty());
}

void Button::SetIcon(Icon value) {
  icon->icon = value;
  icon->material.texture = nullptr;
  icon->Owner().SetActive(value != Icon::None);
}

void Button::SetIcon(TexturePtr image) {
  icon->icon = Icon::None;
  // Must come before the move below, after which image no longer tells whether there was one.
  icon->Owner().SetActive(image != nullptr);
  icon->material.texture = std::move(image);
}

// The first case that applies wins: disabled, on, pressed, the tinted kinds, then plain. In the
// last two Pressed is already dealt with, so IsLit there means focused.
Button::Colors Button::WantedColors() const {
  using namespace Theme;
  const ControlState state = State();
  const bool on = toggled && kind != ButtonKind::Setting;
  const Color tint = kind == ButtonKind::Danger ? kWarning : kAccent;
  const Color none = kOutline.WithAlpha(0);
  if (state == ControlState::Disabled) {
    return {kControlDisabled, on ? Lerp(none, tint, 0.5F) : none, kDisabledText};
  }
  if (on) {
    const Color lit = state == ControlState::Pressed ? Lerp(tint, kBlack, kPressDarkening)
                                                     : Lerp(tint, kWhite, IsLit(state) ? kHoverLightening : 0);
    return {lit, lit, kTextOnAccent};
  }
  if (state == ControlState::Pressed) return {kControlPressed, tint, kText};
  if (kind == ButtonKind::Primary || kind == ButtonKind::Danger) {
    return {Lerp(kPanel.WithAlpha(1), tint, IsLit(state) ? kLitTintedFaceShare : kTintedFaceShare), tint, kText};
  }
  return IsLit(state) ? Colors{kControlHovered, kAccent, kText} : Colors{kControl, kOutline, kText};
}

void Button::OnDisabled() {
  Control::OnDisabled();
  wanted.reset();
  transition.Kill();
}

// The first look after being enabled is painted at once. An unchanged target leaves a running fade
// alone instead of restarting it. A new fade starts from the colours now on the renderers, not
// from the previous target, so one that interrupts another continues without a jump.
void Button::ShowLook() {
  const Colors to = WantedColors();
  const std::optional<Colors> before = std::exchange(wanted, to);
  if (!before) return Paint(to);
  if (*before == to) return;
  const Colors from{face->color, face->borderColor, label->color};
  transition = Tween(*this, {.seconds = Theme::kTransitionSeconds}, [this, from, to](float phase) {
    Paint(
        {Lerp(from.face, to.face, phase), Lerp(from.border, to.border, phase), Lerp(from.content, to.content, phase)});
  });
}

void Button::Paint(const Colors& colors) {
  face->color = colors.face;
  face->borderColor = colors.border;
  label->color = icon->color = colors.content;
}

void SwitchKnob::OnEnabled() {
  // OnDisabled drops only the subscription, so an unfinished slide is stopped here before it can
  // move the knob off the position shown next.
  slide.Kill();
  Show(toggle->IsToggled() ? 1 : 0);
  looks = toggle->OnLookChanged.Subscribe([this] {
    slide = TweenTo(
        *this, [this] { return shownPhase; }, [this](float phase) { Show(phase); }, toggle->IsToggled() ? 1.0F : 0.0F,
        {.seconds = Theme::kTransitionSeconds});
  });
}

void SwitchKnob::Show(float phase) {
  shownPhase = phase;
  const bool usable = toggle->IsSelectable();
  track->color = usable ? Lerp(Theme::kTrack, Theme::kAccent, phase) : Theme::kControl;
  knob->color = usable ? Theme::kText : Theme::kDisabledText;
  // The knob's centre stays half a track height from either end: on a track of 0.06 by 0.03 it
  // goes from -0.015 at phase 0 to 0.015 at phase 1.
  knob->Owner().SetLocalPosition(kRight * (phase - 0.5F) * (track->size.x - track->size.y));
}

Slider::Slider() {
  subscriptions += OnPointerDown.Subscribe([this](const Pointer& pointer) { Grab(pointer); });
  subscriptions += OnPointerDragged.Subscribe([this](const Pointer& pointer) { Follow(pointer); });
  subscriptions += OnPointerUp.Subscribe([this](const Pointer& pointer) { Release(pointer); });
}

void Slider::OnCreated() {
  subscriptions += Owner().Get<Element>()->OnResized.Subscribe([this](const Vec2&) { ShowLook(); });
}

void Slider::SetValue(float newValue) {
  if (std::isnan(newValue)) return;
  const float oldValue = std::exchange(value, Clamp01(newValue));
  Restyle();
  OnValueUpdated.Send({oldValue, value});
}

float Slider::Travel() const { return std::max(Owner().Get<Element>()->Size().x - thumb->size.x, 0.0F); }

Vec3 Slider::PointAt(float someValue) const { return Owner().TransformPoint(kRight * (someValue - 0.5F) * Travel()); }

void Slider::ShowLook() {
  const float travel = Travel();
  track->size.x = travel + thumb->size.x;
  // The fill ends under the thumb's centre. With a thumb of 0.02, a travel of 0.18 and value 0.5
  // it is 0.1 long; on the track of 0.2 it is then centred at -0.05 and runs from -0.1 to 0.
  fill->size.x = travel * value + thumb->size.x / 2;
  fill->Owner().SetLocalPosition(kRight * (fill->size.x - track->size.x) / 2.0F);
  fill->color = IsSelectable() ? Theme::kAccent : Theme::kDisabledText;
  thumb->Owner().SetLocalPosition(kRight * (value - 0.5F) * travel);
  thumb->Owner().SetLocalScale(IsLit(State()) ? kFocusedThumbScale : 1);
  thumb->color = !IsSelectable() ? Theme::kDisabledText : IsPressed() ? Theme::kAccent : Theme::kText;
}

void Slider::Grab(const Pointer& pointer) {
  // The first hand to press holds the slider until it releases; the other is ignored meanwhile.
  if (holder || !IsSelectable()) return;
  holder = pointer.hand;
  OnInteractionStarted.Send({value, value});
  Follow(pointer);
}

void Slider::Follow(const Pointer& pointer) {
  if (holder != pointer.hand || !IsSelectable()) return;
  const Ray ray = pointer.state.PointerRay();
  const std::optional<float> distance = Plane{Owner().Forward(), Owner().Position()}.Raycast(ray);
  if (!distance) return;
  // The reverse of PointAt: with a travel of 0.18, a local x of 0.045 gives 0.75.
  float pointed = InverseLerp(-Travel() / 2, Travel() / 2, Owner().InverseTransformPoint(ray.At(*distance)).x);
  // With 4 divisions, 0.6 becomes 2.4, rounds to 2 and gives 0.5.
  if (const auto steps = static_cast<float>(stepDivisions); steps > 0) pointed = std::round(pointed * steps) / steps;
  // SetValue signals even when the value is the same, so a drag within one step must not reach it.
  if (pointed != value) SetValue(pointed);
}

void Slider::Release(const Pointer& pointer) {
  // IsSelectable is not asked here, so a slider disabled during a drag still frees its holder and
  // reports the end.
  if (holder != pointer.hand) return;
  holder.reset();
  OnInteractionEnded.Send({value, value});
}

void InputField::OnCreated() {
  subscriptions += label->Owner().Get<Element>()->OnResized.Subscribe([this](const Vec2&) { ShowValue(); });
}

void InputField::SetValue(std::string text) {
  value = std::move(text);
  ShowValue();
}

void InputField::SetPlaceholder(std::string text) {
  placeholder = std::move(text);
  ShowValue();
}

void InputField::SetContent(ContentType type) {
  content = type;
  ShowValue();
}

void InputField::SetCaret(std::optional<std::size_t> offset) {
  caretOffset = offset;
  ShowValue();
}

Button::Colors InputField::WantedColors() const {
  using namespace Theme;
  if (!IsSelectable()) return {kControlDisabled, kOutline.WithAlpha(0), kDisabledText};
  return {kWell, caretOffset || IsLit(State()) ? kAccent : kTrack, value.empty() ? kMutedText : kText};
}

void InputField::ShowPart(std::string_view part) {
  if (content == ContentType::Standard) return label->SetLiteral(part);
  std::string masked;
  // One mark for each character, not for each byte, so é gets a single one.
  for (std::size_t i = 0; i < part.size(); i = NextCharacter(part, i)) masked += kMask;
  label->Set(masked);
}

void InputField::ShowValue() {
  const std::string_view whole = value;
  const std::size_t end = std::min(caretOffset.value_or(0), whole.size());
  // As much of the text before the caret as fits, with room for the ellipsis that may follow it.
  const float room = label->size.x - label->style.fontSize;
  std::size_t first = end;
  float caretX = 0;
  // Walks back from the caret one character at a time and measures with the label itself, whose
  // text must therefore be set again afterwards. With room for 0.1 and characters 0.03 wide, three
  // fit at 0.09 and a fourth would make 0.12, so the text starts three characters before the
  // caret.
  while (first > 0) {
    const std::size_t earlier = PreviousCharacter(whole, first);
    ShowPart(whole.substr(earlier, end - earlier));
    const float width = label->Measure(0).x;
    if (width > room) break;
    first = earlier;
    caretX = width;
  }
  if (whole.empty()) {
    label->SetLiteral(placeholder);
  } else {
    ShowPart(whole.substr(first));
  }
  caret->Owner().SetActive(caretOffset.has_value());
  // caretX counts from the label's left edge, the local position from its centre.
  caret->Owner().SetLocalPosition(kRight * (caretX - label->size.x / 2));
  Restyle();
}

std::size_t NextCharacter(std::string_view text, std::size_t offset) {
  // Steps at least once, so at the end of the text the offset passes it and is brought back by the
  // return.
  do {
    ++offset;
  } while (offset < text.size() && IsContinuation(text[offset]));
  return std::min(offset, text.size());
}

std::size_t PreviousCharacter(std::string_view text, std::size_t offset) {
  while (offset > 0) {
    --offset;
    if (!IsContinuation(text[offset])) break;
  }
  return offset;
}

}  // namespace Corvendale::Engine
