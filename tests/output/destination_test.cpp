/*
 * Checks ParseDestination against a table of texts, each with either the host and port it should
 * yield or the exact error wording it should give. It also checks the remote scheme, the text
 * DestinationText gives back, and CheckDestination's errors. Each case runs under SCOPED_TRACE, so
 * a failure names the text that caused it.
 */
#include "output/destination.h"

#include <gtest/gtest.h>

namespace telvane {
namespace {

TEST(Destination, ParsesWhatItCanAndSaysWhyNotOtherwise) {
  // Host and Port matter only when Ok is true; Error holds the exact message and is empty on
  // success.
  struct Case {
    const char* Text;
    bool Ok;
    const char* Host;
    int Port;
    const char* Error;
  };
  const Case cases[] = {
      {"osc://127.0.0.1:39539", true, "127.0.0.1", 39539, ""},
      {"osc://localhost:1", true, "localhost", 1, ""},
      {"osc://[::1]:9000", true, "::1", 9000, ""},
      {"osc://studio.example:65535", true, "studio.example", 65535, ""},
      {"osc://localhost:0", false, "", 0, "port 0 is out of range (1 to 65535)"},
      {"osc://localhost:65536", false, "", 0, "port 65536 is out of range (1 to 65535)"},
      {"osc://localhost:-5", false, "", 0, "port -5 is out of range (1 to 65535)"},
      {"osc://localhost:", false, "", 0, "\"\" is not a port number"},
      {"osc://localhost:12ab", false, "", 0, "\"12ab\" is not a port number"},
      {"osc://localhost", false, "", 0, "\"osc://localhost\" names no port (osc://HOST:PORT)"},
      {"osc://:9000", false, "", 0, "no host given"},
      {"osc://::1:9000", false, "", 0, "\"osc://::1:9000\": put an IPv6 address in brackets"},
      {"udp://localhost:9000", false, "", 0,
       "\"udp://localhost:9000\" is not of the form osc://HOST:PORT"},
      {"osc://[::1:9000", false, "", 0, "\"osc://[::1:9000\" is not of the form osc://HOST:PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // The scheme passed in decides which prefix is accepted. The cases show the brackets stripped
    // from an IPv6 host ("[::1]" gives "::1"), and an unbracketed "::1:9000" refused rather than
    // split.
    const Result<Destination> result = ParseDestination(c.Text, kOscScheme);
    EXPECT_EQ(result.Ok, c.Ok);
    EXPECT_EQ(result.Error, c.Error);
    // A failed result's Value is not compared.
    if (c.Ok) {
      EXPECT_EQ(result.Value.Host, c.Host);
      EXPECT_EQ(result.Value.Port, c.Port);
    }
  }
}

TEST(Destination, TheRemoteSchemeAndTheTextBack) {
  const Result<Destination> remote =
      ParseDestination("monado-remote://127.0.0.1:4242", kMonadoRemoteScheme);
  ASSERT_TRUE(remote.Ok);
  EXPECT_EQ(DestinationText(remote.Value), "127.0.0.1:4242");
  // The same address under the osc prefix fails here, so the scheme must match exactly.
  EXPECT_FALSE(ParseDestination("osc://127.0.0.1:4242", kMonadoRemoteScheme).Ok);
  EXPECT_EQ(DestinationText({"::1", 9000}), "[::1]:9000");
  // CheckDestination checks a host and port given apart: a space makes "host name" no host, and
  // 70000 is above 65535.
  EXPECT_EQ(CheckDestination("host name", 9000).Error,
            "\"host name\" is not a host name or address");
  EXPECT_EQ(CheckDestination("localhost", 70000).Error, "port 70000 is out of range (1 to 65535)");
}

}  // namespace
}  // namespace telvane
