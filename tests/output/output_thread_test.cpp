// The output thread against real receivers on loopback: a liblo server for
// OSC, a TCP listener for the remote driver's records.
#include "output/output_thread.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "output/remote_record.h"
#include "tests/support/wait_for.h"

namespace telvane {
namespace {

using test::WaitFor;

// One decoded OSC message; Types is the OSC type tag string, one character per argument.
struct Received {
  std::string Path;
  std::string Types;
  std::vector<double> Numbers;  // every numeric argument, in order
  std::string Text;             // the string argument, if any
};

// An OSC argument lies on a 4-byte boundary, which the 8-byte union lo_arg
// does not promise: its bytes are read, not the union's members.
template <typename T>
T ArgumentValue(const lo_arg* argument) {
  // T must be trivially copyable: sizeof(T) bytes are copied, 4 for float and int32_t, 8 for
  // double.
  T value;
  std::memcpy(&value, argument, sizeof value);
  return value;
}

// A liblo method handler; user points at the receiver's Messages vector. Ints and floats are
// widened to double, so every numeric argument can be compared in one list. Returning 0 tells
// liblo the message was handled.
int CollectMessage(const char* path, const char* types, lo_arg** argv, int argc, lo_message,
                   void* user) {
  Received message{path, types, {}, {}};
  for (int i = 0; i < argc; ++i) {
    // Any tag other than f, d, i and s is skipped and shows up in neither Numbers nor Text; a
    // second string would overwrite the first.
    switch (types[i]) {
      case 'f':
        message.Numbers.push_back(ArgumentValue<float>(argv[i]));
        break;
      case 'd':
        message.Numbers.push_back(ArgumentValue<double>(argv[i]));
        break;
      case 'i':
        message.Numbers.push_back(ArgumentValue<int32_t>(argv[i]));
        break;
      case 's':
        // An OSC string argument is stored zero-terminated in the message, so its bytes read as a
        // C string.
        message.Text = reinterpret_cast<const char*>(argv[i]);
        break;
      default:
        break;
    }
  }
  static_cast<std::vector<Received>*>(user)->push_back(message);
  return 0;
}

// A liblo server on a free loopback port, collecting every message.
struct OscReceiver {
  // A null port lets liblo pick a free one, which Port() then reports.
  lo_server Server = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);  // a free port
  std::vector<Received> Messages;
  // A null path and a null typespec make CollectMessage receive every message, whatever its
  // address or arguments.
  OscReceiver() { lo_server_add_method(Server, nullptr, nullptr, CollectMessage, &Messages); }
  ~OscReceiver() { lo_server_free(Server); }
  uint16_t Port() const { return static_cast<uint16_t>(lo_server_get_port(Server)); }
  // Messages are decoded only on the calling thread, inside WaitFor, 10 ms per try. If WaitFor
  // gives up, fewer messages are stored, and the caller's size assertion reports the shortfall.
  void ReceiveUntil(std::size_t count) {
    WaitFor([&] {
      lo_server_recv_noblock(Server, 10);
      return Messages.size() >= count;
    });
  }
};

// Head x is 0.25 + t, so messages and records from different samples can be told apart. The head
// orientation (0, 0.6, 0, 0.8) is a unit quaternion. The right hand is untracked with an identity
// orientation, and both trackers are connected and tracked at x = 1 and x = 2.
TrackingSample MovingSample(float t) {
  TrackingSample sample{};
  sample.Time = t;
  ovrTrackingState& tracking = sample.TrackingState;
  tracking.HeadPose.ThePose.Orientation = {0.0f, 0.6f, 0.0f, 0.8f};
  tracking.HeadPose.ThePose.Position = {0.25f + t, 1.6f, -0.5f};
  tracking.StatusFlags = ovrStatus_OrientationTracked | ovrStatus_PositionTracked;
  tracking.HandPoses[0].ThePose.Orientation = {0.6f, 0.0f, 0.0f, 0.8f};
  tracking.HandPoses[0].ThePose.Position = {-0.2f, 1.1f, -0.4f};
  tracking.HandStatusFlags[0] = ovrStatus_OrientationTracked;
  tracking.HandPoses[1].ThePose.Orientation.w = 1.0f;
  tracking.HandStatusFlags[1] = 0;  // not tracked
  sample.TrackerCount = 2;
  for (uint32_t i = 0; i < 2; ++i) {
    sample.TrackerPoses[i].TrackerFlags = ovrTracker_Connected | ovrTracker_PoseTracked;
    sample.TrackerPoses[i].Pose.Orientation.w = 1.0f;
    sample.TrackerPoses[i].Pose.Position = {1.0f + static_cast<float>(i), 2.0f, 3.0f};
  }
  sample.TouchButtons = ovrButton_A | ovrButton_X;
  sample.TouchTouches = ovrTouch_A;
  sample.RemoteButtons = ovrButton_Up;
  sample.Thumbstick[0] = {0.5f, -0.25f};
  sample.Thumbstick[1] = {-1.0f, 1.0f};
  sample.IndexTrigger[0] = 0.75f;
  sample.IndexTrigger[1] = 0.125f;
  sample.HandTrigger[0] = 0.375f;
  sample.HandTrigger[1] = 1.0f;
  return sample;
}

class OutputThreadTest : public ::testing::Test {
 protected:
  // Each test gets a fresh output thread, started before it and stopped after it.
  void SetUp() override { StartOutputThread(output_); }
  void TearDown() override { StopOutputThread(output_); }

