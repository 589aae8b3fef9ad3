/*
 * Passes world markers between the event bus and the backend in both directions. A local placement
 * or removal enters through OnCommand, changes markerCollection and starts a SendMarkerData task.
 * The other way, WatchValues keeps opening a stream, and OnWatchedValue turns its values into bus
 * events. Marker events come back to this class's own OnCommand with a FromAPI action, which
 * updates the collection but sends nothing, so a marker does not circle between the two.
 */
#include "maps/world_markers/shared_markers.h"

#include "backend/api_services.h"
#include "backend/auth/auth_interfaces.h"
#include "core/logging/logger.h"
#include "core/records/wire_conversions.h"
#include "proto/backend/entity_api.pb.h"
#include "services/events/entity_events.h"
#include "services/events/map_events.h"

namespace Corvendale::Maps {

using Action = WorldMarkerControlAction;
using Backend::EntityApiService;
using Backend::RpcError;

namespace {

const Logger kLog("SharedMarkersManager");

constexpr double kReconnectSeconds = 5;
constexpr std::chrono::milliseconds kHistory = std::chrono::days(1);

const std::optional<Backend::AuthToken>& CurrentToken() {
  return Services::Get<Backend::IAuthService>().CurrentAuthToken();
}

// A NaN latitude fails the range test, because comparisons with NaN are false; longitude has no
// range here, so it needs isfinite. A latitude of 90 passes and 90.5 does not, while a longitude
// of 200 passes. The has_location test matters because an unset message would read as 0, 0.
bool HasUsableLocation(const Wire::EntityValues& values) {
  constexpr double kPoleDeg = 90;
  return values.has_location() && std::abs(values.location().latitude()) <= kPoleDeg &&
         std::isfinite(values.location().longitude());
}

void AnnounceMarker(const Guid& id, const Wire::EntityValues& values) {
  // Sent first, so that a marker created for this id can already be subscribed when its
  // description follows.
  Services::Send(WorldMarkerControlEvent(Action::PlaceFromAPI, ToLocation(values.location()), id));
  if (values.metadata().has_description())
    Services::Send(WorldMarkerMetaInfoEvent(id, values.metadata().description()));
}

}  // namespace

void SharedMarkersManager::Start() {
  kLog.Info("Start");
  listeners.OnEvent<WorldMarkerControlEvent>([this](const WorldMarkerControlEvent& command) { OnCommand(command); });
  // Once set, the flag stays set whatever state later events carry. WatchValues does not connect
  // before that.
  listeners.OnEvent<MapInitialisationEvent>(
      MapInitialisationEvent::When(MapTarget::SmallMap),
      [this](const MapInitialisationEvent& event) { mapInitialised |= event.State == InitState::Initialised; });
  if (!Services::Get<EntityApiService>().IsOffline()) StartTask(WatchValues());
  kLog.Info("Start - End");
}

void SharedMarkersManager::OnCommand(const WorldMarkerControlEvent& command) {
  if (command.Action == Action::Place || command.Action == Action::PlaceFromAPI) {
    PlaceWorldMarker(command.Id, command.CreateLocation, command.Action == Action::PlaceFromAPI);
  } else if (command.Action == Action::Destroy || command.Action == Action::DestroyFromAPI) {
    DestroyMarker(command.Id, command.Action == Action::Destroy);
  } else if (command.Action == Action::DestroyAll) {
    DestroyMarkers();
  }
}

void SharedMarkersManager::PlaceWorldMarker(const Guid& id, const Location& location, bool fromAPI) {
  // A listed id is skipped, so moving a marker, or receiving one's own marker back from the watch,
  // sends nothing.
  if (!location.HasValue() || std::ranges::find(markerCollection, id) != markerCollection.end()) return;
  markerCollection.push_back(id);
  if (!fromAPI) StartTask(SendMarkerData(location, id, false));
}

void SharedMarkersManager::DestroyMarker(const Guid& id, bool sendToAPI) {
  // An id that is not listed ends here, so a repeated removal is neither sent nor announced.
  if (std::erase(markerCollection, id) == 0) return;
  // The receiving side, as in OnWatchedValue, tests is_deleted before it looks at the location, so
  // 0, 0 only fills the field.
  if (sendToAPI) StartTask(SendMarkerData(Location(0, 0), id, true));
  Services::Send(HeightAdjustedMarkerSetEvent(id, MarkerSetType::Delete));
}

void SharedMarkersManager::DestroyMarkers() {
  // Loops over a copy, because DestroyMarker erases from markerCollection. Passing true also
  // reports the removal of markers that came from the backend.
  for (const Guid& id : std::vector(markerCollection)) DestroyMarker(id, true);
}

// The arguments are taken by value because the task is started without being awaited: a reference
// to the temporary Location, or to an id in the copied vector, could dangle after a suspension.
Task<> SharedMarkersManager::SendMarkerData(Location location, Guid id, bool isDeleted) {
  const auto& entities = Services::Get<EntityApiService>();
  if (entities.IsOffline()) co_return;
  const std::optional<Backend::AuthToken>& token = CurrentToken();
  if (!token) {
    kLog.Info("No auth token, abort sending!");
    co_return;
  }
  Wire::EntityValues values;
  FromTimestampMillis(*values.mutable_timestamp(), Clock::UnixMilliseconds());
  *values.mutable_id() = ToId(id);
  values.set_entity_type(Wire::MARKER);
  values.set_is_deleted(isDeleted);
  values.mutable_location()->set_latitude(location.Latitude);
  values.mutable_location()->set_longitude(location.Longitude);
  // A failure is logged and not retried. After a failed placement the id stays listed, so placing
  // it again does not send it either.
  try {
    auto sending = entities.EntityValuesSend(token->AccessToken, values);
    co_await sending;
  } catch (const RpcError&) {
    kLog.Warning(std::current_exception(), "Failed to share a marker");
  }
}

Task<> SharedMarkersManager::WatchValues() {
  kLog.Info("Starting watcher");
  while (true) {
    // Every connection asks for the last day as it stands then.
    const std::uint64_t since = Clock::UnixMilliseconds() - kHistory.count();
    // Until the map is up and a token exists, the loop only waits and looks again, so a token that
    // arrives after the start is picked up within about five seconds.
    if (const auto& token = CurrentToken(); mapInitialised && token) co_await WatchOnce(token->AccessToken, since);
    co_await Engine::WaitSeconds(kReconnectSeconds);
  }
}

// The coroutine holds its own copy of the token, since a watch can outlast the one the auth
// service has now.
Task<> SharedMarkersManager::WatchOnce(std::string accessToken, std::uint64_t sinceMilliseconds) {
  kLog.Info("Calling watcher api");
  Wire::EntityQuery query;
  FromTimestampMillis(*query.mutable_since(), sinceMilliseconds);
  try {
    auto watch = Services::Get<EntityApiService>().EntityValuesWatch(accessToken, query);
    while (const auto values = co_await watch.Next()) OnWatchedValue(*values);
  } catch (const RpcError& error) {
    // Whatever the status code, control returns normally to WatchValues, which connects again
    // after its pause.
    if (error.Code() == Backend::StatusCode::Cancelled) {
      kLog.Info("Watcher has stopped");
    } else if (error.Code() == Backend::StatusCode::DeadlineExceeded) {
      kLog.Info("Watcher has run its time");
    } else {
      kLog.Error(std::current_exception(), "Watcher error");
    }
  }
}

void SharedMarkersManager::OnWatchedValue(const Wire::EntityValues& values) {
  const bool isMarker = values.entity_type() == Wire::MARKER;
  if (!values.has_id() || (!isMarker && values.entity_type() != Wire::UAV)) return;
  const Guid id = ToGuid(values.id());
  if (values.is_deleted()) {
    // The requested day can hold deletions of entities that were not announced here. For those,
    // and for deletions repeated after a reconnect, erase returns 0 and nothing is sent.
    if (watchedEntities.erase(Uuid::FromGuid(id)) == 0) return;
    isMarker ? Services::Send(WorldMarkerControlEvent(Action::DestroyFromAPI, id))
             : Services::Send(EntityControlEvent(id, EntityControlAction::Destroy));
  } else if (HasUsableLocation(values)) {
    watchedEntities.insert(Uuid::FromGuid(id));
    isMarker ? AnnounceMarker(id, values)
             : Services::Send(EntityControlEvent(id, EntityControlAction::PlaceFromAPI,
                                                 std::make_shared<const Wire::EntityValues>(values)));
  }
}

}  // namespace Corvendale::Maps
