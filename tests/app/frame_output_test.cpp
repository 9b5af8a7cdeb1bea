// The frame loop's output: every frame's sample reaches an OSC receiver, live
// and in Playback (the recorded sample at the playback time), and the
// Playback window's toggle feeds a Monado remote driver only while a take
// plays.
#include "app/shell/frame_output.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/shell/frame_windows.h"
#include "capture/transport.h"
#include "runtime/virtual/virtual_headset.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/inline_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_session.h"
#include "tests/support/wait_for.h"

namespace telvane {
namespace {

using test::WaitFor;

int CollectTime(const char*, const char*, lo_arg** argv, int, lo_message, void* user) {
  float time = 0.0f;  // read as bytes: the argument is only 4-byte aligned
  std::memcpy(&time, argv[0], sizeof time);
  static_cast<std::vector<float>*>(user)->push_back(time);
  return 0;
}

// The times of the samples received, from /VMC/Ext/T.
struct TimeReceiver {
  lo_server Server = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);  // a free port
  std::vector<float> Times;
  TimeReceiver() { lo_server_add_method(Server, "/VMC/Ext/T", "f", CollectTime, &Times); }
  ~TimeReceiver() { lo_server_free(Server); }
  int Port() const { return lo_server_get_port(Server); }
  void ReceiveUntil(std::size_t count) {
    WaitFor([&] {
      lo_server_recv_noblock(Server, 10);
      return Times.size() >= count;
    });
  }
};

struct FrameOutputTest : ::testing::Test {
  void SetUp() override {
    SetVirtualHeadsetClock(2.0);
    state = std::make_unique<AppState>();
    state->Recorder = CreateRecorder();
    state->Exports.DialogSearchPath = "";
    state->Takes.Folder = takes.Path.string();
    StartOutputThread(state->Output);
    StartHarness(harness);
    session = OpenVirtualSession(VirtualHeadsetScenario{}, 2.0);
    ASSERT_NE(session, nullptr);
    state->Playback.CaptureRate = kRate;
    StartInlineCapture(capture, session, kRate);
    // As the shell wires it: every captured sample goes to the output.
    capture.Side.Sink = [this](const TrackingSample& sample, const DeviceReadings& devices) {
      if (HandOverLive(*state->Output.Shared, FrameFromSample(sample, &devices)))
        sentTimes.push_back(sample.Time);
    };
  }
  void TearDown() override {
    FinishAllTakes(state->Takes);
    StopHarness(harness);
    StopOutputThread(state->Output);
    CloseVirtualSession(session);
  }

  // One frame: the capture side wakes `seconds` after its last wake, then the
  // windows are drawn. In Playback the frame hands over the played sample.
  void Frame(double seconds = 1.0 / 60.0) {
    ServeInlineCapture(capture, seconds);
    RunFrame(harness, [&] { DrawFrameWindows(*state, &capture.Shared, seconds, DialogOwner{}); });
    if (state->Recorder.Mode == RecorderMode::Playback && state->OutputRequested.OscOn) {
      sentTimes.push_back(state->CurrentSample.Time);
    }
  }

  void SendTo(int port) {
    state->OutputWindow.On = true;
    state->OutputWindow.Port = port;
    state->OutputWindow.Changed = true;
    Frame();
    ASSERT_TRUE(WaitFor([&] { return ReadOutputStatus(*state->Output.Shared).OscReady; }));
  }

