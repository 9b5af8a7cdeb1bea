/*
 * Keeps the extension's role paths in one fixed array that TrackerRolePaths exposes as a span.
 * TrackerRoleText accepts only a path equal to one in that array, cuts the shared prefix and turns
 * underscores into spaces, so ".../role/right_shoulder" gives "right shoulder"; any other path
 * gives empty text.
 */
#include "runtime/openxr/tracker_roles.h"

#include <iterator>

namespace telvane {

namespace {

constexpr std::string_view kRolePrefix = "/user/vive_tracker_htcx/role/";

constexpr const char* kRolePaths[] = {
    "/user/vive_tracker_htcx/role/handheld_object", "/user/vive_tracker_htcx/role/left_foot",
    "/user/vive_tracker_htcx/role/right_foot",      "/user/vive_tracker_htcx/role/left_shoulder",
    "/user/vive_tracker_htcx/role/right_shoulder",  "/user/vive_tracker_htcx/role/left_elbow",
    "/user/vive_tracker_htcx/role/right_elbow",     "/user/vive_tracker_htcx/role/left_knee",
    "/user/vive_tracker_htcx/role/right_knee",      "/user/vive_tracker_htcx/role/waist",
    "/user/vive_tracker_htcx/role/chest",           "/user/vive_tracker_htcx/role/camera",
    "/user/vive_tracker_htcx/role/keyboard",
};

}  // namespace

std::span<const char* const> TrackerRolePaths() { return kRolePaths; }

std::string TrackerRoleText(std::string_view rolePath) {
  for (const char* path : kRolePaths) {
    if (rolePath != path) continue;
    // Every listed path starts with kRolePrefix, so the cut after it leaves the role name alone.
    std::string text(rolePath.substr(kRolePrefix.size()));
    for (char& c : text) {
      if (c == '_') c = ' ';
    }
    return text;
  }
  return {};
}

}  // namespace telvane
