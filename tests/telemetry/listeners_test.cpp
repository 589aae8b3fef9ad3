/*
 * Feeds hand-written envelopes into a hub and checks what its two kinds of listener make of them.
 * One keeps the newest value of a type whichever entity sent it, the other keeps values and
 * descriptions by entity id. The same facts can come as legacy messages or as entity messages, and
 * several tests raise both to pin down where the results agree and where they differ. Later tests
 * cover which timestamps win, what new subscribers are told and how memory stays bounded.
 * Conversion happens within Raise, so nothing has to be pumped.
 */
#include <gmock/gmock.h>
#include <malloc.h>

#include "core/records/entities.h"
#include "core/records/telemetry_values.h"
#include "core/tools/md5_tool.h"
#include "telemetry/listeners/converters.h"
#include "telemetry/listeners/telemetry_listener.h"
#include "telemetry/telemetry_service.h"
#include "tests/support/log_capture.h"
#include "tests/telemetry/support/envelope_builder.h"

namespace Corvendale::Telemetry {
namespace {

using testing::ElementsAre;
using Testing::Envelope;
using Testing::EnvelopeBuilder;
using testing::ThrowsMessage;

class ListenersTest : public testing::Test {
 protected:
  // Sends on the hub's own event instead of through a source, so that an exception from a
  // converter reaches the test and not just the log.
  void Raise(const DataEnvelope& envelope) { hub.OnData.Send(envelope); }

  // Both listeners hold this value from the drone's last envelope.
  template <class T>
  void ExpectValue(const decltype(T::Value)& value) {
    // Takes the timestamp of the envelope that drone built last, so the check must run before
    // drone builds another.
    const T expected{drone.LastTimestamp(), value, drone.Id()};
    EXPECT_EQ(ToString(newest.CurrentTelemetryValue<T>()), ToString(expected));
    EXPECT_TRUE(Of<T>(drone) == expected) << ToString(expected);
  }

  template <class T>
  T Of(const EnvelopeBuilder& entity) {
    return perEntity.CurrentTelemetryValueOf<T>(entity.Id());
  }

  template <class... T>
  bool HasAny() {
    return (Of<T>(drone).HasValue() || ...);
  }

  void ExpectFullFlight() {
    ExpectValue<DroneLocation>({60.17, 24.94});
    ExpectValue<HomeLocation>({60.169, 24.941});
    ExpectValue<IsHomeLocationSet>(true);
    ExpectValue<AltitudeAgl>(42);
    ExpectValue<AltitudeWgs84>(67);
    ExpectValue<ObservedAltitude>(4.5);
    ExpectValue<DroneAttitude>({270, 2, 3});
    ExpectValue<DroneVelocity>({1, -5, 0.5});
    ExpectValue<IsArmed>(true);
    ExpectValue<IsFlying>(true);
    ExpectValue<IsGoingHome>(false);
    ExpectValue<VehicleBatteryLevel>(0.75);
    ExpectValue<RemainingFlightTimeSeconds>(900);
    ExpectValue<BatteryNeededToGoHomePercentage>(20);
    ExpectValue<BatteryNeededToLandFromCurrentHeightPercentage>(8);
    ExpectValue<MaxRadiusAircraftCanFlyAndGoHomeMeters>(3000);
    ExpectValue<SatelliteCount>(14);
    ExpectValue<IsRtkBeingUsed>(true);
    ExpectValue<IsRtkMaintainingAccuracy>(false);
    ExpectValue<RtkAltitudeStd>(0.5);
    ExpectValue<ObstacleSensor4Sector>({ObstacleSensorPosition::Nose, 11, 12, 13, 14});
    ExpectValue<ObstacleSensor1Sector>({ObstacleSensorPosition::Tail, true});
  }

  void ExpectCamera(CameraModeKind mode) {
    ExpectValue<CameraMode>(mode);
    ExpectValue<CameraIsShootingPhoto>(false);
    ExpectValue<CameraIsRecordingVideo>(true);
    ExpectValue<CameraCurrentVideoRecordingSec>(5);
    ExpectValue<CameraRemainingVideoCaptureSec>(600);
    ExpectValue<CameraStorageTotalMb>(64);
    ExpectValue<CameraStorageFreeMb>(16);
  }

