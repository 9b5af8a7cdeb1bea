// The "Plots" window: for the chosen devices, position, orientation angles,
// linear and angular speed and the sample interval against time. Live and
// while recording it scrolls over the last seconds; in Playback it shows the
// recording with the playback cursor, zoomed with the mouse wheel and panned
// by dragging. Spans in which a device was not tracked are shaded.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "capture/recorder.h"
#include "capture/take_marker.h"
#include "quality/plot_series.h"

namespace telvane {

enum class PlotQuantity : int { Position, Orientation, LinearSpeed, AngularSpeed, Interval };
inline constexpr int kPlotQuantityCount = 5;

// The choices of how many seconds the live plots show.
inline constexpr float kLiveSpans[] = {5.0f, 10.0f, 30.0f, 60.0f};

struct PlotsWindowState {
  bool Show = false;
  std::array<bool, kTrackedDeviceCount> Devices = {true, true, true, false, false, false, false};
  std::array<bool, kPlotQuantityCount> Quantities = {true, false, false, false, true};
  int LiveSpan = 1;  // index into kLiveSpans
  // The samples of the last seconds, fed by the shell in Live and Recording,
  // placed on LiveClock (seconds of frames drawn).
  PlotSeries Live;
  double LiveClock = 0.0;
  // The recording's series, made off the frame loop; null until it is ready.
  std::shared_ptr<const PlotSeries> Recording;
  // The time range shown in Playback; Start >= End shows the whole recording.
  double ViewStart = 0.0;
  double ViewEnd = 0.0;
  // Scratch for one line's columns, kept to spare an allocation per frame.
  std::vector<ValueRange> Columns;
};

// Adds the frame's sample to the live series (Live and Recording only).
void FeedLivePlots(PlotsWindowState& state, const TrackingSample& sample, double frameSeconds,
                   RecorderMode mode);

// Draws the window when state.Show; dragging in Playback moves nothing but the
// view, a click sets playbackTime. In Playback the markers are drawn at their
// times.
void DrawPlotsWindow(PlotsWindowState& state, RecorderMode mode, float& playbackTime,
                     std::span<const TakeMarker> markers = {});

// The least span of a plot's vertical scale around values from low to high:
// a series that changes by less is drawn as a flat line.
float ScaleSpan(float low, float high);

// The time axis: the step between its ticks (1, 2 or 5 times a power of ten
// seconds) for span seconds over width pixels, labels labelWidth wide; and a
// tick's text ("12 s", "12.5 s") with the decimals the step needs.
double TimeAxisStep(double span, int width, float labelWidth);
std::string TimeAxisText(double seconds, double step);

// The quantity's name as the window shows it: "Position (m)", ...
const char* PlotQuantityName(PlotQuantity quantity);

}  // namespace telvane
