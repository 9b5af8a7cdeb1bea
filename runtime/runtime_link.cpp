/*
 * Holds the address of the chosen link record without copying it, so the record must outlive its
 * use; ActiveRuntimeLink aborts while none is chosen.
 */
#include "runtime/runtime_link.h"

#include <cstdlib>

#include "text/report.h"

namespace telvane {

namespace {

const RuntimeLink* active = nullptr;

}  // namespace

const RuntimeLink& ActiveRuntimeLink() {
  if (active == nullptr) {
    Report("internal error: the runtime was used before a runtime link was chosen");
    std::abort();
  }
  return *active;
}

void SelectRuntimeLink(const RuntimeLink& link) { active = &link; }

}  // namespace telvane
