// Which windows the user has hidden through the "Window" menu.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace telvane {

struct WindowVisibility {
  std::set<std::string, std::less<>> Hidden;  // window titles
};

inline bool IsShown(const WindowVisibility& visibility, std::string_view title) {
  return !visibility.Hidden.contains(title);
}

// Shows a hidden window or hides a shown one.
inline void SetShown(WindowVisibility& visibility, std::string_view title, bool shown) {
  if (shown) {
    if (auto found = visibility.Hidden.find(title); found != visibility.Hidden.end()) {
      visibility.Hidden.erase(found);
    }
  } else {
    visibility.Hidden.emplace(title);
  }
}

}  // namespace telvane
