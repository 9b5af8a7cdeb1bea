/*
 * Draws the Plots window. DrawPlotsWindow picks the series (the live one, or the recording's in
 * Playback), fixes the time range and splits it into one column per pixel through View.Bounds.
 * DrawPlot then builds the lines of one quantity for the chosen devices and reduces each line to a
 * minimum and maximum per column with ColumnRanges. It fits the vertical scale to those columns
 * and draws the bars, the loss shading, the markers and the cursor. HandleMouse writes zoom and
 * pan back into state.ViewStart and ViewEnd, so they show from the next frame on. FeedLivePlots
 * grows the live series once per frame outside Playback.
 */
#include "panels/plots_window.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "panels/device_colours.h"

namespace telvane {

namespace {

constexpr float kPlotHeight = 110.0f;
// The least plot width, so view.Width is never zero and the divisions by it stay finite.
constexpr float kMinPlotWidth = 100.0f;
// Each device in its own colour, as every window shows it; of its three
// components x (or yaw) is the colour itself, y darker and z lighter.
constexpr ImU32 kDeviceColours[kTrackedDeviceCount] = {
    kHeadColour, kLeftHandColour, kRightHandColour, kRoomSensorColour,
    0xFFC060FF,  // the sensors after the first: lighter magentas
    0xFFE090FF,  0xFFF0C0FF};
// Row 0 names position components and row 1 orientation components; DrawPlot picks the row with
// its names index.
constexpr const char* kComponentNames[2][3] = {{"x", "y", "z"}, {"yaw", "pitch", "roll"}};
constexpr ImU32 kIntervalColour = IM_COL32(240, 240, 240, 255);
constexpr ImU32 kAxisTextColour = IM_COL32(170, 170, 180, 255);
// A translucent red, drawn before the lines so that they stay visible on top of it.
constexpr ImU32 kLostShade = IM_COL32(230, 70, 70, 55);
constexpr ImU32 kCursorColour = IM_COL32(255, 255, 0, 200);
constexpr ImU32 kMarkerColour = IM_COL32(80, 220, 255, 200);
constexpr ImU32 kFrameColour = IM_COL32(110, 110, 128, 160);
constexpr ImU32 kBackground = IM_COL32(20, 20, 26, 255);

// Values points into the PlotSeries being drawn, so a Line is only good for the frame that builds
// it.
struct Line {
  const PlotValues* Values;
  ImU32 Colour;
  std::string Name;  // for the legend: "Head x"
};

// The channels a quantity draws per device.
int ChannelsOf(PlotQuantity quantity, PlotChannel (&channels)[3]) {
  // Interval returns 0 channels because it is one series for the whole take rather than per
  // device; DrawPlot handles it on its own.
  switch (quantity) {
    case PlotQuantity::Position:
      channels[0] = PlotChannel::PositionX;
      channels[1] = PlotChannel::PositionY;
      channels[2] = PlotChannel::PositionZ;
      return 3;
    case PlotQuantity::Orientation:
      channels[0] = PlotChannel::Yaw;
      channels[1] = PlotChannel::Pitch;
      channels[2] = PlotChannel::Roll;
      return 3;
    case PlotQuantity::LinearSpeed:
      channels[0] = PlotChannel::LinearSpeed;
      return 1;
    case PlotQuantity::AngularSpeed:
      channels[0] = PlotChannel::AngularSpeed;
      return 1;
    case PlotQuantity::Interval:
      break;
  }
  return 0;
}

// Component c of a device's colour: 0 the colour, 1 darker, 2 lighter.
ImU32 ComponentColour(ImU32 colour, int component) {
  // Alpha is left alone. Darker scales each of red, green and blue by 0.6, and lighter moves each
  // 55% of the way to white: a component of 0.5 becomes 0.3 or 0.775.
  ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
  if (component == 1) {
    c.x *= 0.6f;
    c.y *= 0.6f;
    c.z *= 0.6f;
  } else if (component == 2) {
    c.x += (1.0f - c.x) * 0.55f;
    c.y += (1.0f - c.y) * 0.55f;
    c.z += (1.0f - c.z) * 0.55f;
  }
  return ImGui::ColorConvertFloat4ToU32(c);
}

// What one frame shows: the series, the time range and its pixel columns.
struct View {
  const PlotSeries* Series;
  double Start;
  double End;
  int Width;
  // Samples [Bounds[x], Bounds[x + 1]) fall in column x; each column also
  // takes the sample before it, so that the columns join up.
  std::vector<std::size_t> Bounds;
};

// Needs view.Bounds to hold Width + 1 entries. A column with no samples gets {1, 0}, whose Min
// above Max marks it empty for DrawColumns and the scale fit.
void ColumnRanges(const View& view, const PlotValues& values, std::vector<ValueRange>& columns) {
  columns.resize(static_cast<std::size_t>(view.Width));
  for (int x = 0; x < view.Width; ++x) {
    std::size_t first = view.Bounds[static_cast<std::size_t>(x)];
    const std::size_t last = view.Bounds[static_cast<std::size_t>(x) + 1];
    // Stepping back one sample lets each column reach the value before its first sample, so
    // neighbouring bars overlap and no gaps show.
    if (first > 0) --first;
    columns[static_cast<std::size_t>(x)] =
        last > first ? RangeOf(values, first, last) : ValueRange{1.0f, 0.0f};
  }
}

// Each column as a bar from its minimum to its maximum, at least a pixel
// high: at most two values per pixel column, whatever the number of samples.
void DrawColumns(ImDrawList* draw, const std::vector<ValueRange>& columns, ImVec2 origin,
                 float height, float low, float high, ImU32 colour) {
  // A scale of zero puts every bar at the bottom edge instead of dividing by a zero height range.
  const float scale = high > low ? height / (high - low) : 0.0f;
  int drawn = 0;
  // PrimReserve has to match the PrimRect calls exactly (6 indices and 4 vertices each), so empty
  // columns are counted out first.
  for (const ValueRange& range : columns) drawn += range.Min <= range.Max ? 1 : 0;
  if (drawn == 0) return;
  draw->PrimReserve(6 * drawn, 4 * drawn);
  for (std::size_t x = 0; x < columns.size(); ++x) {
    const ValueRange& range = columns[x];
    if (!(range.Min <= range.Max)) continue;
    const float top = origin.y + height - (range.Max - low) * scale;
    // A column whose minimum and maximum map to the same pixel still gets a bar one pixel high.
    const float bottom = std::max(origin.y + height - (range.Min - low) * scale, top + 1.0f);
    const float left = origin.x + static_cast<float>(x);
    draw->PrimRect(ImVec2(left, top), ImVec2(left + 1.0f, bottom), colour);
  }
}

// Shades the columns in which a device was not tracked, run by run.
void ShadeLosses(ImDrawList* draw, const std::vector<ValueRange>& columns, ImVec2 origin,
                 float height) {
  std::size_t x = 0;
  while (x < columns.size()) {
    // A column counts as lost when any of its Lost values exceeds 0.5; each run of such columns
    // becomes one rectangle.
    if (!(columns[x].Max > 0.5f)) {
      ++x;
      continue;
    }
    const std::size_t start = x;
    while (x < columns.size() && columns[x].Max > 0.5f) ++x;
    draw->AddRectFilled(ImVec2(origin.x + static_cast<float>(start), origin.y),
                        ImVec2(origin.x + static_cast<float>(x), origin.y + height), kLostShade);
  }
}

// Seconds under a plot: a tick and its time at each round step.
void DrawTimeAxis(ImDrawList* draw, const View& view, ImVec2 origin, ImVec2 size) {
  const double span = view.End - view.Start;
  const float textHeight = ImGui::GetTextLineHeight();
  // The text line under the plot is reserved even when no ticks are drawn, so the layout does not
  // jump.
  ImGui::Dummy(ImVec2(size.x, textHeight));
  if (!(span > 0.0) || view.Width <= 0) return;
  const double step = TimeAxisStep(span, view.Width, ImGui::CalcTextSize("00000.0 s").x);
  const float bottom = origin.y + size.y;
  // Starts at the first multiple of step at or after view.Start, so the ticks fall on round times.
  for (double t = std::ceil(view.Start / step) * step; t <= view.End; t += step) {
    const float x = origin.x + static_cast<float>((t - view.Start) / span * view.Width);
    draw->AddLine(ImVec2(x, bottom), ImVec2(x, bottom + 4.0f), kAxisTextColour);
    const std::string text = TimeAxisText(t, step);
    const float width = ImGui::CalcTextSize(text.c_str()).x;
    // Keeps each label inside the plot's width even for ticks near its edges.
    const float left = std::clamp(x - width * 0.5f, origin.x, origin.x + size.x - width);
    draw->AddText(ImVec2(left, bottom + 3.0f), kAxisTextColour, text.c_str());
  }
}

// Zoom with the wheel around the time under the mouse, pan by dragging,
// and in Playback a click without a drag moves the playback cursor.
void HandleMouse(PlotsWindowState& state, View& view, ImVec2 origin, bool playback,
                 float& playbackTime) {
  // Only Playback can zoom, pan or move the cursor; the live view always ends at the live clock.
  if (!playback) return;
  const ImGuiIO& io = ImGui::GetIO();
  const double span = view.End - view.Start;
  const double perPixel = span / static_cast<double>(view.Width);
  if (ImGui::IsItemHovered() && io.MouseWheel != 0.0f) {
    // Zoom keeps the time under the mouse fixed: factor 0.8 to the wheel's power. Over 0 to 10 s
    // with the mouse at 5 s, one wheel step gives 1 to 9 s.
    const double at = view.Start + (io.MousePos.x - origin.x) * perPixel;
    const double factor = std::pow(0.8, static_cast<double>(io.MouseWheel));
    state.ViewStart = at - (at - view.Start) * factor;
    state.ViewEnd = at + (view.End - at) * factor;
  }
  if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
    // Dragging 10 pixels to the left moves both ends 10 pixels' worth of seconds later.
    const double shift = -static_cast<double>(io.MouseDelta.x) * perPixel;
    state.ViewStart = view.Start + shift;
    state.ViewEnd = view.End + shift;
  }
  // MouseDragMaxDistanceSqr[0] is how far the left button has strayed while held. A release below
  // the drag threshold counts as a click and moves the cursor to the time under the mouse.
  const bool dragged =
      io.MouseDragMaxDistanceSqr[0] >= io.MouseDragThreshold * io.MouseDragThreshold;
  if (ImGui::IsItemDeactivated() && !dragged) {
    playbackTime = static_cast<float>(view.Start + (io.MousePos.x - origin.x) * perPixel);
  }
}

void DrawPlot(PlotsWindowState& state, View& view, PlotQuantity quantity, bool playback,
              float& playbackTime, std::span<const TakeMarker> markers) {
  const PlotSeries& series = *view.Series;
  // The worst case: three channels for each device plus the Interval line.
  Line lines[kTrackedDeviceCount * 3 + 1];
  int lineCount = 0;
  if (quantity == PlotQuantity::Interval) {
    lines[lineCount++] = {&series.Interval, kIntervalColour, "Interval"};
  } else {
    PlotChannel channels[3];
    const int count = ChannelsOf(quantity, channels);
    // Picks the x/y/z names for position and yaw/pitch/roll for orientation.
    const int names = quantity == PlotQuantity::Orientation ? 1 : 0;
    for (int d = 0; d < kTrackedDeviceCount; ++d) {
      const DeviceSeries& device = series.Devices[static_cast<std::size_t>(d)];
      // Skips devices that are unchecked or that never appear in the series.
      if (!state.Devices[static_cast<std::size_t>(d)] || !device.Present) continue;
      const std::string deviceName = TrackedDeviceName(static_cast<TrackedDevice>(d));
      for (int c = 0; c < count; ++c) {
        lines[lineCount++] = {
            &device.Channels[static_cast<std::size_t>(channels[c])],
            ComponentColour(kDeviceColours[d], count == 3 ? c : 0),
            count == 3 ? deviceName + " " + kComponentNames[names][c] : deviceName};
      }
    }
  }

  // Every line's columns first: the vertical range fits what is shown.
  std::vector<std::vector<ValueRange>> columns(static_cast<std::size_t>(lineCount));
  // When every column is empty (or there are no lines), low ends above high and the scale falls
  // back to 0 to 1.
  float low = INFINITY, high = -INFINITY;
  for (int i = 0; i < lineCount; ++i) {
    ColumnRanges(view, *lines[i].Values, columns[static_cast<std::size_t>(i)]);
    for (const ValueRange& range : columns[static_cast<std::size_t>(i)]) {
      if (range.Min < low) low = range.Min;
      if (range.Max > high) high = range.Max;
    }
  }
  if (!(low <= high)) {
    low = 0.0f;
    high = 1.0f;
  } else {
    // A series that holds still (up to the rounding of its values) is a flat
    // line in the middle, not its rounding noise over the whole height.
    const float span = ScaleSpan(low, high);
    const float middle = low * 0.5f + high * 0.5f;
    if (high - low < span) {
      low = middle - span * 0.5f;
      high = middle + span * 0.5f;
    }
  }
  ImGui::Text("%s  %.4g to %.4g", PlotQuantityName(quantity), static_cast<double>(low),
              static_cast<double>(high));
  // The legend: each line's name in its colour.
  for (int i = 0; i < lineCount; ++i) {
    if (i > 0) ImGui::SameLine();
    // Wraps the legend to a new line when the next name would not fit beside the previous one.
    if (i > 0 && ImGui::GetContentRegionAvail().x < ImGui::CalcTextSize(lines[i].Name.c_str()).x) {
      ImGui::NewLine();
    }
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(lines[i].Colour), "%s",
                       lines[i].Name.c_str());
  }

  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 size(static_cast<float>(view.Width), kPlotHeight);
  // Each quantity gets its own ID, so the plots' buttons, all labelled "plot", stay distinct.
  ImGui::PushID(static_cast<int>(quantity));
  // The invisible button supplies the hover, active and deactivated states that HandleMouse reads,
  // so it has to come first.
  ImGui::InvisibleButton("plot", size);
  HandleMouse(state, view, origin, playback, playbackTime);
  ImGui::PopID();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + size.y), kBackground);
  for (int d = 0; d < kTrackedDeviceCount; ++d) {
    const DeviceSeries& device = series.Devices[static_cast<std::size_t>(d)];
    if (!state.Devices[static_cast<std::size_t>(d)] || !device.Present) continue;
    // The shared scratch vector is refilled for each device; shading goes down before the lines so
    // they draw over it.
    ColumnRanges(view, device.Channels[static_cast<std::size_t>(PlotChannel::Lost)], state.Columns);
    ShadeLosses(draw, state.Columns, origin, size.y);
  }
  for (int i = 0; i < lineCount; ++i) {
    DrawColumns(draw, columns[static_cast<std::size_t>(i)], origin, size.y, low, high,
                lines[i].Colour);
  }
  for (const TakeMarker& marker : markers) {
    // Markers are drawn only in Playback and only when inside the visible range.
    if (!playback || !(marker.Time >= view.Start && marker.Time <= view.End)) continue;
    const float x = origin.x + static_cast<float>((marker.Time - view.Start) /
                                                  (view.End - view.Start) * view.Width);
    draw->AddLine(ImVec2(x, origin.y), ImVec2(x, origin.y + size.y), kMarkerColour);
  }
  if (playback && playbackTime >= view.Start && playbackTime <= view.End) {
    const float x = origin.x + static_cast<float>((playbackTime - view.Start) /
                                                  (view.End - view.Start) * view.Width);
    draw->AddLine(ImVec2(x, origin.y), ImVec2(x, origin.y + size.y), kCursorColour);
  }
  // The frame is drawn last so that it stays on top of the bars.
  draw->AddRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), kFrameColour);
  DrawTimeAxis(draw, view, origin, size);
}