  static constexpr double kRate = 100.0;
  TempFolder takes{"telvane-output-takes"};
  std::unique_ptr<AppState> state;
  ovrSession session = nullptr;
  InlineCapture capture;
  ImGuiHarness harness;
  std::vector<float> sentTimes;  // the times of the samples handed over, in order
};

TEST_F(FrameOutputTest, NothingIsSentUntilSwitchedOn) {
  for (int i = 0; i < 5; ++i) Frame();
  const OutputStatus status = ReadOutputStatus(*state->Output.Shared);
  EXPECT_EQ(status.SamplesSent, 0u);
  EXPECT_EQ(status.MessagesSent, 0u);
  EXPECT_NE(harness.WindowText["Output"].find("Messages sent: 0"), std::string::npos);
}

TEST_F(FrameOutputTest, EveryCapturedSampleAndEveryPlayedOne) {
  TimeReceiver receiver;
  SendTo(receiver.Port());
  // Live, then recording: every sample the capture side takes.
  for (int i = 0; i < 5; ++i) Frame();
  ToggleRecording(state->Recorder, state->PlaybackTime);
  for (int i = 0; i < 10; ++i) Frame();
  StopTransport(state->Recorder);
  Frame();
  // The take, complete on disk, becomes the recording to play (frames that
  // take no new point meanwhile).
  ASSERT_TRUE(WaitFor([&] {
    Frame(0.0);
    return !state->Recorder.Samples.empty();
  }));
  const std::size_t captured = sentTimes.size();
  EXPECT_GE(captured, 20u);  // 100 Hz for 16 frames of 1/60 s
  // Played back at half speed: the recorded sample at each playback time,
  // from the frame loop; the capture side's own samples stop going out.
  TogglePlayback(state->Recorder, state->PlaybackTime);
  for (int i = 0; i < 12; ++i) Frame(1.0 / 120.0);
  ASSERT_EQ(state->Recorder.Mode, RecorderMode::Playback);

  receiver.ReceiveUntil(sentTimes.size());
  EXPECT_EQ(receiver.Times, sentTimes);
  ASSERT_GT(state->Recorder.Samples.size(), 2u);
  for (std::size_t i = captured; i < sentTimes.size(); ++i) {
    bool recorded = false;
    for (std::size_t s = 0; s < state->Recorder.Samples.size(); ++s) {
      recorded |= state->Recorder.Samples[s].Time == sentTimes[i];
    }
    EXPECT_TRUE(recorded) << "sample " << i << " time " << sentTimes[i];
  }
  EXPECT_NE(harness.WindowText["Output"].find("Messages sent: "), std::string::npos);
}

TEST_F(FrameOutputTest, AnUnusablePortIsOneLineInTheWindowAndNothingElseChanges) {
  state->OutputWindow.On = true;
  state->OutputWindow.Port = 70000;
  state->OutputWindow.Changed = true;
  ToggleRecording(state->Recorder, state->PlaybackTime);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(state->Recorder.Mode, RecorderMode::Recording);
  EXPECT_GE(state->Recorder.TakenSamples, 5u);  // 100 Hz for five frames of 1/60 s
  EXPECT_NE(
      harness.WindowText["Output"].find("Last error: port 70000 is out of range (1 to 65535)"),
      std::string::npos)
      << harness.WindowText["Output"];
  EXPECT_FALSE(state->OutputRequested.OscOn);
}

TEST_F(FrameOutputTest, TheReplayToggleFeedsMonadoOnlyWhileATakePlays) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  listen(listener, 1);
  socklen_t length = sizeof(address);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  state->OutputWindow.RemotePort = ntohs(address.sin_port);
  state->Playback.ReplayIntoMonado = true;

  ToggleRecording(state->Recorder, state->PlaybackTime);
  for (int i = 0; i < 10; ++i) Frame();
  StopTransport(state->Recorder);
  pollfd waiting{listener, POLLIN, 0};
  EXPECT_EQ(poll(&waiting, 1, 100), 0) << "fed while recording";
  EXPECT_FALSE(state->OutputRequested.RemoteOn);

  // The take is read back from disk before it can play.
  ASSERT_TRUE(WaitFor([&] {
    Frame();
    return !state->Recorder.Samples.empty();
  }));
  TogglePlayback(state->Recorder, state->PlaybackTime);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(state->OutputRequested.RemoteOn);
  ASSERT_GT(poll(&waiting, 1, 5000), 0) << "nothing connected while the take played";
  const int connection = accept(listener, nullptr, nullptr);
  EXPECT_TRUE(WaitFor([&] { return ReadOutputStatus(*state->Output.Shared).RecordsFed >= 1; }));

  StopTransport(state->Recorder);
  Frame();
  EXPECT_FALSE(state->OutputRequested.RemoteOn);
  close(connection);
  close(listener);
}

}  // namespace
}  // namespace telvane