  Testing::LogCapture log;
  // Stands before the listeners because they take it in their constructors; they are also
  // destroyed before it.
  TelemetryService hub;
  TelemetryListener newest{hub};
  TelemetryListener2 perEntity{hub};
  EnvelopeBuilder drone;
  EnvelopeBuilder other{{0xD0, 0x2}};
};

TEST_F(ListenersTest, ConvertsLegacyTelemetry) {
  Raise(drone.FullTelemetry());
  ExpectFullFlight();
  ExpectValue<RtkLatitudeStd>(0.125);
  ExpectValue<RtkLongitudeStd>(0.25);
  ExpectValue<ObstacleSensorInfrared>({ObstacleSensorPosition::Left, 6});
  // The legacy movement gives the heading as -90 where DroneAttitude has 270, and it leaves the
  // velocity empty and carries the single figure 5.1 instead.
  EXPECT_EQ(Of<Vehicle2Movement>(drone),
            (Vehicle2Movement{drone.Id(), drone.LastTimestamp(), {60.17, 24.94}, {-90, 2, 3}, {}, 5.1, 42}));
}

TEST_F(ListenersTest, ConvertsEntityValues) {
  Raise(drone.Values(R"(
      entity_type: UAV platform: PARROT_AI location { latitude: 60.17 longitude: 24.94 }
      home_location { latitude: 60.169 longitude: 24.941 } altitude { aboveGroundLevel: 42 aboveTakeoffLevel: 44 wgs84: 67 }
      orientation { heading_deg: -90 pitch_deg: 2 roll_deg: 3 } velocity { north: 1 east: -5 down: 0.5 }
      measured_distance_down: 4.5 is_armed: true is_flying: true is_going_home: false battery_level: 0.75
      satellite_count: 14
      values_dji {
        is_home_location_set: false remaining_flight_time_sec: 900 battery_needed_to_go_home_prc: 20
        battery_needed_to_land_prc: 8 max_radius_can_fly_and_go_home_mtr: 3000 is_rtk_being_used: true
        is_rtk_maintaining_accuracy: false rtk_altitude_std: 0.5 rtk_location { latitude: 60 longitude: 25 }
        obstacle_sensor_4sector { position: NOSE sector1_distance_meters: 11 sector2_distance_meters: 12
                                  sector3_distance_meters: 13 sector4_distance_meters: 14 }
        obstacle_sensor_1sector { position: TAIL obstacle_present: true }
        obstacle_sensor_infrared { position: 7 distance_meters: 6 } is_recording_video: true
      })"));
  // The input says is_home_location_set: false, but the home location given beside it wins, so
  // true is expected.
  ExpectFullFlight();
  ExpectValue<ObstacleSensorInfrared>({ObstacleSensorPosition::Unknown, 6});
  // The altitude here is the 44 above take-off, although AltitudeAgl took the 42 above ground.
  EXPECT_EQ(Of<Vehicle2Movement>(drone),
            (Vehicle2Movement{drone.Id(), drone.LastTimestamp(), {60.17, 24.94}, {270, 2, 3}, {1, -5, 0.5}, 0, 44}));
  // Values of a UAV make no camera values, even with is_recording_video set, and rtk_location does
  // not stand in for RtkLatitudeStd. Without metadata no VehicleEntity appears either.
  EXPECT_FALSE((HasAny<RtkLatitudeStd, CameraIsRecordingVideo, RcLocation, RCBatteryLevel, GimbalAttitude>()));
  EXPECT_FALSE(newest.CurrentTelemetryValue<VehicleEntity>().HasValue());

  Raise(drone.Values("entity_type: UAV altitude { aboveTakeoffLevel: 12 } values_dji { is_home_location_set: false }"));
  // With no height above ground, the 12 above take-off takes its place; with no home location, the
  // flag itself counts.
  ExpectValue<AltitudeAgl>(12);
  ExpectValue<IsHomeLocationSet>(false);
}

TEST_F(ListenersTest, ConvertsCameraGimbalAndController) {
  const std::string state =
      "is_shooting_photo: false is_recording_video: true current_video_recording_sec: 5 "
      "remaining_video_capture_sec: 600 storage_total_mb: 64 storage_free_mb: 16";
  Raise(drone.Camera("mode: 5 " + state));
  ExpectCamera(CameraModeKind{5});
  Raise(drone.Values("entity_type: CAMERA values_dji { camera_mode: 5 " + state + " }"));
  // The legacy mode is taken over by its number, while the entity format turns the same 5 into
  // Unknown.
  ExpectCamera(CameraModeKind::Unknown);

  Raise(drone.Gimbal("heading_deg: -10 pitch_deg: -45"));
  ExpectValue<GimbalAttitude>({-10, -45, 0});
  Raise(drone.Values("entity_type: GIMBAL orientation { heading_deg: -10 }"));
  // The entity format brings the heading into the circle, -10 + 360 = 350, and the missing pitch
  // becomes 0 rather than staying at -45.
  ExpectValue<GimbalAttitude>({350, 0, 0});

  Raise(drone.Controller("latitude: 60 longitude: 25 battery_level: 0.5 vehicle_id_hi: 0xD0 vehicle_id_lo: 2"));
  ExpectValue<RcLocation>({60, 25});
  // The legacy controller names its vehicle, here by the id of other, and its battery level is
  // filed there, while its location stays under the controller's own id.
  EXPECT_EQ(Of<RCBatteryLevel>(other).Value, 0.5);
  Raise(drone.Values("entity_type: REMOTE_CONTROLLER location { latitude: 61 } battery_level: 0.25"));
  ExpectValue<RcLocation>({61, 0});
  ExpectValue<RCBatteryLevel>(0.25);
}

TEST_F(ListenersTest, MakesNothingOfAbsentOrNonFiniteFields) {
  // The listeners live through the whole loop, so one stored value would fail the later rounds
  // too. The cases include half a position, nan and infinity, a zero timestamp, a gimbal without
  // pitch, an altitude above sea level alone, is_armed in values_uav, and an entity that is no
  // vehicle.
  for (const DataEnvelope& envelope : {
           DataEnvelope(),
           drone.Telemetry("vehicle_type: DJI_DRONE latitude: 60 home_longitude: 25"),
           drone.Telemetry("latitude: nan longitude: 25 home_latitude: 60 home_longitude: inf heading_deg: nan"),
           drone.Telemetry("pitch_deg: inf velocity_x: nan altitude_agl: nan"),
           drone.Telemetry("timestamp: 0 is_armed: true"),
           drone.Gimbal("heading_deg: 10 roll_deg: 1"),
           drone.Values("entity_type: UAV platform: DJI_M3 altitude { meanSeaLevel: 1 } values_uav { is_armed: true }"),
           drone.Values("entity_type: UAV platform: DJI_M2 location { latitude: inf } orientation { roll_deg: nan }"),
           drone.Values("entity_type: MARKER location { latitude: 60 }"),
       }) {
    Raise(envelope);
    EXPECT_FALSE((HasAny<DroneLocation, HomeLocation, DroneAttitude, DroneVelocity, AltitudeAgl, IsArmed,
                         GimbalAttitude, Vehicle2Movement>()))
        << ToString(envelope);
  }
}

TEST_F(ListenersTest, FillsMissingAnglesAndComponentsFromTheSameVehicleOnly) {
  Raise(other.Telemetry("heading_deg: 10 pitch_deg: 20 roll_deg: 30 velocity_x: 1 velocity_y: 2 velocity_z: 3"));
  Raise(drone.Telemetry("heading_deg: -400 velocity_y: 7"));
  // One turn is taken off -400, which leaves -40. The pitch and roll that other sent before must
  // not leak in, so they are 0.
  EXPECT_EQ(Of<DroneAttitude>(drone).Value, Attitude(-40, 0, 0));
  EXPECT_EQ(Of<DroneVelocity>(drone).Value, Velocity(0, 7, 0));
  Raise(other.Telemetry("heading_deg: nan pitch_deg: 21 velocity_z: 4"));
  // A nan counts as missing: heading 10 and roll 30 stay from this vehicle's first envelope, and
  // only the pitch moves to 21.
  EXPECT_EQ(Of<DroneAttitude>(other).Value, Attitude(10, 21, 30));
  EXPECT_EQ(Of<DroneVelocity>(other).Value, Velocity(1, 2, 4));
}

TEST_F(ListenersTest, ConvertsDescriptionsOfEntities) {
  // The newest name is passed separately because VehicleEntity does not follow each description:
  // the generic integration 'b' reaches Vehicle2Entity, while VehicleEntity stays at 'a'.
  const auto expectVehicle = [&](const char* name, VehicleType type, const char* newestName) {
    EXPECT_EQ(perEntity.EntityById<Vehicle2Entity>(drone.Id()),
              Vehicle2Entity(drone.Id(), drone.LastTimestamp(), name, "M", true, type));
    EXPECT_EQ(newest.CurrentTelemetryValue<VehicleEntity>().Name, newestName);
  };
  Raise(drone.Vehicle("name: 'a' model: 'M' emulator: true"));
  expectVehicle("a", VehicleType::Unknown, "a");
  Raise(drone.Vehicle("name: 'b' model: 'M' emulator: true vehicle_type: GENERIC_INTEGRATION"));
  expectVehicle("b", VehicleType::GenericIntegration, "a");
  Raise(drone.Meta("entity_type: UAV platform: DJI_M3 name: 'c' model: 'M' is_simulation: true"));
  expectVehicle("c", VehicleType::DjiDrone, "c");
  Raise(drone.Values("entity_type: UAV metadata { name: 'd' model: 'M' is_simulation: true }"));
  // Metadata without a platform also counts as a generic integration, yet here VehicleEntity does
  // follow, to 'd'.
  expectVehicle("d", VehicleType::GenericIntegration, "d");

  Raise(drone.Sensor("name: 'n' model: 'm' serial_code: 's'"));
  Raise(other.Meta("entity_type: SENSOR name: 'n' model: 'm' serial_code: 's'"));
  for (const EnvelopeBuilder& sensor : {drone, other}) {
    EXPECT_EQ(perEntity.EntityById<SensorEntity>(sensor.Id()),
              SensorEntity(sensor.Id(), sensor.LastTimestamp(), "n", "m", "s"));
  }
  Raise(drone.Controller());
  Raise(other.Values("entity_type: REMOTE_CONTROLLER metadata {}"));
  for (const EnvelopeBuilder& controller : {drone, other}) {
    EXPECT_EQ(perEntity.EntityById<RCEntity>(controller.Id()), RCEntity(controller.Id(), controller.LastTimestamp()));
  }
}

TEST_F(ListenersTest, ConvertsRecognitions) {
  Raise(drone.Recognition(
      "id: 'truck-7' recognized_as: 'vehicle' probability: 0.5 latitude: 60 longitude: 25 heading_deg: -5 speed: 3"));
  // The text id is hashed to get the Id, and the heading stays -5 instead of becoming 355.
  EXPECT_EQ(Of<SensorRecognition>(drone), (SensorRecognition{drone.Id(),
                                                             Md5Tool::From("truck-7"),
                                                             drone.LastTimestamp(),
                                                             {60, 25},
                                                             {-5, 0, 0},
                                                             {},
                                                             3,
                                                             0,
                                                             0.5F,
                                                             "vehicle"}));
  Raise(drone.Values("entity_type: SENSOR location { latitude: 61 } altitude { aboveGroundLevel: 9 }"));
  // Entity values bring no text id, so 0xD0 takes the place of the hash; the missing longitude
  // becomes 0.
  EXPECT_EQ(Of<SensorRecognition>(drone),
            (SensorRecognition{drone.Id(), 0xD0, drone.LastTimestamp(), {61, 0}, {}, {}, 0, 9}));
  Raise(drone.Recognition("latitude: 60"));
  EXPECT_EQ(Of<SensorRecognition>(drone).Id, 0xD0U);
  // The legacy format, in contrast, gives up a position that lacks one half, but still stores the
  // recognition.
  EXPECT_FALSE(Of<SensorRecognition>(drone).Location.HasValue());
}

TEST_F(ListenersTest, RefusesEntityValuesWithoutIdOrTimestamp) {
  EXPECT_THROW(Raise(Envelope("entity_values { timestamp { seconds: 1 } entity_type: UAV is_armed: true }")),
               std::invalid_argument);
  EXPECT_THROW(Raise(Envelope("entity_meta { id { lo: 1 } entity_type: SENSOR }")), std::invalid_argument);
  EXPECT_FALSE(newest.CurrentTelemetryValue<IsArmed>().HasValue());
  // An empty message names no entity type and is let pass, though it lacks id and timestamp as
  // well.
  EXPECT_NO_THROW(Raise(Envelope("entity_values {}")));
}

TEST_F(ListenersTest, KeepsOnlyStrictlyNewerValuesOverallAndPerEntity) {
  std::vector<double> overall;
  std::vector<double> ofOther;
  // Bound before any value exists and still read at the end: the listener writes new values into
  // the same object.
  const AltitudeAgl& current = newest.CurrentTelemetryValue<AltitudeAgl>();
  const auto all = newest.OnTelemetry<AltitudeAgl>([&](const AltitudeAgl& height) { overall.push_back(height.Value); });
  const auto one = perEntity.OnTelemetryOf<AltitudeAgl>(
      RCEntity(other.Id(), 1), [&](const AltitudeAgl& height) { ofOther.push_back(height.Value); });

  Raise(drone.Telemetry("timestamp: 100 altitude_agl: 1"));
  Raise(drone.Telemetry("timestamp: 100 altitude_agl: 2"));
  Raise(other.Telemetry("timestamp: 99 altitude_agl: 3"));
  Raise(other.Telemetry("timestamp: 98 altitude_agl: 4"));
  Raise(drone.Telemetry("timestamp: 101 altitude_agl: 5"));
  // The second value at 100 is dropped because equal is not newer, and 99 and 98 are older than
  // what is held overall.
  EXPECT_THAT(overall, ElementsAre(1, 5));
  // For other alone, 99 is the first value and so counts; 98 then comes too late.
  EXPECT_THAT(ofOther, ElementsAre(3));
  EXPECT_EQ(current.Value, 5);
}

TEST_F(ListenersTest, ReplaysToNewSubscribersAndSurvivesTheirFailures) {
  Raise(drone.Telemetry("satellite_count: 7"));
  std::vector<int> counts;
  // Throws three times: on the replay of 7 as it subscribes, then on 8 and 9. It stays subscribed,
  // and counting still gets its values.
  const auto failing = newest.OnTelemetry<SatelliteCount>([] { throw std::runtime_error("broken"); });
  auto counting =
      newest.OnTelemetry<SatelliteCount>([&](const SatelliteCount& count) { counts.push_back(count.Value); });
  Raise(drone.Telemetry("satellite_count: 8"));
  counting.Dispose();
  Raise(drone.Telemetry("satellite_count: 9"));
  EXPECT_THAT(counts, ElementsAre(7, 8));
  EXPECT_EQ(log.Count("[E] [Telemetry<SatelliteCount>] Telemetry callback failed!"), 3);

  newest.Dispose();
  perEntity.Dispose();
  Raise(drone.Telemetry("satellite_count: 10"));
  // Disposing stops the updates, so 10 is not taken, but the last values stay readable.
  EXPECT_EQ(newest.CurrentTelemetryValue<SatelliteCount>().Value, 9);
  EXPECT_EQ(Of<SatelliteCount>(drone).Value, 9);
}

TEST_F(ListenersTest, AnnouncesEachEntityOnceAndReplaysThemInIdOrder) {
  Raise(other.Vehicle("name: 'second'"));
  Raise(drone.Vehicle("name: 'old'"));
  // Descriptions go by arrival, not by timestamp: even with 0 this one replaces 'old'.
  Raise(drone.Vehicle("timestamp: 0 name: 'first'"));
  std::vector<std::string> names;
  const auto seen =
      perEntity.OnEntityAppear<Vehicle2Entity>([&](const Vehicle2Entity& entity) { names.push_back(entity.Name); });
  Raise(other.Vehicle("name: 'again'"));
  Raise(EnvelopeBuilder({1, 1}).Vehicle("name: 'third'"));
  // The replay puts drone before other by id, although other was raised first. 'again' only
  // updates a known entity, so it is not announced.
  EXPECT_THAT(names, ElementsAre("first", "second", "third"));

  DataEnvelope controller = drone.Controller();
  for (std::uint64_t id = 0; id < 1500; ++id) {
    controller.mutable_remote_controller()->set_id_lo(id);
    Raise(controller);
  }
  EXPECT_EQ(log.Count("Entity cache grown"), 1);
  EXPECT_TRUE(log.Contains("[W] [Telemetry<RCEntity>] Entity cache grown to: 1000"));
}

TEST_F(ListenersTest, EntitiesBeyondTheCapPushOutTheOneHeardOfLongestAgoUnlessItIsFollowed) {
  EnvelopeBuilder followed{{0xF0, 1}};
  std::vector<double> heights;
  // Followed before it has sent anything: the subscription alone must hold its place while others
  // are pushed out.
  const auto following = perEntity.OnTelemetryOf<AltitudeAgl>(
      RCEntity(followed.Id(), 1), [&](const AltitudeAgl& height) { heights.push_back(height.Value); });
  EnvelopeBuilder recent{{0xF0, 2}};
  const auto hearRecent = [&] {
    Raise(recent.Values("entity_type: UAV altitude { aboveGroundLevel: 3 }"));
    Raise(recent.Vehicle());
  };
  hearRecent();

  DataEnvelope vehicle = drone.Vehicle("name: 'invented'");
  DataEnvelope invented = drone.Values("entity_type: UAV altitude { aboveGroundLevel: 1 } location { latitude: 1 }");
  const auto inventId = [&](std::uint64_t lo) {
    invented.mutable_entity_values()->mutable_id()->set_lo(lo);
    vehicle.mutable_vehicle()->set_id_lo(lo);
  };
  std::size_t heapAtCap = 0;
  // Three times the cap of 10000: the first third fills the caches, and from then on new ids push
  // out old ones.
  for (std::uint64_t lo = 0; lo < 3 * kMaxEntities; ++lo) {
    inventId(lo);
    Raise(invented);
    Raise(vehicle);
    // Taken once the caches are full, so the difference covers only the replacing: nearly 20,000
    // more ids may add less than 1 MiB of heap in use.
    if (lo == kMaxEntities) heapAtCap = mallinfo2().uordblks;
    // Heard again now and then, so never the one heard of longest ago.
    if (lo % 1000 == 0) hearRecent();
  }
  EXPECT_LT(mallinfo2().uordblks - heapAtCap, 1U << 20U);

  // Id 0 came first and was not heard of again, so its description and its altitude are both gone,
  // while recent, raised again every 1000 ids, keeps its own.
  const Uuid firstInvented{drone.Id().MostSignificantBits, 0};
  EXPECT_FALSE(perEntity.EntityById<Vehicle2Entity>(firstInvented).HasValue());
  EXPECT_FALSE(perEntity.CurrentTelemetryValueOf<AltitudeAgl>(firstInvented).HasValue());
  EXPECT_TRUE(perEntity.EntityById<Vehicle2Entity>(recent.Id()).HasValue());
  EXPECT_EQ(perEntity.CurrentTelemetryValueOf<AltitudeAgl>(recent.Id()).Value, 3);
  Raise(followed.Values("entity_type: UAV altitude { aboveGroundLevel: 5 }"));
  EXPECT_THAT(heights, ElementsAre(5));

  EXPECT_EQ(log.Count("[W] [Telemetry<Vehicle2Entity>] More than 10000 entities: each new one now pushes out the one "
                      "heard of longest ago"),
            1);
  EXPECT_EQ(log.Count("[W] [Telemetry<AltitudeAgl>] More than 10000 entities"), 1);
  EXPECT_EQ(log.Count("Entity cache grown to: 10000"), 1);
}

TEST_F(ListenersTest, RefusesATypeThatItDoesNotHold) {
  // A type that is not held throws, which sets it apart from a held type that merely has no value
  // yet.
  EXPECT_THAT([&] { newest.CurrentTelemetryValue<SensorRecognition>(); },
              ThrowsMessage<std::logic_error>(
                  "Unknown listener type: Corvendale.Std.Types.SensorRecognition, please register it before using"));
  EXPECT_THROW(perEntity.EntityById<VehicleEntity>({}), std::logic_error);
}

}  // namespace
}  // namespace Corvendale::Telemetry
