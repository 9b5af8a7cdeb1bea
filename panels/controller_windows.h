// "Controllers", "VR Object 0", "Remote", "Left Touch" and "Right Touch".
#pragma once

#include "capture/tracking_sample.h"
#include "runtime/ovr_api.h"

// The sliders are bound to the sample's trigger and thumbstick fields.
void DrawControllerWindows(ovrSession session, TrackingSample& sample);