void DrawChoices(PlotsWindowState& state, const PlotSeries* series, bool playback) {
  for (int d = 0; d < kTrackedDeviceCount; ++d) {
    // The first devices up to the right hand always get a checkbox; the later sensors appear only
    // once the series has them.
    const bool always = d <= static_cast<int>(TrackedDevice::RightHand);
    if (!always && (series == nullptr || !series->Devices[static_cast<std::size_t>(d)].Present)) {
      continue;
    }
    if (d > 0) ImGui::SameLine();
    ImGui::Checkbox(TrackedDeviceName(static_cast<TrackedDevice>(d)),
                    &state.Devices[static_cast<std::size_t>(d)]);
  }
  // In PlotQuantity order, the same as state.Quantities.
  static const char* const kShortNames[kPlotQuantityCount] = {"Position", "Orientation", "Speed",
                                                              "Angular speed", "Interval"};
  for (int q = 0; q < kPlotQuantityCount; ++q) {
    if (q > 0) ImGui::SameLine();
    ImGui::Checkbox(kShortNames[q], &state.Quantities[static_cast<std::size_t>(q)]);
  }
  if (playback) {
    // Setting both ends to zero breaks ViewStart < ViewEnd, and DrawPlotsWindow then resets the
    // view to the whole recording.
    if (ImGui::Button("Whole take")) state.ViewStart = state.ViewEnd = 0.0;
    ImGui::SameLine();
    ImGui::TextUnformatted("Wheel: zoom, drag: pan, click: move the cursor");
  } else {
    static const char* const kSpanNames[] = {"5 s", "10 s", "30 s", "60 s"};
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 5.0f);
    ImGui::Combo("Last", &state.LiveSpan, kSpanNames, static_cast<int>(std::size(kSpanNames)));
  }
}

}  // namespace

