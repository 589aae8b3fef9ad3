/*
 * Links tile maps to the rest of the program and brings them up in turn by way of
 * MapInitialisationEvent. A MapDriver reports Ready, creates its map on Init and reports
 * Initialised once the tiles do; MapInitManager waits for both maps to be Ready and sends the
 * Inits. FlatMapSurface passes its tile map's changes on to its own listeners.
 */
#include "maps/flat/flat_map.h"

#include "services/events/calibration_events.h"

namespace Corvendale::Maps {

void FlatMapSurface::OnCreated() {
  const auto tell = [this] { onUpdated.Send(); };
  subscriptions += tiles->onInitialised.Subscribe(tell);
  subscriptions += tiles->onUpdated.Subscribe(tell);
  if (kind == Kind::Front) bigMap.Watch(BigMapSource::Source1, tell);
}

MapExtentEvent FlatMapSurface::Extent() const { return kind == Kind::Front ? MapSurface::Extent() : EndlessExtent(); }

void MapDriver::OnCreated() {
  listeners += tiles->onInitialised.Subscribe([this] { OnMapInitialised(); });
  Follow();
  listeners.OnEvent<MapInitialisationEvent>(
      MapInitialisationEvent::When(target), [this](const MapInitialisationEvent& event) {
        // The driver's own Ready and Initialised arrive here too, so the state is tested before
        // mapCreated is touched. A second Init creates nothing.
        if (event.State != InitState::Init || std::exchange(mapCreated, true)) return;
        tiles->Create(From(LocationSource::WorldOrigin), static_cast<int>(tiles->Zoom()));
      });
  listeners.OnEvent<MapZoomEvent>([this](const MapZoomEvent& event) { Zoom(event.State); });
  // Sent last, as the Init that answers it needs the handler above.
  Services::Send(MapInitialisationEvent(target, InitState::Ready));
}

void MapDriver::OnMapInitialised() {
  Services::Send(MapInitialisationEvent(target, InitState::Initialised));
  // Set before the location is updated, since IsMapReady answers with it.
  mapInitialised = true;
  UpdateMapLocation(From(CurrentSource()));
}

void MapDriver::Zoom(ZoomState direction) {
  const bool inwards = direction == ZoomState::ZoomIn;
  const float level = tiles->Zoom() + (inwards ? 1 : -1);
  // With maxZoom at 18, stepping in from 17 gives level 18 and turns the inward button off, while
  // the outward one is turned on. The clamp below needs minZoom to be no greater than maxZoom.
  Services::Send(ZoomButtonActivityEvent(direction, inwards ? level < maxZoom : level > minZoom));
  Services::Send(ZoomButtonActivityEvent(inwards ? ZoomState::ZoomOut : ZoomState::ZoomIn, true));
  if (mapInitialised) tiles->SetZoom(std::clamp(level, minZoom, maxZoom));
}

void MapInitManager::Start() {
  listeners.OnEvent<MapInitialisationEvent>(
      MapInitialisationEvent::When(MapTarget::SmallMap), [this](const MapInitialisationEvent& event) {
        // The driver may have answered an Init before it arrives here.
        if (event.State != InitState::Init || smallMapInitState == InitState::Ready) smallMapInitState = event.State;
      });
  listeners.OnEvent<MapInitialisationEvent>(
      MapInitialisationEvent::When(MapTarget::WorldsizeMap), [this](const MapInitialisationEvent& event) {
        worldsizeMapInitState = event.State;
        if (event.State != InitState::Ready || bigmapHasValue) return;
        Services::Send(UIComponentVisibilityEvent(UIComponentVisibilityTarget::BigMapMode, false));
      });
  listeners.OnEvent<OriginLocationEvent>([this] {
    if (!std::exchange(mapInitHasStarted, true)) StartTask(InitialiseMaps());
  });
}

// Waits without a time limit: unless both drivers get Ready and the small map then gets
// Initialised, the world-size map is not started.
Task<> MapInitManager::InitialiseMaps() {
  constexpr double kPollSeconds = 0.1;
  constexpr double kPauseSeconds = 2;
  // At least one wait, so that every driver has heard of the origin that started this.
  do {
    co_await Engine::WaitSeconds(kPollSeconds);
  } while (smallMapInitState != InitState::Ready || worldsizeMapInitState != InitState::Ready);
  Services::Send(MapInitialisationEvent(MapTarget::SmallMap, InitState::Init));
  while (smallMapInitState != InitState::Initialised) co_await Engine::WaitSeconds(kPollSeconds);
  co_await Engine::WaitSeconds(kPauseSeconds);
  Services::Send(MapInitialisationEvent(MapTarget::WorldsizeMap, InitState::Init));
}

}  // namespace Corvendale::Maps
