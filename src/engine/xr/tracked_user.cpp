/*
 * Turns what the OpenXR runtime knows of hands, controllers and eyes into an InputState. The
 * constructor creates one action set, fills it with the controllers' actions and, where the
 * headset supports it, the gaze's, and attaches it to the session last, because OpenXR then
 * accepts no more actions or bindings. Introduce asks for the space through which the gaze is
 * located. Read then syncs the actions and takes each side from its joints, or failing that from
 * its controller. The state passed to Read also carries the previous frame's pinches, on which the
 * new ones build.
 */
#include "engine/xr/tracked_user.h"

#include "core/logging/logger.h"
#include "engine/xr/conversions.h"

namespace Corvendale::Engine::Xr {

namespace {

const Logger kLog("Headset");

struct ControllerProfile {
  const char* name;
  const char* trigger;
  const char* stick;  // null if it has none
};

// The simple controller has only a click where the others have an analogue trigger. OpenXR
// converts a boolean input bound to a float action, so its trigger reads 0 or 1.
constexpr std::array kControllerProfiles{
    ControllerProfile{"khr/simple_controller", "select/click", nullptr},
    ControllerProfile{"oculus/touch_controller", "trigger/value", "thumbstick"},
    ControllerProfile{"valve/index_controller", "trigger/value", "thumbstick"},
    ControllerProfile{"microsoft/motion_controller", "trigger/value", "thumbstick"},
};

// Used both as the subaction path that tells the sides apart and as the start of a binding's path.
std::string PathOf(Handedness hand) { return hand == Handedness::Left ? "/user/hand/left" : "/user/hand/right"; }

// One extension's part of the headset's properties; all false if the extension is off.
template <class Properties>
Properties PropertiesOf(const Runtime& runtime, std::string_view extension, XrStructureType type) {
  // Only the type is given, so the remaining members are zero: that is what makes the early return
  // below answer false.
  Properties properties{type};
  if (!runtime.Has(extension)) return properties;
  // The runtime follows the next pointer and writes its answer into properties, which must
  // therefore outlive the call.
  XrSystemProperties system{.type = XR_TYPE_SYSTEM_PROPERTIES, .next = &properties};
  Check(xrGetSystemProperties(runtime.Instance(), runtime.System(), &system), "Reading the headset's properties");
  return properties;
}

bool TracksHands(const Runtime& runtime) {
  return PropertiesOf<XrSystemHandTrackingPropertiesEXT>(runtime, XR_EXT_HAND_TRACKING_EXTENSION_NAME,
                                                         XR_TYPE_SYSTEM_HAND_TRACKING_PROPERTIES_EXT)
      .supportsHandTracking;
}

bool TracksEyes(const Runtime& runtime) {
  return PropertiesOf<XrSystemEyeGazeInteractionPropertiesEXT>(runtime, XR_EXT_EYE_GAZE_INTERACTION_EXTENSION_NAME,
                                                               XR_TYPE_SYSTEM_EYE_GAZE_INTERACTION_PROPERTIES_EXT)
      .supportsEyeGazeInteraction;
}

}  // namespace

// The steps depend on their order: the action set must exist before an action is created in it,
// and everything must be created and bound before the set is attached.
TrackedUser::TrackedUser(const Runtime& runtime, const Session& session, const InputDeviceProfile* eyeTracking)
    : runtime(runtime), session(session), eyeGaze("QuestEyeGazeDataProvider", eyeTracking) {
  const XrActionSetCreateInfo info{XR_TYPE_ACTION_SET_CREATE_INFO, nullptr, "user", "User"};
  XrActionSet created = XR_NULL_HANDLE;
  Check(xrCreateActionSet(runtime.Instance(), &info, &created), "Creating the action set");
  // Owned from here on, so that the set is destroyed if a later step throws. The raw handle stays
  // in use for attaching.
  actions.reset(created);

  BindControllers();
  if (TracksHands(runtime)) StartHandTracking();
  if (TracksEyes(runtime)) {
    // Left null without support, which Introduce passes on as the gaze being unavailable. It has
    // no sides, so its space takes a null path.
    look = CreateAction("gaze", XR_ACTION_TYPE_POSE_INPUT, false);
    Suggest("ext/eye_gaze_interaction", {{look, runtime.Path("/user/eyes_ext/input/gaze_ext/pose")}});
  }

  const XrSessionActionSetsAttachInfo attach{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO, nullptr, 1, &created};
  Check(xrAttachSessionActionSets(session.Handle(), &attach), "Attaching the action set");
}

TrackedUser::~TrackedUser() {
  eyeGaze.Disable([this] { gaze.reset(); });
}

void TrackedUser::Introduce() {
  // Only StartHandTracking sets this pointer, so null means that no joints can be read.
  if (locateJoints == nullptr) kLog.Info("Hand tracking is not supported: use the controllers");
  // The gaze's space is what tracks the eyes: the runtime follows them only while one exists.
  eyeGaze.Enable(look != XR_NULL_HANDLE, [this] {
    try {
      gaze = CreateSpace(look, XR_NULL_PATH);
      return true;
    } catch (const RuntimeGone&) {
      // Stands ahead of the broader handler, so that a lost runtime is not taken for a mere lack
      // of gaze.
      throw;
    } catch (const std::runtime_error& failure) {
      kLog.Warning("The eyes' gaze has no space: {}", failure.what());
      return false;
    }
  });
}

// With perHand, one action serves both sides and is read for each by its subaction path. The
// sides' paths must be filled in beforehand.
XrAction TrackedUser::CreateAction(const std::string& name, XrActionType type, bool perHand) const {
  const std::array hands{sides[0].path, sides[1].path};
  XrActionCreateInfo info{.type = XR_TYPE_ACTION_CREATE_INFO,
                          .actionType = type,
                          .countSubactionPaths = perHand ? static_cast<std::uint32_t>(hands.size()) : 0,
                          .subactionPaths = perHand ? hands.data() : nullptr};
  // copy writes no terminator. The rest of info is zeroed and the last byte is left alone, so even
  // a name that is cut short ends in a zero.
  name.copy(info.actionName, sizeof info.actionName - 1);
  name.copy(info.localizedActionName, sizeof info.localizedActionName - 1);
  XrAction action = XR_NULL_HANDLE;
  Check(xrCreateAction(actions.get(), &info, &action), "Creating an action");
  return action;
}

// The pose is the identity, a quaternion in the order x, y, z, w without an offset, so the space
// lies exactly where the runtime puts the action's pose.
Owned<XrSpace> TrackedUser::CreateSpace(XrAction action, XrPath side) const {
  const XrActionSpaceCreateInfo info{XR_TYPE_ACTION_SPACE_CREATE_INFO, nullptr, action, side, {{0, 0, 0, 1}, {}}};
  XrSpace space = XR_NULL_HANDLE;
  Check(xrCreateActionSpace(session.Handle(), &info, &space), "Creating an action's space");
  return {space, xrDestroySpace};
}

void TrackedUser::Suggest(const std::string& profile, const std::vector<XrActionSuggestedBinding>& bindings) const {
  const XrInteractionProfileSuggestedBinding suggestion{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING, nullptr,
                                                        runtime.Path("/interaction_profiles/" + profile),
                                                        static_cast<std::uint32_t>(bindings.size()), bindings.data()};
  const XrResult result = xrSuggestInteractionProfileBindings(runtime.Instance(), &suggestion);
  // A runtime need not know every device.
  if (result != XR_ERROR_PATH_UNSUPPORTED) Check(result, "Binding " + profile);
}

void TrackedUser::BindControllers() {
  // Comes first, since CreateAction reads these paths.
  for (const Handedness hand : kBothHands) sides[static_cast<std::size_t>(hand)].path = runtime.Path(PathOf(hand));
  aim = CreateAction("aim", XR_ACTION_TYPE_POSE_INPUT, true);
  grip = CreateAction("grip", XR_ACTION_TYPE_POSE_INPUT, true);
  trigger = CreateAction("pinch", XR_ACTION_TYPE_FLOAT_INPUT, true);
  stick = CreateAction("stick", XR_ACTION_TYPE_VECTOR2F_INPUT, true);

  // Each profile gets its own suggestion, and the runtime chooses by the device in use. The simple
  // controller has no stick and yields 6 bindings, the others 8.
  for (const ControllerProfile& profile : kControllerProfiles) {
    std::vector<XrActionSuggestedBinding> bindings;
    for (const Handedness hand : kBothHands) {
      const auto bind = [&](XrAction action, const char* input) {
        // For the left touch controller's trigger this makes
        // "/user/hand/left/input/trigger/value". An input that the device lacks adds nothing.
        if (input != nullptr) bindings.push_back({action, runtime.Path(PathOf(hand) + "/input/" + input)});
      };
      bind(aim, "aim/pose");
      bind(grip, "grip/pose");
      bind(trigger, profile.trigger);
      bind(stick, profile.stick);
    }
    Suggest(profile.name, bindings);
  }
  // Both sides share the actions, and the subaction path ties each space to one hand.
  for (Side& side : sides) {
    side.aim = CreateSpace(aim, side.path);
    side.grip = CreateSpace(grip, side.path);
  }
}

// Extension functions have to be looked up at run time. That is also why a side's tracker starts
// without a deleter and receives it here, along with its handle.
void TrackedUser::StartHandTracking() {
  const auto create = runtime.Find<PFN_xrCreateHandTrackerEXT>("xrCreateHandTrackerEXT");
  const auto destroy = runtime.Find<PFN_xrDestroyHandTrackerEXT>("xrDestroyHandTrackerEXT");
  locateJoints = runtime.Find<PFN_xrLocateHandJointsEXT>("xrLocateHandJointsEXT");
  for (const Handedness hand : kBothHands) {
    const XrHandTrackerCreateInfoEXT info{.type = XR_TYPE_HAND_TRACKER_CREATE_INFO_EXT,
                                          .hand = hand == Handedness::Left ? XR_HAND_LEFT_EXT : XR_HAND_RIGHT_EXT,
                                          .handJointSet = XR_HAND_JOINT_SET_DEFAULT_EXT};
    XrHandTrackerEXT tracker = XR_NULL_HANDLE;
    // Without a tracker, that side falls back on its controller.
    if (XR_FAILED(create(session.Handle(), &info, &tracker))) continue;
    sides[static_cast<std::size_t>(hand)].tracker = {tracker, destroy};
  }
}

void TrackedUser::Read(XrTime time, InputState& state) {
  if (!session.IsFocused()) {
    // Everything but the head returns to its default, so that no pinch or stick stays held while
    // the session is without focus.
    state = {.head = state.head};
    return;
  }
  const XrActiveActionSet active{actions.get(), XR_NULL_PATH};
  const XrActionsSyncInfo sync{XR_TYPE_ACTIONS_SYNC_INFO, nullptr, 1, &active};
  // Action states change only in this call, so it has to precede the reading of triggers and
  // sticks.
  Check(xrSyncActions(session.Handle(), &sync), "Reading the controllers");

  for (const Handedness hand : kBothHands) {
    // The hand's old state is still in place here, and is replaced only once its successor has
    // been worked out from it.
    const HandState fromJoints = ReadJoints(hand, time, state);
    state.Hand(hand) = fromJoints.tracked ? fromJoints : ReadController(hand, time, state);
  }
  // OpenXR's sticks count upwards away from the user.
  const Vec2 left = StickOf(Handedness::Left);
  const Vec2 right = StickOf(Handedness::Right);
  // A left stick pushed away to y = 0.8 gives -0.8 in the second axis. Only the right trigger has
  // an axis.
  state.axes = {left.x, -left.y, right.x, -right.y, TriggerOf(Handedness::Right)};

  // A runtime marks a gaze that it is unsure of as not tracked.
  const auto eyes = gaze ? session.Locate(gaze.get(), time, XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT) : std::nullopt;
  state.gaze = eyeGaze.Update(eyes ? std::optional(Ray{eyes->position, eyes->Forward()}) : std::nullopt);
}

HandState TrackedUser::ReadJoints(Handedness hand, XrTime time, const InputState& before) const {
  if (!SideOf(hand).tracker) return {};
  std::array<XrHandJointLocationEXT, XR_HAND_JOINT_COUNT_EXT> joints{};
  XrHandJointLocationsEXT locations{
      .type = XR_TYPE_HAND_JOINT_LOCATIONS_EXT, .jointCount = joints.size(), .jointLocations = joints.data()};
  const XrHandJointsLocateInfoEXT info{XR_TYPE_HAND_JOINTS_LOCATE_INFO_EXT, nullptr, session.Space(), time};
  // A tracker can exist while its hand is out of sight. The default state returned then lets Read
  // turn to the controller.
  if (XR_FAILED(locateJoints(SideOf(hand).tracker.get(), &info, &locations)) || !locations.isActive) return {};
  return HandFromJoints(joints, hand, before.head, before.Hand(hand).pinching);
}

HandState TrackedUser::ReadController(Handedness hand, XrTime time, const InputState& before) const {
  const auto aimPose = session.Locate(SideOf(hand).aim.get(), time);
  const auto gripPose = session.Locate(SideOf(hand).grip.get(), time);
  // Both poses are needed: with just one of them the side counts as not tracked.
  if (!aimPose || !gripPose) return {};
  return HandFromController(*aimPose, *gripPose, TriggerOf(hand), hand, before.Hand(hand).pinching);
}

float TrackedUser::TriggerOf(Handedness hand) const {
  const XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO, nullptr, trigger, SideOf(hand).path};
  XrActionStateFloat state{XR_TYPE_ACTION_STATE_FLOAT};
  Check(xrGetActionStateFloat(session.Handle(), &info, &state), "Reading a trigger");
  // Inactive means that no device feeds this action on that side, which reads as a released
  // trigger.
  return state.isActive ? state.currentState : 0;
}

Vec2 TrackedUser::StickOf(Handedness hand) const {
  const XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO, nullptr, stick, SideOf(hand).path};
  XrActionStateVector2f state{XR_TYPE_ACTION_STATE_VECTOR2F};
  Check(xrGetActionStateVector2f(session.Handle(), &info, &state), "Reading a stick");
  // A controller without a stick, such as the simple one, ends up here as centred.
  return state.isActive ? Vec2(state.currentState.x, state.currentState.y) : Vec2();
}

}  // namespace Corvendale::Engine::Xr