float ScaleSpan(float low, float high) {
  // At least 1e-3, or a thousandth of the larger magnitude: values around 100 need a change of 0.1
  // before they fill the height.
  return std::max(1e-3f, 1e-3f * std::max(std::fabs(low), std::fabs(high)));
}

double TimeAxisStep(double span, int width, float labelWidth) {
  // Fits as many labels as 1.5 label widths allow, at least one. With span 10 s, width 600 and
  // labels 60 wide, that is 6 labels and a rough step of 1.67 s, so the step becomes 2 s. power
  // never exceeds rough, so the loop ends by its second pass.
  const double most = std::max(1.0, std::floor(width / (labelWidth * 1.5)));
  const double rough = span / most;
  double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (;;) {
    for (double factor : {1.0, 2.0, 5.0}) {
      if (factor * power >= rough) return factor * power;
    }
    power *= 10.0;
  }
}

std::string TimeAxisText(double seconds, double step) {
  // A step of 0.5 s gets one decimal and 0.05 s gets two, enough to tell neighbouring ticks apart.
  const int decimals = step >= 1.0 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
  char text[32];
  // Adding 0.0 turns a negative zero into a positive one, so a tick at zero never reads "-0 s".
  std::snprintf(text, sizeof text, "%.*f s", decimals, seconds + 0.0);
  return text;
}

