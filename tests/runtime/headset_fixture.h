// Every runtime test starts from the default scenario on a fixed clock with
// an initialised runtime and an open session, and leaves nothing behind.
#pragma once

#include <gtest/gtest.h>

#include "runtime/ovr_api.h"
#include "runtime/start_params.h"
#include "runtime/virtual/virtual_headset.h"

namespace telvane {

class HeadsetTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetVirtualHeadset();
    SetVirtualHeadsetClock(10.0);
    Open();
  }
  void TearDown() override {
    ovr_Destroy(session_);
    ovr_Shutdown();
    ResetVirtualHeadset();
    SetVirtualHeadsetClock(std::nullopt);
  }
  // Starts again with `scenario`.
  void Reopen(const VirtualHeadsetScenario& scenario) {
    ovr_Destroy(session_);
    ovr_Shutdown();
    SetVirtualHeadsetScenario(scenario);
    Open();
  }
  void Open() {
    const ovrInitParams params = RuntimeStartParams();
    ASSERT_TRUE(OVR_SUCCESS(ovr_Initialize(&params)));
    session_ = nullptr;
    ovrGraphicsLuid luid;
    ovr_Create(&session_, &luid);
  }

  ovrSession session_ = nullptr;
};

}  // namespace telvane
