/*
 * Decides which drone's video runs, by applying queued input actions to a state and calling the
 * controller when that state changes. EventInterpreter adds actions to the queue when an event
 * brings a new value. ExecuteState first performs the entry into the state chosen by the previous
 * call, then takes at most one action to choose the next. The vendor table supplies the states and
 * inputs of the MAVLink and TAK drones, so that they share one set of rules. Peer type, chosen
 * vendor and the RTP fallback are remembered beside the state and steer later choices.
 */
#include "video/feed/state_machine.h"

#include <algorithm>
#include <array>

#include "core/logging/logger.h"

namespace Corvendale::Video {

namespace {

using Input = InputAction;
using Sub = SubState;

const Logger kLog("GstreamerVideoFeedCoordinator");

// In the order of Vendor.
constexpr std::array<VendorStates, 6> kVendors{{
    {.vendor = Vendor::NordicDrones,
     .controllerFound = Input::NordicControllerConnected,
     .controllerLost = Input::NordicControllerDisconnected,
     .controllerConnected = Sub::NordicControllerConnected,
     .starting = Sub::StartingNordicDrone,
     .stopping = Sub::StoppingNordicDrone,
     .ignoresPeers = true,
     .startsWithController = true},
    {.vendor = Vendor::DroneLab,
     .controllerFound = Input::DroneLabControllerConnected,
     .controllerLost = Input::DroneLabControllerDisconnected,
     .controllerConnected = Sub::DroneLabControllerConnected,
     .starting = Sub::StartingDroneLabDrone,
     .stopping = Sub::StoppingDroneLabDrone},
    {.vendor = Vendor::DeltaQuad,
     .controllerFound = Input::DeltaQuadControllerConnected,
     .controllerLost = Input::DeltaQuadControllerDisconnected,
     .controllerConnected = Sub::DeltaQuadControllerConnected,
     .starting = Sub::StartingDeltaQuadDrone,
     .stopping = Sub::StoppingDeltaQuadDrone,
     .ignoresPeers = true,
     .leavesSilently = true},
    {.vendor = Vendor::XBlade,
     .controllerFound = Input::XBladeControllerConnected,
     .controllerLost = Input::XBladeControllerDisconnected,
     .controllerConnected = Sub::XBladeControllerConnected,
     .starting = Sub::StartingXBladeDrone,
     .stopping = Sub::StoppingXBladeDrone,
     .ignoresPeers = true,
     .startsWithController = true},
    {.vendor = Vendor::Herelink,
     .controllerFound = Input::HerelinkControllerConnected,
     .controllerLost = Input::HerelinkControllerDisconnected,
     .controllerConnected = Sub::HerelinkControllerConnected,
     .starting = Sub::StartingHerelinkDrone,
     .stopping = Sub::StoppingHerelinkDrone,
     .leavesSilently = true},
    {.vendor = Vendor::Tak,
     .controllerFound = Input::TakControllerConnected,
     .controllerLost = Input::TakControllerDisconnected,
     .controllerConnected = Sub::TakControllerConnected,
     .starting = Sub::StartingTakDrone,
     .stopping = Sub::StoppingTakDrone,
     .ignoresPeers = true,
     .leavesSilently = true},
}};

// The vendor whose `column` holds this value; else null.
template <class T>
const VendorStates* VendorWith(T VendorStates::*column, T value) {
  // No value occurs twice in a column, so at most one row matches. The result points into the
  // constant table and stays valid, which lets chosenVendor keep it.
  const auto* found = std::ranges::find(kVendors, value, column);
  return found != kVendors.end() ? found : nullptr;
}

// Covers the sub-state alone: Apply keeps the main state at Demo, so a PeerFound that arrives here
// is consumed without effect.
Sub InDemo(Sub state, Input input) {
  switch (input) {
    case Input::DemoDroneDeactivated:
    case Input::TestDroneDisconnected:
      return Sub::DemoIdle;
    case Input::DemoDroneActivated:
      return Sub::DemoOn;
    case Input::TestDroneConnected:
      return Sub::TestDroneRunning;
    default:
      return state;
  }
}

// A running Mavic stream passes through a stopping state, whose entry tells the controller.
// StartingNordicDrone goes back to waiting for its vehicle, while the other vendors stay in their
// starting state, from which OnVehicleConnected can start them anew. Everything else returns to
// PeerConnected.
Sub OnVehicleDisconnected(Sub state) {
  switch (state) {
    case Sub::RealDroneIdle:
    case Sub::StoppingRtsp:
      return Sub::RealDroneIdle;
    case Sub::RtspConnected:
      return Sub::StoppingRtsp;
    case Sub::RtpLaunched:
      return Sub::StoppingRtp;
    case Sub::StartingNordicDrone:
      return Sub::NordicControllerConnected;
    default:
      return VendorWith(&VendorStates::starting, state) != nullptr ? state : Sub::PeerConnected;
  }
}

}  // namespace

// Indexed by the enumerator's value, so the table has to keep the order of Vendor.
const VendorStates& StatesOf(Vendor vendor) { return kVendors.at(static_cast<std::size_t>(vendor)); }

void TransitionHandler::HandleTransition(State currentState, State previousState, std::string_view peerType) const {
  const Sub current = currentState.subState;
  const Sub previous = previousState.subState;
  // Handled ahead of everything else, because EnterRealDrone does nothing for ParrotFail when it
  // comes from DemoOn.
  if (current == Sub::ParrotFail && previous == Sub::DemoOn) return controller.StopParrotPing();
  // Blocking skips the entry action and the log line, not the change itself: the state machine is
  // in the new state all the same.
  if (IsBlocked(current, previous)) return;
  kLog.Info("Changing state from {} to {}", EnumName(previous), EnumName(current));
  switch (currentState.mainState) {
    case MainState::RealDrone:
      return EnterRealDrone(current, previous, peerType);
    case MainState::Demo:
      return EnterDemo(current, previous);
    case MainState::Common:
      return EnterVendorState(current);
    case MainState::RemoteControl:
      return;
  }
}

bool TransitionHandler::IsBlocked(Sub current, Sub previous) const {
  if (current == Sub::TryingRtsp) return previous == Sub::DemoOn;
  // For example, going from StartingTakDrone to PeerConnected is silent, while going there from
  // StartingDroneLabDrone runs the entry action, since DroneLab does not set leavesSilently.
  const VendorStates* left = VendorWith(&VendorStates::starting, previous);
  return current == Sub::PeerConnected && left != nullptr && left->leavesSilently;
}

void TransitionHandler::EnterRealDrone(Sub current, Sub previous, std::string_view peerType) const {
  // True if the previous state is one of those listed.
  const auto cameFrom = [previous](auto... states) { return ((previous == states) || ...); };
  switch (current) {
    case Sub::ParrotFail:
      if (cameFrom(Sub::ParrotOn)) controller.RetryParrotPipeline();
      return;
    case Sub::ParrotOn:
      if (cameFrom(Sub::PeerConnected)) controller.AcceptParrotConnection();
      return;
    case Sub::RealDroneIdle:
      if (cameFrom(Sub::ParrotFail)) controller.StopParrotPing();
      return;
    case Sub::PeerConnected:
      if (cameFrom(Sub::StoppingRtsp)) controller.NotifyAboutConnect();
      // Parrot peers start as soon as they are found. Mavic peers match neither line and wait for
      // VehicleConnected, which leads to their confirmed states.
      if (peerType == "parrot") controller.RetryParrotPipeline();
      if (peerType == "parrot_ai") controller.StartParrotAi();
      return;
    case Sub::TryingRtsp:
      if (cameFrom(Sub::RetryRtsp, Sub::PeerConnected, Sub::ConfirmedMavic3, Sub::RtspConnected, Sub::RtpLaunched))
        controller.TryMavic3Rtsp();
      return;
    // Entry actions run on a change of state, so failed attempts alternate between TryingRtsp and
    // RetryRtsp. Each failure is then a change, and each change makes a new attempt, until
    // RtspTimedOut leads to RtpLaunched.
    case Sub::RetryRtsp:
      return controller.TryMavic3Rtsp();
    case Sub::RtspConnected:
      return controller.ResetMavic3RtspRetryCount();
    case Sub::StoppingRtsp:
      return controller.NotifyAboutMavic3Disconnect();
    case Sub::StoppingRtp:
      return controller.NotifyAboutMavic2Disconnect();
    case Sub::RtpLaunched:
      // RTSP is given up before the fallback starts, and just when an attempt was under way.
      // Coming from RealDroneIdle, for instance, there is none to end.
      if (cameFrom(Sub::RetryRtsp, Sub::TryingRtsp)) controller.GiveUpMavic3Rtsp();
      return controller.FallBackToMavic2Rtp();
    case Sub::ConfirmedMavic2:
      return controller.StartMavic2Rtp();
    case Sub::ConfirmedMavic3:
      return controller.StartMavic3Rtsp();
    case Sub::ConfirmedParrot:
      return controller.RetryParrotPipeline();
    case Sub::StartingNordicDrone:  // both follow the controller alone
    case Sub::StoppingNordicDrone:
      return;
    default:
      return EnterVendorState(current);
  }
}

void TransitionHandler::EnterDemo(Sub current, Sub previous) const {
  if (current == Sub::TestDroneRunning) controller.SetRCLocationToCameraLocation();
  // Leaving TestDroneRunning for DemoIdle does not stop the test pipeline here.
  if (current == Sub::DemoIdle && (previous == Sub::Start || previous == Sub::DemoOn)) controller.StopTestPipeline();
}

// A sub-state that is neither a starting nor a stopping one, such as TakControllerConnected,
// matches no row and does nothing.
void TransitionHandler::EnterVendorState(Sub current) const {
  if (const VendorStates* started = VendorWith(&VendorStates::starting, current))
    controller.StartVendor(started->vendor);
  if (const VendorStates* stopped = VendorWith(&VendorStates::stopping, current))
    controller.StopVendor(stopped->vendor);
}

// An action taken in one call has its entry performed in the next. Taking one action per call
// gives every state in between its own entry, even if several actions were queued in the same
// frame.
void StateMachine::ExecuteState() {
  const State state = nextState;
  // previousState is updated before the handler runs, so an entry is performed once and not again
  // in the next frame.
  if (const State before = std::exchange(previousState, state); before != state) {
    transitionHandler.HandleTransition(state, before, peerType.value_or(""));
  }
  if (!inputActions.empty()) {
    const Input input = inputActions.front();
    inputActions.pop_front();
    nextState = Apply(state, input);
  }
  // The controller has the last word in every call, also when no action was queued, and may
  // replace the state chosen above.
  nextState = controller.HandleRemoteControl(state, nextState);
}

State StateMachine::Apply(State state, Input input) {
  switch (state.mainState) {
    case MainState::Common:
      return InCommon(state, input);
    case MainState::Demo:
      return {MainState::Demo, InDemo(state.subState, input)};
    case MainState::RealDrone:
      return {MainState::RealDrone, InRealDrone(state.subState, input)};
    default:
      // In the RemoteControl state actions are taken from the queue and discarded.
      return state;
  }
}

// This is where a main state is left by an action: for Demo, or for RealDrone once a peer or a
// vendor's controller is found. Vehicle messages that come earlier are remembered, the latest one
// counting. If VehicleConnected precedes TakControllerConnected, the choice gives
// TakControllerConnected, and the action put back at the front of the queue then leads to
// StartingTakDrone.
State StateMachine::InCommon(State state, Input input) {
  if (input == Input::DemoDroneDeactivated) return {MainState::Demo, Sub::DemoIdle};
  if (input == Input::VehicleConnected || input == Input::VehicleDisconnected) {
    droneConnectedBeforeChoice = input == Input::VehicleConnected;
    return state;
  }
  State chosen{MainState::RealDrone, Sub::PeerConnected};
  if (input != Input::PeerFound) {
    chosenVendor = VendorWith(&VendorStates::controllerFound, input);
    if (chosenVendor == nullptr) return state;
    chosen.subState = chosenVendor->controllerConnected;
  }
  // All drones share one connection state, which does not change again while any of them speaks. A connection made
  // before this choice, by another drone for instance, is the one that the chosen drone's video waits for.
  if (droneConnectedBeforeChoice) inputActions.push_front(Input::VehicleConnected);
  return chosen;
}

Sub StateMachine::InRealDrone(Sub state, Input input) {
  switch (input) {
    case Input::PeerFound: {
      // A vendor that waits for its vehicle may ignore peers: TakControllerConnected stays, while
      // HerelinkControllerConnected gives way to PeerConnected. The starting states are not looked
      // up here, so a peer found then takes over.
      const VendorStates* waiting = VendorWith(&VendorStates::controllerConnected, state);
      return waiting != nullptr && waiting->ignoresPeers ? state : Sub::PeerConnected;
    }
    case Input::PeerLost:
      return Sub::RealDroneIdle;
    case Input::VehicleConnected:
      return OnVehicleConnected(state);
    case Input::VehicleDisconnected:
      return OnVehicleDisconnected(state);
    case Input::Mavic3Connected:
    case Input::Mavic3VideoConnected:
      return Sub::RtspConnected;
    case Input::Mavic3Disconnected:
      return Sub::StoppingRtsp;
    case Input::Mavic3VideoDisconnected:
      return state == Sub::TryingRtsp ? Sub::RetryRtsp : Sub::TryingRtsp;
    case Input::RtspTimedOut:
      // While this is set, a vehicle that connects without a known peer type or waiting vendor
      // goes straight to RTP instead of trying RTSP again.
      rtpFallbackOn = true;
      return Sub::RtpLaunched;
    case Input::ParrotConnected:
      return Sub::ParrotOn;
    case Input::ParrotDisconnected:
      return Sub::ParrotFail;
    default:
      return state;
  }
}

// The order is the priority: a known peer type wins over a vendor that is waiting, and that one
// over a vendor chosen earlier. An empty peerType equals none of the names.
Sub StateMachine::OnVehicleConnected(Sub state) {
  if (peerType == "mavic2") return Sub::ConfirmedMavic2;
  if (peerType == "mavic3") return Sub::ConfirmedMavic3;
  if (peerType == "parrot") return Sub::ConfirmedParrot;
  if (const VendorStates* waiting = VendorWith(&VendorStates::controllerConnected, state)) return waiting->starting;
  if (chosenVendor != nullptr && !peerType) {
    // With no peer to ask for video, this is the vendor's drone come back: start it anew, even from its starting state.
    previousState.subState = chosenVendor->controllerConnected;
    // ExecuteState acts when previousState differs from the new state. From StartingDroneLabDrone
    // to itself nothing would happen; with previousState set back to DroneLabControllerConnected,
    // the next call sees a change and starts the vendor again.
    return chosenVendor->starting;
  }
  return rtpFallbackOn ? Sub::RtpLaunched : Sub::TryingRtsp;
}

void EventInterpreter::NewDemoControlEvent(const DemoModeControlEvent& event) {
  // Repeats of the current state are dropped, so publishing the same state twice queues one
  // action.
  if (std::exchange(currentDemoModeState, event.State) == event.State) return;
  switch (event.State) {
    case DemoModeState::RealDroneConnected:
      return inputActions.push_back(Input::PeerFound);
    case DemoModeState::DemoOnStop:
      return inputActions.push_back(Input::DemoDroneDeactivated);
    case DemoModeState::DemoOff:
    case DemoModeState::DemoOnPlay:
      // Both states queue the same action, so a switch from one to the other queues it again; in
      // DemoOn that changes nothing.
      return inputActions.push_back(Input::DemoDroneActivated);
  }
}

void EventInterpreter::NewDroneConnectionStateEvent(const DroneConnectionStateEvent& event) {
  // The new state is stored even if it is neither of the two below and queues nothing, so a return
  // to Connected afterwards counts as a new connection.
  if (std::exchange(currentDroneConnectionState, event.State) == event.State) return;
  if (event.State == ConnectionStates::Connected) inputActions.push_back(Input::VehicleConnected);
  if (event.State == ConnectionStates::Disconnected) inputActions.push_back(Input::VehicleDisconnected);
}

}  // namespace Corvendale::Video
