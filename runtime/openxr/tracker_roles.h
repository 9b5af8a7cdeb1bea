// The roles of trackers as XR_HTCX_vive_tracker_interaction names them: the
// role paths a runtime may list, and the role text the program shows and
// exports for each ("left foot" for /user/vive_tracker_htcx/role/left_foot).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace telvane {

// Every role path of the extension, in the order it lists them.
std::span<const char* const> TrackerRolePaths();

// The role text of a role path; empty for a path that is not one.
std::string TrackerRoleText(std::string_view rolePath);

}  // namespace telvane
