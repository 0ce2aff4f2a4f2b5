// SPDX-License-Identifier: GPL-3.0-or-later
// Spots: the call a transmission names, the DX-cluster line, and the telnet server with
// real socket clients, one of which stops reading.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/reader/spot_line.h"
#include "host/reader/spot_server.h"

namespace torvak::reader {
namespace {

TEST(HeardCall, IsTheCallAfterDeOrCq) {
  struct Case {
    const char* text;
    const char* call;  // nullptr: none
    bool cq;
  };
  // The call after DE wins over one before it: the third case gives PA0XYZ, not DL1ABC. TEST has
  // no digit and 599 no letter, and neither passes for a call. Lower case is read too and comes
  // back in capitals.
  const Case cases[] = {
      {"...CQ CQ DE PA0XYZ PA0XYZ PSE K...", "PA0XYZ", true},
      {"CQ CQ PA0XYZ K", "PA0XYZ", true},
      {"DL1ABC DE PA0XYZ UR 599 K", "PA0XYZ", false},
      {"cq cq de pa/dl1abc/p k", "PA/DL1ABC/P", true},
      {"CQ DE 2E0ABC", "2E0ABC", true},
      {"CQ CQ TEST", nullptr, false},
      {"CQ DE 599 K", nullptr, false},
      {"THE QUICK BROWN FOX", nullptr, false},
      {"", nullptr, false},
  };
  for (const Case& c : cases) {
    const std::optional<HeardCall> heard = heard_call(c.text);
    // Texts without a call leave the loop here, since the lines below look inside the optional.
    if (c.call == nullptr) {
      EXPECT_FALSE(heard) << c.text;
      continue;
    }
    ASSERT_TRUE(heard) << c.text;
    EXPECT_EQ(heard->call, c.call) << c.text;
    EXPECT_EQ(heard->cq, c.cq) << c.text;
  }
}

TEST(SpotterCall, TakesLettersDigitsAndSlash) {
  EXPECT_EQ(spotter_call("pa0abc"), "PA0ABC");
  EXPECT_EQ(spotter_call("PA0ABC/P"), "PA0ABC/P");
  EXPECT_FALSE(spotter_call("PA0-ABC"));
  EXPECT_FALSE(spotter_call("PA0 ABC"));
  EXPECT_FALSE(spotter_call(""));
  // Thirteen characters are refused, while the eight of PA0ABC/P above pass.
  EXPECT_FALSE(spotter_call("ABCDEFGHIJKLM"));
}

TEST(DxSpotLine, HasTheClusterColumns) {
  const std::time_t utc = 1798806840;  // 2027-01-01 12:34 UTC
  const std::string line = dx_spot_line("PA0ABC", 14070.5, {"PA0XYZ", true}, "FELDHELL", utc);
  EXPECT_EQ(line, "DX de PA0ABC-#:  14070.5  PA0XYZ       FELDHELL CQ                    1234Z");
  // Columns count from 0. "DX de PA0ABC-#:" takes 15 characters, and two spaces and the seven of
  // 14070.5 bring the frequency's end to 24. PA0ABC/MM makes the prefix 18 long, so 1000.0 after a
  // single space ends at 25 and what follows moves right by one.
  EXPECT_EQ(line.find("14070.5") + 7, 24u);
  EXPECT_EQ(line.find("PA0XYZ"), 26u);
  EXPECT_EQ(line.find("FELDHELL"), 39u);
  EXPECT_EQ(line.find("1234Z"), 70u);
  // A long spotter still leaves a space before the frequency.
  EXPECT_NE(dx_spot_line("PA0ABC/MM", 1000, {"DL1ABC", false}, "FELDHELL", utc)
                .find("PA0ABC/MM-#: 1000.0  DL1ABC       FELDHELL "),
            std::string::npos);
}

// A telnet-style client on the loopback.
class Client {
 public:
  // A receive_buffer of 0 keeps the kernel's default. A size has to be set before connect() to
  // bear on the window that TCP offers the server.
  explicit Client(uint16_t port, int receive_buffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer > 0) {
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    }
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
  }
  ~Client() { ::close(fd_); }
  bool connected() const { return connected_; }
  // With MSG_NOSIGNAL, sending to a server that has closed gives an error instead of a SIGPIPE,
  // which would end the test program.
  void say(const std::string& text) { ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
  // Everything received until `until` has come (or the server closed, or 10 s).
  std::string read_until(const std::string& until) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The search covers everything since the connection was made, as received_ is never emptied:
    // text that came during an earlier call is found at once, so callers wait for a string not
    // seen before. A time-out returns what there is, and the caller has to check it.
    while (received_.find(until) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      // Waiting in steps of 100 ms lets the loop look at the deadline even when nothing arrives.
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      received_.append(buffer, static_cast<size_t>(got));
    }
    return received_;
  }

