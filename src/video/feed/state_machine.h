#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "core/records/enum.h"
#include "services/events/demo_events.h"
#include "services/events/status_events.h"

// Decides which video launcher runs, and when it is started, retried, given up or stopped. Main thread.

namespace Corvendale::Video {

ORVANE_ENUM(MainState, Common, Demo, RealDrone, RemoteControl);

ORVANE_ENUM(SubState, Start, DemoIdle, TryingParrot, ParrotFail, DemoOn, ParrotOn, RealDroneIdle, PeerConnected,
            TryingRtsp, RtspConnected, StoppingRtsp, StoppingRtp, RtpLaunched, TestDroneRunning, Cleanup, TheEnd,
            ConfirmedMavic2, ConfirmedMavic3, ConfirmedParrot, ConfirmedHerelink, NordicControllerConnected,
            StartingNordicDrone, StoppingNordicDrone, DroneLabControllerConnected, DeltaQuadControllerConnected,
            XBladeControllerConnected, HerelinkControllerConnected, TakControllerConnected, StartingDroneLabDrone,
            StoppingDroneLabDrone, StartingDeltaQuadDrone, StoppingDeltaQuadDrone, StartingXBladeDrone,
            StoppingXBladeDrone, StartingHerelinkDrone, StoppingHerelinkDrone, StartingTakDrone, StoppingTakDrone,
            RetryRtsp);

ORVANE_ENUM(InputAction, PeerFound, PeerLost, DemoDroneDeactivated, DemoDroneActivated, VehicleConnected,
            VehicleDisconnected, Mavic3Connected, Mavic3Disconnected, TestDroneConnected, TestDroneDisconnected,
            RtspTimedOut, ParrotConnected, ParrotDisconnected, ParrotAiConnected, ParrotAiDisconnected,
            Mavic3VideoConnected, Mavic3VideoDisconnected, NordicControllerConnected, NordicControllerDisconnected,
            NordicDroneConnected, NordicDroneDisconnected, DroneLabControllerConnected, DroneLabControllerDisconnected,
            DeltaQuadControllerConnected, DeltaQuadControllerDisconnected, DeltaQuadDroneConnected,
            DeltaQuadDroneDisconnected, XBladeControllerConnected, XBladeControllerDisconnected, XBladeDroneConnected,
            XBladeDroneDisconnected, HerelinkControllerConnected, HerelinkControllerDisconnected,
            HerelinkDroneConnected, HerelinkDroneDisconnected, TakControllerConnected, TakControllerDisconnected,
            TakDroneConnected, TakDroneDisconnected);

using InputActions = std::deque<InputAction>;

struct State {
  MainState mainState = MainState::Common;
  SubState subState = SubState::Start;

  bool operator==(const State&) const = default;
};

// The drones that are found by their own telemetry and not through peer discovery.
ORVANE_ENUM(Vendor, NordicDrones, DroneLab, DeltaQuad, XBlade, Herelink, Tak);

// A vendor's inputs and states, and how its way through them differs.
struct VendorStates {
  Vendor vendor;
  InputAction controllerFound;
  InputAction controllerLost;
  SubState controllerConnected;
  SubState starting;
  SubState stopping;
  bool ignoresPeers = false;          // while only its controller is connected
  bool leavesSilently = false;        // from `starting` to PeerConnected
  bool startsWithController = false;  // its video does not wait for the drone
};

const VendorStates& StatesOf(Vendor vendor);

// What the changes of state act on.
class IFeedController {
 public:
  virtual ~IFeedController() = default;

  virtual void StopTestPipeline() = 0;
  virtual void SetRCLocationToCameraLocation() = 0;
  virtual void NotifyAboutConnect() = 0;

  virtual void RetryParrotPipeline() = 0;
  virtual void StopParrotPing() = 0;
  virtual void AcceptParrotConnection() = 0;
  virtual void StartParrotAi() = 0;

  virtual void StartMavic3Rtsp() = 0;
  virtual void TryMavic3Rtsp() = 0;
  virtual void ResetMavic3RtspRetryCount() = 0;
  virtual void NotifyAboutMavic3Disconnect() = 0;
  virtual void GiveUpMavic3Rtsp() = 0;
  virtual void StartMavic2Rtp() = 0;
  virtual void FallBackToMavic2Rtp() = 0;
  virtual void NotifyAboutMavic2Disconnect() = 0;

  virtual void StartVendor(Vendor vendor) = 0;
  virtual void StopVendor(Vendor vendor) = 0;

  // The state to go on with in place of `nextState`, as the remote launcher takes control or gives it back.
  virtual State HandleRemoteControl(State currentState, State nextState) = 0;
};

// Turns a change of state into operations of the controller.
class TransitionHandler {
 public:
  explicit TransitionHandler(IFeedController& controller) : controller(controller) {}

  void HandleTransition(State currentState, State previousState, std::string_view peerType) const;

 private:
  bool IsBlocked(SubState current, SubState previous) const;
  void EnterRealDrone(SubState current, SubState previous, std::string_view peerType) const;
  void EnterDemo(SubState current, SubState previous) const;
  void EnterVendorState(SubState current) const;

  IFeedController& controller;
};

// Holds the state and applies one input a frame.
class StateMachine {
 public:
  StateMachine(InputActions& inputActions, IFeedController& controller)
      : inputActions(inputActions), controller(controller), transitionHandler(controller) {}

  // Acts on the previous frame's change of state, then applies the next input.
  void ExecuteState();
  // The type stays when the peer is lost.
  void UpdatePeerType(std::string type) { peerType = std::move(type); }
  State CurrentState() const { return nextState; }

 private:
  State Apply(State state, InputAction input);
  State InCommon(State state, InputAction input);
  SubState InRealDrone(SubState state, InputAction input);
  SubState OnVehicleConnected(SubState state);

  InputActions& inputActions;
  IFeedController& controller;
  TransitionHandler transitionHandler;
  State nextState;
  State previousState;
  bool rtpFallbackOn = false;
  bool droneConnectedBeforeChoice = false;  // while still in Common
  std::optional<std::string> peerType;
  const VendorStates* chosenVendor = nullptr;
};

// Turns changes of the demo mode and of the drone's connection into inputs.
class EventInterpreter {
 public:
  explicit EventInterpreter(InputActions& inputActions) : inputActions(inputActions) {}

  void NewDemoControlEvent(const DemoModeControlEvent& event);
  void NewDroneConnectionStateEvent(const DroneConnectionStateEvent& event);

 private:
  InputActions& inputActions;
  DemoModeState currentDemoModeState = DemoModeState::DemoOff;
  ConnectionStates currentDroneConnectionState = ConnectionStates::Unknown;
};

}  // namespace Corvendale::Video