  // Applies settings and waits until the thread has served them.
  OutputStatus Apply(const OutputSettings& settings) {
    // SettingsApplied counts up as the thread serves requests, so once it reaches this request's
    // number, these settings or later ones are in force. On timeout the EXPECT fails and the last
    // status read is returned.
    const uint64_t number = RequestOutput(*output_.Shared, settings);
    OutputStatus status;
    EXPECT_TRUE(WaitFor([&] {
      status = ReadOutputStatus(*output_.Shared);
      return status.SettingsApplied >= number;
    }));
    return status;
  }

  OutputThread output_;
};

TEST_F(OutputThreadTest, IsOffUntilAskedAndTakesNothingMeanwhile) {
  // Before any settings are applied the thread takes no frame: HandOver returns false and nothing
  // is counted.
  EXPECT_FALSE(HandOver(*output_.Shared, FrameFromSample(MovingSample(0.0f))));
  const OutputStatus status = ReadOutputStatus(*output_.Shared);
  EXPECT_EQ(status.SamplesSent, 0u);
  EXPECT_FALSE(status.OscReady);
  EXPECT_EQ(status.OscError, "");
}

TEST_F(OutputThreadTest, SendsEveryHandedOverSampleInEitherFormat) {
  struct Case {
    OscFormat Format;
    std::vector<std::string> Paths;  // of one sample, in order
    // The head message's arguments after the name (VMC) or the time.
    std::vector<double> Head;
  };
  // The VMC head shows position z -0.5 as 0.5 and its orientation x and y negated (hence -0.0 and
  // -0.6). The Telvane head keeps the runtime values and appends status flags 3, that is
  // orientation plus position tracked.
  const Case cases[] = {
      {OscFormat::Vmc,
       // The sample's two sensors are no body trackers: VMC leaves them out.
       {"/VMC/Ext/Root/Pos", "/VMC/Ext/Hmd/Pos", "/VMC/Ext/Con/Pos", "/VMC/Ext/OK", "/VMC/Ext/T"},
       {0.25, 1.6, 0.5, -0.0, -0.6, 0.0, 0.8}},
      {OscFormat::Telvane,
       {"/telvane/head", "/telvane/hand/left", "/telvane/hand/right", "/telvane/tracker/0",
        "/telvane/tracker/1", "/telvane/buttons", "/telvane/axes"},
       {0.25, 1.6, -0.5, 0.0, 0.6, 0.0, 0.8, 3}},
  };
  constexpr int kSamples = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(OscFormatName(c.Format));
    OscReceiver receiver;
    OutputSettings settings;
    settings.OscOn = true;
    settings.Osc = {"127.0.0.1", receiver.Port()};
    settings.Format = c.Format;
    ASSERT_TRUE(Apply(settings).OscReady);
    // The link is ready, so each HandOver must be taken: 20 samples give 100 VMC or 140 Telvane
    // messages.
    for (int i = 0; i < kSamples; ++i) {
      ASSERT_TRUE(HandOver(*output_.Shared, FrameFromSample(MovingSample(0.0f))));
    }
    receiver.ReceiveUntil(kSamples * c.Paths.size());
    ASSERT_EQ(receiver.Messages.size(), kSamples * c.Paths.size());
    for (std::size_t i = 0; i < receiver.Messages.size(); ++i) {
      // i % size requires each sample's messages to arrive as one block, in order, with no block
      // interleaved with another.
      EXPECT_EQ(receiver.Messages[i].Path, c.Paths[i % c.Paths.size()]) << "message " << i;
    }
    // In VMC the head is the second message, after /VMC/Ext/Root/Pos; in Telvane it is the first.
    const Received& head = receiver.Messages[c.Format == OscFormat::Vmc ? 1 : 0];
    // VMC's name argument went to Text, so Numbers already starts after it; only Telvane's leading
    // time has to be removed.
    std::vector<double> got = head.Numbers;
    if (c.Format == OscFormat::Telvane) got.erase(got.begin());  // the time
    ASSERT_EQ(got.size(), c.Head.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.Head[i], 1e-6) << i;
    const OutputStatus status = ReadOutputStatus(*output_.Shared);
    EXPECT_EQ(status.SamplesSent, static_cast<uint64_t>(kSamples));
    EXPECT_EQ(status.MessagesSent, kSamples * c.Paths.size());
    EXPECT_EQ(status.OscError, "");
    // OSC is turned off before the next case, whose receiver listens on another port.
    Apply(OutputSettings{});
  }
}

