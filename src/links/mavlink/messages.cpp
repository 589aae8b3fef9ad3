/*
 * Turns numeric MAVLink enumeration values into short names for the log. Each public function
 * hands its own constant table to NameIn, which searches it and falls back on the number itself,
 * so an unlisted value still shows up in the log. A new name needs only a new row in its table.
 */
#include "links/mavlink/messages.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace Corvendale::Links::Mavlink {
namespace {

// The name is a view and owns nothing, so it must refer to text that outlives the table, as the
// string literals below do.
struct Named {
  int value;
  std::string_view name;
};

// The values have gaps, so each row carries its number instead of relying on its position: 6 gives
// "POSITION", while 5, which has no row, gives "5".
constexpr Named kDataStreams[] = {{0, "ALL"},         {1, "RAW_SENSORS"},    {2, "EXTENDED_STATUS"},
                                  {3, "RC_CHANNELS"}, {4, "RAW_CONTROLLER"}, {6, "POSITION"},
                                  {10, "EXTRA1"},     {11, "EXTRA2"},        {12, "EXTRA3"}};

// Rows 2 and 6 are the values that messages.h calls kFrameMission and kFrameGlobalRelativeAltInt.
constexpr Named kFrames[] = {{0, "GLOBAL"},
                             {1, "LOCAL_NED"},
                             {2, "MISSION"},
                             {3, "GLOBAL_RELATIVE_ALT"},
                             {4, "LOCAL_ENU"},
                             {5, "GLOBAL_INT"},
                             {6, "GLOBAL_RELATIVE_ALT_INT"},
                             {7, "LOCAL_OFFSET_NED"},
                             {8, "BODY_NED"},
                             {9, "BODY_OFFSET_NED"},
                             {10, "GLOBAL_TERRAIN_ALT"},
                             {11, "GLOBAL_TERRAIN_ALT_INT"},
                             {12, "BODY_FRD"},
                             {20, "LOCAL_FRD"},
                             {21, "LOCAL_FLU"}};

// The commands that missions are usually made of.
constexpr Named kCommands[] = {{16, "WAYPOINT"},
                               {17, "LOITER_UNLIM"},
                               {18, "LOITER_TURNS"},
                               {19, "LOITER_TIME"},
                               {20, "RETURN_TO_LAUNCH"},
                               {21, "LAND"},
                               {22, "TAKEOFF"},
                               {31, "LOITER_TO_ALT"},
                               {82, "SPLINE_WAYPOINT"},
                               {84, "VTOL_TAKEOFF"},
                               {85, "VTOL_LAND"},
                               {93, "DELAY"},
                               {115, "CONDITION_YAW"},
                               {177, "DO_JUMP"},
                               {178, "DO_CHANGE_SPEED"},
                               {189, "DO_LAND_START"},
                               {195, "DO_SET_ROI_LOCATION"},
                               {197, "DO_SET_ROI_NONE"},
                               {205, "DO_MOUNT_CONTROL"},
                               {206, "DO_SET_CAM_TRIGG_DIST"},
                               {530, "SET_CAMERA_MODE"},
                               {2000, "IMAGE_START_CAPTURE"},
                               {2001, "IMAGE_STOP_CAPTURE"},
                               {2500, "VIDEO_START_CAPTURE"},
                               {2501, "VIDEO_STOP_CAPTURE"},
                               {3000, "DO_VTOL_TRANSITION"}};

// Zero has a row of its own and so reads "NONE", not "0".
constexpr Named kOpenDroneIdTypes[] = {{0, "NONE"},
                                       {1, "SERIAL_NUMBER"},
                                       {2, "CAA_REGISTRATION_ID"},
                                       {3, "UTM_ASSIGNED_UUID"},
                                       {4, "SPECIFIC_SESSION_ID"}};

// Compares the value with each row from the front, so the first of two rows with one number would
// win, and the order of rows does not matter otherwise. The result is a copy that the caller owns.
// For commands, 84 gives "VTOL_TAKEOFF" and 300 gives "300".
std::string NameIn(std::span<const Named> names, int value) {
  const auto found = std::ranges::find(names, value, &Named::value);
  return found == names.end() ? std::to_string(value) : std::string(found->name);
}

}  // namespace

std::string DataStreamName(int value) { return NameIn(kDataStreams, value); }
std::string FrameName(int value) { return NameIn(kFrames, value); }
std::string CommandName(int value) { return NameIn(kCommands, value); }
std::string OpenDroneIdTypeName(int value) { return NameIn(kOpenDroneIdTypes, value); }

}  // namespace Corvendale::Links::Mavlink