const char* PlotQuantityName(PlotQuantity quantity) {
  switch (quantity) {
    case PlotQuantity::Position:
      return "Position (m)";
    case PlotQuantity::Orientation:
      return "Yaw, pitch, roll (rad)";
    case PlotQuantity::LinearSpeed:
      return "Speed (m/s)";
    case PlotQuantity::AngularSpeed:
      return "Angular speed (rad/s)";
    case PlotQuantity::Interval:
      return "Sample interval (s)";
  }
  return "";
}

void FeedLivePlots(PlotsWindowState& state, const TrackingSample& sample, double frameSeconds,
                   RecorderMode mode) {
  // Nothing is fed while hidden or in Playback, and the live clock stands still then too.
  if (!state.Show || mode == RecorderMode::Playback) return;
  state.LiveClock += frameSeconds;
  // The cut-off passed is the clock minus the longest of kLiveSpans, whatever span is being shown.
  const double keep = static_cast<double>(kLiveSpans[std::size(kLiveSpans) - 1]);
  AppendPlotSample(state.Live, sample, state.LiveClock, state.LiveClock - keep);
}

void DrawPlotsWindow(PlotsWindowState& state, RecorderMode mode, float& playbackTime,
                     std::span<const TakeMarker> markers) {
  if (!state.Show) return;
  // Shown on demand over the other windows, large enough for two plots.
  ImGui::SetNextWindowPos(ImVec2(290, 120), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(780, 560), ImGuiCond_FirstUseEver);
  ImGui::Begin("Plots", &state.Show);
  const bool playback = mode == RecorderMode::Playback;
  // Recording stays null until its series is ready, which shows "Preparing the plots...".
  const PlotSeries* series = playback ? state.Recording.get() : &state.Live;
  // Keeps the index valid for kLiveSpans before the combo and the live view use it.
  state.LiveSpan = std::clamp(state.LiveSpan, 0, static_cast<int>(std::size(kLiveSpans)) - 1);
  DrawChoices(state, series, playback);
  if (series == nullptr || series->Times.empty()) {
    ImGui::TextUnformatted(playback ? "Preparing the plots..." : "No samples yet");
    ImGui::End();
    return;
  }

  View view;
  view.Series = series;
  if (playback) {
    const double first = series->Times.front(), last = series->Times.back();
    // An unset or reversed view (both zero at first, or after "Whole take") becomes the whole
    // recording. A take of one instant gets one second, so perPixel is not zero.
    if (!(state.ViewStart < state.ViewEnd)) {
      state.ViewStart = first;
      state.ViewEnd = last > first ? last : first + 1.0;
    }
    view.Start = state.ViewStart;
    view.End = state.ViewEnd;
  } else {
    view.End = state.LiveClock;
    view.Start = view.End - static_cast<double>(kLiveSpans[state.LiveSpan]);
  }
  view.Width = static_cast<int>(std::max(kMinPlotWidth, ImGui::GetContentRegionAvail().x));
  view.Bounds.resize(static_cast<std::size_t>(view.Width) + 1);
  const double perPixel = (view.End - view.Start) / view.Width;
  // Where a column holds many samples its bounds are rounded to whole blocks
  // of the pyramid, so that each column reads a handful of its entries and
  // no single values (the bounds move by less than a quarter column).
  std::size_t block = 1;
  // The average number of samples per pixel column across the visible range.
  const std::size_t perColumn =
      (FirstSampleAt(series->Times, view.End) - FirstSampleAt(series->Times, view.Start)) /
      static_cast<std::size_t>(view.Width);
  while (block * 2 * 4 <= perColumn) block *= 2;
  if (block < kPyramidBlock) block = 1;
  for (int x = 0; x <= view.Width; ++x) {
    std::size_t bound = FirstSampleAt(series->Times, view.Start + perPixel * x);
    if (block > 1) bound = (bound + block / 2) / block * block;
    // Rounding up can pass the last sample, so the bound is capped at the series' size.
    view.Bounds[static_cast<std::size_t>(x)] = std::min(bound, series->Times.size());
  }
  // The chosen plots stack top to bottom in PlotQuantity order.
  for (int q = 0; q < kPlotQuantityCount; ++q) {
    if (state.Quantities[static_cast<std::size_t>(q)]) {
      DrawPlot(state, view, static_cast<PlotQuantity>(q), playback, playbackTime, markers);
    }
  }
  ImGui::End();
}

}  // namespace telvane
