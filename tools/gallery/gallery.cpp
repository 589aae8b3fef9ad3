// A program that shows every widget and renderer of the engine, for work on the theme and for tests of the input.

#include <fmt/format.h>

#include "engine/host/host.h"
#include "engine/input/pointer_visuals.h"
#include "engine/scene/scene.h"
#include "engine/widgets/keyboard.h"
#include "engine/widgets/widgets.h"

namespace Corvendale::Engine {
namespace {

constexpr Color kCyan = Color::Hex(0x4CC2FF);
constexpr Color kAmber = Color::Hex(0xFFB020);

// Tells in a label what the user last did.
class Reporter : public Component {
 public:
  explicit Reporter(Text& label) : label(label) {}

  void Watch(Slider& slider) {
    subscriptions += slider.OnValueUpdated.Subscribe(
        [this](const Slider::Change& change) { label->Set(fmt::format("Slider at {:.1f}", change.newValue)); });
  }

  // A click opens the keyboard with the field's present text, and each change of the typed text
  // goes back into the field and the label. The captured references stand for the widgets, not for
  // the parameters, so both widgets must last as long as the subscriptions.
  void Connect(InputField& field, Keyboard& keyboard) {
    subscriptions += field.OnClick.Subscribe([&] { keyboard.Open(field.Value()); });
    subscriptions += keyboard.OnTextChanged.Subscribe([this, &field](const std::string& text) {
      field.SetValue(text);
      // Typed text may hold angle brackets, which the texts here use for markup, so it goes
      // through the literal setter.
      label->SetLiteral("Typed " + text);
    });
  }

  void Watch(Button& button) {
    subscriptions += button.OnClick.Subscribe([this, &button] {
      // A toggle is asked for its state inside the click handler, so the words are right only if
      // it flips before OnClick is raised.
      const char* state = !button.isToggle ? "clicked" : button.IsToggled() ? "on" : "off";
      label->Set(fmt::format("{} {}", button.Owner().Name(), state));
    });
  }

 private:
  Ref<Text> label;
  Subscriptions subscriptions;
};

void BuildControls(Object& slot) {
  Object& panel = Widgets::Panel(slot, "Controls");
  Widgets::Title(panel, "Gallery");
  // The reporter is made before the widgets it watches and belongs to the slot, so it outlasts
  // this function, as its handlers need.
  auto& reporter = slot.Add<Reporter>(Widgets::Readout(panel, "Last action", "Nothing yet"));
  Object& buttons = Widgets::Row(panel);
  reporter.Watch(Widgets::Button(buttons, "Take off", Icon::FlightTakeoff, ButtonKind::Primary));
  reporter.Watch(Widgets::Button(buttons, "Abort", Icon::None, ButtonKind::Danger));
  Widgets::Button(buttons, "Locked").SetSelectable(false);
  reporter.Watch(Widgets::IconButton(buttons, "Zoom in", Icon::ZoomIn));
  Widgets::Divider(panel);
  reporter.Watch(Widgets::Toggle(panel, "Airspace", Icon::Layers));
  reporter.Watch(Widgets::Switch(panel, "Traffic"));
  reporter.Watch(Widgets::Slider(panel, "Dimming"));
  // BuildGallery sets the slot at {0, 1.76, 0.8}, which puts the keyboard at a height of 1.44 and
  // a depth of 0.75.
  reporter.Connect(Widgets::InputField(panel, "Call sign"),
                   Keyboard::Build(slot.AddChild("Below", {0, -0.32F, -0.05F})));
}

void BuildTexts(Object& slot) {
  Object& panel = Widgets::Panel(slot, "Texts");
  Widgets::Heading(panel, "Messages");
  Widgets::Paragraph(panel,
                     "AVATAR Today, 12<size=80%>.3 m</size> at 270°. <b>Bold</b>, <color=orange>caution</color>, "
                     "<color=red>warning</color>, <alpha=#49>faint.",
                     0.2F);
  Widgets::Label(Widgets::Card(panel), "<sprite=0 tint=1> Aircraft near").SetSprites({{Icon::Warning, kAmber}});
  Object& tiles = Widgets::Grid(panel, 3);
  Widgets::Tile(tiles, "Map", Icon::Map);
  Widgets::Tile(tiles, "Video", Icon::Videocam);
  Widgets::Tile(tiles, "Home", Icon::Home);
  Widgets::Caption(panel, "A caption in small print");
  Widgets::Handle(panel, slot);
}

void BuildWorld(Object& ground) {
  ground.AddChild("Cube", {-0.9F, 0.4F, 0}).Add<MeshRenderer>(Mesh::Cube(), Material{.color = kAmber, .lit = true});
  ground.AddChild("Sphere", {0.9F, 0.5F, 0}).Add<MeshRenderer>(Mesh::Sphere(), Material{.color = kCyan, .lit = true});
  ground.Add<LineRenderer>(0.02F, kWhite).SetCircle(2);
  // The track climbs 2 above the circle's centre and then leaves for {10, 6, 30}, which is {16, 6,
  // 40} in the world once the ground is at {6, 0, 10}.
  auto& track = ground.Add<LineRenderer>(0.04F, kCyan);
  track.points = {kZero, {0, 2, 0}, {10, 6, 30}};
  track.dashLength = 0.3F;

  Object& gauge = ground.AddChild("Gauge", {0, 3.6F, 0});
  gauge.Add<Arc>(1.6F, 0.12F).color = kBlack.WithAlpha(0.4F);
  // Both arcs share one radius and width, so this one lies on the dark one. Its 250 of 360 degrees
  // are the 69 % of the text below, so change them together.
  gauge.Add<Arc>(1.6F, 0.12F).sweepDeg = 250;
  gauge.Add<Text>("69<size=60%> %</size>", 0.45F).outline.widthEm = 0.06F;
}

// Builders place their children relative to their slot, so a pose set here moves a whole group.
void BuildGallery() {
  Object& root = Scene::Current().Root();
  Instantiate(root, "Pointers", BuildPointerVisuals);
  Instantiate(root, "Controls", BuildControls).SetPosition({0, 1.76F, 0.8F});
  Instantiate(root, "Texts", BuildTexts).SetWorldPose({{-0.42F, 1.76F, 0.72F}, Euler(0, -25, 0)});
  Instantiate(root, "World", BuildWorld).SetPosition({6, 0, 10});
}

}  // namespace
}  // namespace Corvendale::Engine

int main(int argc, char** argv) {
  return Corvendale::Engine::RunApplication(argc, argv, {"orvane_gallery", "", Corvendale::Engine::BuildGallery});
}
