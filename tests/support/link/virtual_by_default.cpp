// Test and benchmark programs run on the built-in virtual headset unless they
// select another link, as the program does when not told otherwise. Linked
// into each of them as an object, so this selection runs before main.
#include "runtime/runtime_link.h"
#include "runtime/virtual/virtual_link.h"

namespace {

const bool selected = [] {
  telvane::SelectRuntimeLink(telvane::VirtualRuntimeLink());
  return true;
}();

}  // namespace
