/*
 * Builds the belt's map controls: the front row of tiles, and above all the menus for markers and
 * map settings that show together with the map. The buttons are bound to a ButtonTarget and the
 * groups to a visibility switch or a set of viewpoints, so no part built here calls another. The
 * managers sit on objects apart from the panels, and so stay active while their panels are hidden.
 */
#include "maps/behaviours.h"
#include "panels/belt/map_panels.h"
#include "panels/scene/panels_scene.h"
#include "panels/scene/parts.h"
#include "panels/view/visibility.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

// One width for the choices of both rows. The row's name takes the remaining space, so the choices
// line up in columns: three need 0.282 m and the gaps.
constexpr float kChoiceWidth = 0.094F;

// A row within the bar, so that its tiles come and go as one. Its spacing is that of the bar,
// which leaves no visible seam.
Object& AddGroup(Object& parent) { return Widgets::Row(parent, {.spacing = Theme::kTightSpacing}); }

void BuildFrontRow(const Ui::Stage& stage) {
  auto& manager = AddManager<FrontPanelToggleManager>(stage, "Front row");
  // This is the row of tiles, and its parent is the panel. The hider below acts on that panel,
  // while the bar's own rule switches the holder around it, so neither undoes the other.
  Object& bar = AddBar(stage.mapRow, "Front row");
  // Its buttons change places on the return to the normal view, and must not do so under a finger.
  manager.Owner().Add<ViewModeToggleHider>().target = bar.Parent();

  Object& withMap = AddGroup(AddShownWith(bar, VisibilityTarget::ToggleMapPanel));
  AddTile(withMap, "Zoom Out", Icon::ZoomOut, ButtonTarget::ZoomOutBtn);
  AddTile(withMap, "Zoom In", Icon::ZoomIn, ButtonTarget::ZoomInBtn);
  AddToggleTile(withMap, "Big Map", Icon::OpenInFull, ButtonTarget::BigMapModeBtn);
  AddToggleTile(withMap, "Map Settings", Icon::Layers, ButtonTarget::MapSettingsBtn);
  AddTile(withMap, "Markers", Icon::Place, ButtonTarget::MarkersButtonBtn);
  // Outside both groups, since it must remain when the map is hidden: it is the way to bring the
  // map back.
  Ui::BindButton(Widgets::IconButton(bar, "Toggle Map", manager.minimise), ButtonTarget::ToggleMapPanelBtn);

  Object& withoutMap = AddGroup(bar);
  ShowOnlyIn(withoutMap, {TrackingMode::SkyView, TrackingMode::FPV});
  AddToggleTile(withoutMap, "Video Projection", Icon::Videocam, ButtonTarget::ToggleVideoProjectionBtn);
  AddTile(withoutMap, "Engage Target", Icon::GpsFixed, ButtonTarget::EngageTargetButton);
  AddTile(withoutMap, "Remove Markers", Icon::DeleteSweep, ButtonTarget::WorldMarkerRemoveAllBtn);
}

void AddChoice(Object& row, std::string_view label, ButtonTarget target) {
  Widgets::Sized(AddToggle(row, label, target), kChoiceWidth);
}

void BuildMapSettings(const Ui::Stage& stage, Object& menus) {
  AddManager<MapSettingsToggleManager>(stage, "Map settings");
  // Needs two switches at once, its own and the map's, because `menus` is itself shown with the
  // map.
  Object& panel = Widgets::Panel(AddShownWith(menus, VisibilityTarget::MapSettings), "Map settings panel");
  Widgets::Heading(panel, "Map settings");

  Object& sources = AddNamedRow(panel, "Big map");
  // Applies to this row alone; the rows below stay in the other viewpoints too.
  ShowOnlyIn(sources, {TrackingMode::BigMap});
  AddChoice(sources, "Source 1", ButtonTarget::MapSource1);
  AddChoice(sources, "Source 2", ButtonTarget::MapSource2);
  AddChoice(sources, "Source 3", ButtonTarget::MapSource3);

  Object& centring = AddNamedRow(panel, "Centre on");
  AddChoice(centring, "Pilot", ButtonTarget::CenteringPilotBtn);
  AddChoice(centring, "Drone", ButtonTarget::CenteringDroneBtn);
  AddChoice(centring, "Waypoint", ButtonTarget::CenteringMissionBtn);

  Object& look = AddEvenRow(panel);
  AddToggleTile(look, "North Up", Icon::Explore, ButtonTarget::CompassNorthBtn);
  AddToggleTile(look, "Satellite Imagery", Icon::SatelliteAlt, ButtonTarget::MapSatelliteModeToggleBtn);
  AddToggleTile(look, "Sky Map", Icon::Cloud, ButtonTarget::SkyMapBtn);
}

void BuildMarkerMenu(const Ui::Stage& stage, Object& menus) {
  AddManager<MarkerToggleManager>(stage, "Marker menu");
  // Owner() leads back from the reactor to the new column, so the reactor sits around the panel
  // and not on it.
  Object& holder = Widgets::Column(menus).Add<Maps::MarkerMenuEventReactor>().Owner();
  Object& panel = Widgets::Panel(holder, "Marker panel");
  Widgets::Heading(panel, "Marker settings");
  Object& row = AddEvenRow(panel);
  AddTile(row, "Drop Marker", Icon::PinDrop, ButtonTarget::AddMarkerUnderDroneBtn);
  AddToggleTile(row, "Info Panel", Icon::Info, ButtonTarget::AllMarkerInfoVisibilityBtn);
  // Has the same target as the tile in the front row, so both stand for one action.
  AddTile(row, "Remove Markers", Icon::DeleteSweep, ButtonTarget::WorldMarkerRemoveAllBtn);
}

}  // namespace

void BuildMapPanels(const Ui::Stage& stage) {
  BuildFrontRow(stage);
  Object& menus = AddShownWith(stage.mapMenus, VisibilityTarget::ToggleMapPanel);
  BuildMarkerMenu(stage, menus);
  BuildMapSettings(stage, menus);
}

}  // namespace Corvendale::Panels