 private:
  int fd_;
  bool connected_ = false;
  std::string received_;
};

// connect() can succeed before the server has accepted the connection, so tests wait for the
// server's own count before they publish. After about 5 s this gives up without a word; the
// expectations that follow show the failure.
void wait_for_clients(const SpotServer& server, size_t count) {
  for (int i = 0; i < 1000 && server.clients() != count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(SpotServer, SendsEveryClientTheSpots) {
  std::string error;
  // Port 0 lets the kernel pick a free port, which port() then tells the clients.
  const auto server = SpotServer::start("127.0.0.1", 0, error);
  ASSERT_TRUE(server) << error;
  Client first(server->port());
  Client second(server->port());
  ASSERT_TRUE(first.connected() && second.connected());
  EXPECT_NE(first.read_until("login: ").find("login: "), std::string::npos);
  first.say("PA0ABC\r\n");
  wait_for_clients(*server, 2);
  server->publish("DX de PA0ABC-#:  1000.0  PA0XYZ       FELDHELL CQ");
  server->publish("DX de PA0ABC-#:  1400.0  DL1ABC       FELDHELL");
  // Pointers, because a copied Client would close the same descriptor a second time.
  for (Client* client : {&first, &second}) {
    // Waiting for the spot published last means the first one must be in the text as well. The
    // line ends come from the server: publish() was given none.
    const std::string got = client->read_until("DL1ABC       FELDHELL\r\n");
    EXPECT_NE(got.find("PA0XYZ       FELDHELL CQ\r\n"), std::string::npos);
    EXPECT_NE(got.find("DL1ABC       FELDHELL\r\n"), std::string::npos);
  }
}

TEST(SpotServer, DropsAClientThatStopsReading) {
  std::string error;
  const auto server = SpotServer::start("127.0.0.1", 0, error);
  ASSERT_TRUE(server) << error;
  Client reader(server->port());
  // The small receive buffer fills early, and nothing in this test ever reads from this client.
  Client stalled(server->port(), 4096);
  wait_for_clients(*server, 2);
  ASSERT_EQ(server->clients(), 2u);
  // Far more than the kernel's and the server's buffers hold for the stalled client;
  // the reading client gets every line meanwhile.
  const std::string line(70, 'x');
  std::string last;
  // All 20000 lines would come to about 1.5 MB; the loop stops as soon as a client has been
  // dropped.
  for (int i = 0; i < 20000 && server->clients() == 2; ++i) {
    last = line + std::to_string(i);
    server->publish(last);
    // The reading client catches up every 100 lines, so that it does not fall behind and get
    // dropped itself. The number at the end of each line makes it unique in the text gathered so
    // far.
    if (i % 100 == 99) reader.read_until(last + "\r\n");
  }
  wait_for_clients(*server, 1);
  EXPECT_EQ(server->clients(), 1u);
  server->publish("after");
  EXPECT_NE(reader.read_until("after\r\n").find("after\r\n"), std::string::npos);
}

TEST(SpotServer, SaysWhyItCannotListen) {
  std::string error;
  EXPECT_FALSE(SpotServer::start("no address", 0, error));
  EXPECT_NE(error.find("no IPv4 address"), std::string::npos);
  // This server has to stay alive while the next start tries its port; that is what makes the port
  // taken.
  const auto first = SpotServer::start("127.0.0.1", 0, error);
  ASSERT_TRUE(first);
  EXPECT_FALSE(SpotServer::start("127.0.0.1", first->port(), error));
  EXPECT_NE(error.find("cannot listen"), std::string::npos);
}

}  // namespace
}  // namespace torvak::reader
