#include "runtime/runtime_link.h"

namespace telvane {

namespace {

const RuntimeLink* active = nullptr;

}  // namespace

const RuntimeLink& ActiveRuntimeLink() {
  return active != nullptr ? *active : VirtualRuntimeLink();
}

void SelectRuntimeLink(const RuntimeLink& link) { active = &link; }

}  // namespace telvane