// Samples are sent on the thread that hands them over while the output
// thread opens and closes links beside it: every sample goes out whole on
// the link in place, and the last settings win.
TEST_F(OutputThreadTest, SamplesHandedOverWhileTheLinkChangesGoOutWhole) {
  OscReceiver receiver;
  OutputSettings settings;
  settings.OscOn = true;
  settings.Osc = {"127.0.0.1", receiver.Port()};
  std::atomic<bool> stop{false};
  std::atomic<int> taken{0};
  // Hands over a frame every 200 µs and counts the frames taken; HandOver can return false while
  // OSC is off.
  std::thread capture([&] {
    while (!stop) {
      if (HandOver(*output_.Shared, FrameFromSample(MovingSample(0.0f)))) ++taken;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  for (int i = 0; i < 20; ++i) {
    settings.Format = i % 2 == 0 ? OscFormat::Telvane : OscFormat::Vmc;
    settings.OscOn = i % 5 != 4;
    Apply(settings);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop = true;
  capture.join();
  EXPECT_GT(taken.load(), 0);
  settings.OscOn = true;
  settings.Format = OscFormat::Vmc;
  ASSERT_TRUE(Apply(settings).OscReady);
  // Drains whatever the churn sent, stopping once a 50 ms wait brings nothing; the clear below
  // then leaves only the three later samples.
  while (lo_server_recv_noblock(receiver.Server, 50) > 0) {
  }  // whatever was on its way
  receiver.Messages.clear();
  constexpr int kSamples = 3;
  for (int i = 0; i < kSamples; ++i) {
    ASSERT_TRUE(HandOver(*output_.Shared, FrameFromSample(MovingSample(0.0f))));
  }
  // 3 samples × 5 VMC messages. Each block of five must start with Root/Pos and end with T, so no
  // sample is cut or mixed with the other format.
  receiver.ReceiveUntil(kSamples * 5);
  ASSERT_EQ(receiver.Messages.size(), kSamples * 5u);
  for (std::size_t i = 0; i < receiver.Messages.size(); i += 5) {
    EXPECT_EQ(receiver.Messages[i].Path, "/VMC/Ext/Root/Pos") << "message " << i;
    EXPECT_EQ(receiver.Messages[i + 4].Path, "/VMC/Ext/T") << "message " << i + 4;
  }
  const OutputStatus status = ReadOutputStatus(*output_.Shared);
  // Only the 3 samples since the link was opened again are counted, not those taken during the
  // churn; the second case of the format test relies on this too.
  EXPECT_EQ(status.SamplesSent, static_cast<uint64_t>(kSamples));
  EXPECT_EQ(status.OscError, "");
}

TEST_F(OutputThreadTest, TheTelvaneMessagesCarryFlagsButtonsAndAxes) {
  OscReceiver receiver;
  OutputSettings settings;
  settings.OscOn = true;
  settings.Osc = {"127.0.0.1", receiver.Port()};
  settings.Format = OscFormat::Telvane;
  Apply(settings);
  // Time 1.5, so head x is 1.75.
  ASSERT_TRUE(HandOver(*output_.Shared, FrameFromSample(MovingSample(1.5f))));
  receiver.ReceiveUntil(7);
  ASSERT_EQ(receiver.Messages.size(), 7u);
  // A double time, 3 position floats, 4 orientation floats, and an int for the status flags.
  EXPECT_EQ(receiver.Messages[0].Types, "dfffffffi");
  EXPECT_DOUBLE_EQ(receiver.Messages[0].Numbers[0], 1.5);
  // The last number of each hand or tracker message is its flags: the left hand is tracked for
  // orientation only, the right hand has 0.
  EXPECT_EQ(receiver.Messages[1].Numbers.back(), ovrStatus_OrientationTracked);
  EXPECT_EQ(receiver.Messages[2].Numbers.back(), 0);  // the untracked right hand
  EXPECT_EQ(receiver.Messages[3].Numbers.back(), ovrTracker_Connected | ovrTracker_PoseTracked);
  // The buttons message is time, remote buttons, Touch buttons, touches; the axes message is time,
  // both thumbsticks' x and y, both index triggers, then both hand triggers.
  EXPECT_EQ(receiver.Messages[5].Numbers,
            (std::vector<double>{1.5, ovrButton_Up, ovrButton_A | ovrButton_X, ovrTouch_A}));
  EXPECT_EQ(receiver.Messages[6].Numbers,
            (std::vector<double>{1.5, 0.5, -0.25, -1.0, 1.0, 0.75, 0.125, 0.375, 1.0}));
}

TEST_F(OutputThreadTest, AReceiverThatIsNotThereIsReportedAndNothingWaits) {
  // A port that was free a moment ago: nothing listens there.
  uint16_t port = 0;
  {
    OscReceiver gone;
    port = gone.Port();
  }
  OutputSettings settings;
  settings.OscOn = true;
  settings.Osc = {"127.0.0.1", port};
  // The link counts as ready with nobody listening; the refusal shows only in the status, after
  // samples have been sent.
  ASSERT_TRUE(Apply(settings).OscReady);
  const std::string expected =
      "nothing listens at 127.0.0.1:" + std::to_string(port) + " (connection refused)";
  // The HandOver result is ignored: samples are handed over again and again until the status
  // carries the refusal.
  ASSERT_TRUE(WaitFor([&] {
    HandOver(*output_.Shared, FrameFromSample(MovingSample(0.0f)));
    return ReadOutputStatus(*output_.Shared).OscError == expected;
  })) << ReadOutputStatus(*output_.Shared).OscError;
  // Turning it off and on again starts with a clean line.
  Apply(OutputSettings{});
  OscReceiver receiver;
  settings.Osc.Port = receiver.Port();
  // Settings applied anew with a listening receiver: the earlier refusal must no longer be
  // reported.
  const OutputStatus again = Apply(settings);
  EXPECT_EQ(again.OscError, "");
  ASSERT_TRUE(HandOver(*output_.Shared, FrameFromSample(MovingSample(0.0f))));
  receiver.ReceiveUntil(1);
  EXPECT_FALSE(receiver.Messages.empty());
}

// A TCP listener standing in for the remote driver.
struct Listener {
  // Port 0 on loopback lets the kernel choose the port, which getsockname reads back. The backlog
  // holds the thread's connection until the test accepts it.
  int Fd = socket(AF_INET, SOCK_STREAM, 0);
  uint16_t Port = 0;
  Listener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(Fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(Fd, 1);
    socklen_t length = sizeof(address);
    getsockname(Fd, reinterpret_cast<sockaddr*>(&address), &length);
    Port = ntohs(address.sin_port);
  }
  ~Listener() { close(Fd); }
};

// A TCP read may return only part of a record, so the loop reads until size bytes have arrived. It
// returns false if a 5 s wait passes, or if read fails or hits end of stream.
bool ReadAll(int fd, unsigned char* bytes, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, 5000) <= 0) return false;
    const ssize_t n = read(fd, bytes + got, size - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

TEST_F(OutputThreadTest, FeedsTheRemoteDriverOneRecordPerSample) {
  Listener listener;
  OutputSettings settings;
  settings.RemoteOn = true;
  settings.Remote = {"127.0.0.1", listener.Port};
  Apply(settings);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(HandOver(*output_.Shared, FrameFromSample(MovingSample(0.5f * i))));
  }
  // Accepting only after the hand-overs works because the connection waits in the backlog and the
  // records wait in the socket buffers.
  const int connection = accept(listener.Fd, nullptr, nullptr);
  ASSERT_GE(connection, 0);
  for (int i = 0; i < 3; ++i) {
    RemoteRecord record{};
    ASSERT_TRUE(ReadAll(connection, record.data(), record.size())) << "record " << i;
    // The 8 bytes compared include the literal's terminating zero.
    EXPECT_EQ(std::memcmp(record.data(), "mndrmt3", 8), 0);
    float headX = 0.0f;
    // The head position's x lies 16 bytes into the head pose. MovingSample(0.5 * i) puts it at
    // 0.25, 0.75 and 1.25.
    std::memcpy(&headX, record.data() + kRemoteHeadPoseOffset + 16, sizeof(headX));
    EXPECT_FLOAT_EQ(headX, 0.25f + 0.5f * i);
  }
  // RecordsFed can lag behind the bytes already read, hence the wait.
  EXPECT_TRUE(WaitFor([&] { return ReadOutputStatus(*output_.Shared).RecordsFed == 3; }));
  close(connection);
}

TEST_F(OutputThreadTest, ARemoteDriverNobodyRunsIsReported) {
  uint16_t port = 0;
  {
    Listener gone;
    port = gone.Port;
  }
  OutputSettings settings;
  settings.RemoteOn = true;
  settings.Remote = {"127.0.0.1", port};
  Apply(settings);
  // One sample is handed over, with its result ignored; the test then waits only for the status to
  // report the refused connection.
  HandOver(*output_.Shared, FrameFromSample(MovingSample(0.0f)));
  const std::string expected =
      "nothing listens at 127.0.0.1:" + std::to_string(port) + " (connection refused)";
  EXPECT_TRUE(WaitFor([&] { return ReadOutputStatus(*output_.Shared).RemoteError == expected; }))
      << ReadOutputStatus(*output_.Shared).RemoteError;
  // A refused remote driver is reported as not connected.
  EXPECT_FALSE(ReadOutputStatus(*output_.Shared).RemoteConnected);
}

}  // namespace
}  // namespace telvane
