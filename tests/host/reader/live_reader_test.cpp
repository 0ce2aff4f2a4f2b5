// SPDX-License-Identifier: GPL-3.0-or-later
// Live reading: signals found as their audio comes in, each transmission's line once a
// pause ends it, the tuned signal's text while it goes on; the reader's log and spots.
#include "host/reader/live_reader.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/reader/glyph_decoder.h"
#include "host/reader/keyed_text.h"
#include "host/reader/live_reading.h"

namespace torvak::reader {
namespace {

using test::Keying;

constexpr double kStart = 1798806840;  // 2027-01-01 12:34:00 UTC

// Two stations: one at 700 Hz in fldigi's font, calling CQ twice with a pause between;
// one at 1300 Hz in the station's own font, answering once.
std::vector<float> band() {
  Keying first;
  first.tone_hz = 700;
  Keying second;
  second.tone_hz = 1300;
  second.font = "table";
  second.edges_inside = false;
  second.lead_seconds = 2.5;
  std::vector<float> audio = test::key_text("CQ CQ DE PA0XYZ PA0XYZ K", first);
  audio.resize(audio.size() + 5 * 8000, 0.0f);
  const std::vector<float> again = test::key_text("QRZ? DE PA0XYZ", first);
  audio.insert(audio.end(), again.begin(), again.end());
  const std::vector<float> answer = test::key_text("PA0XYZ DE G4ABC K", second);
  for (size_t n = 0; n < answer.size(); ++n) audio[n] += answer[n];
  audio.resize(audio.size() + 6 * 8000, 0.0f);
  test::add_noise(audio, first, 3, 17);
  return audio;
}

TEST(LiveReading, ReadsEachTransmissionWhenItEnds) {
  const std::vector<float> audio = band();
  LiveReading reading({});
  std::vector<FinishedLine> lines;
  bool tuned_while_on = false;
  constexpr size_t kChunk = 8000;
  for (size_t at = 0; at < audio.size(); at += kChunk) {
    const size_t n = std::min(kChunk, audio.size() - at);
    reading.add(std::span<const float>(audio.data() + at, n),
                kStart + static_cast<double>(at + n) / 8000);
    for (FinishedLine& line : reading.read(702)) lines.push_back(line);
    // While the CQ goes on (5 s in), the tuned text shows its beginning.
    if (at == 4 * kChunk) tuned_while_on = reading.tuned_text().rfind("CQ CQ", 0) == 0;
  }
  EXPECT_TRUE(tuned_while_on);
  // In the order they ended; each stamped with its start (its first glyph's column).
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NEAR(lines[0].tone_hz, 1300, 1);
  EXPECT_EQ(lines[0].text, "PA0XYZ DE G4ABC K");
  EXPECT_NEAR(lines[0].utc, kStart + 2.5, 0.02);  // the station's P has no blank column
  EXPECT_NEAR(lines[1].tone_hz, 700, 1);
  EXPECT_EQ(lines[1].text, "CQ CQ DE PA0XYZ PA0XYZ K");
  EXPECT_NEAR(lines[1].utc, kStart + 1 + 0.057, 0.02);
  EXPECT_EQ(lines[2].text, "QRZ? DE PA0XYZ");
  EXPECT_EQ(reading.tuned_text(), "QRZ? DE PA0XYZ");
}

TEST(LiveReading, AtTheEndReadsWhatIsStillOnTheAir) {
  Keying keying;
  std::vector<float> audio = test::key_text("CQ CQ DE PA0XYZ PA0XYZ K", keying);
  audio.resize(6 * 8000);  // the audio ends in the middle of the call
  test::add_noise(audio, keying, 3, 4);
  LiveReading reading({});
  for (size_t at = 0; at < audio.size(); at += 8000) {
    reading.add(std::span<const float>(audio.data() + at, 8000),
                kStart + static_cast<double>(at + 8000) / 8000);
    EXPECT_TRUE(reading.read(1000).empty());
  }
  const std::vector<FinishedLine> lines = reading.finish_all();
  ASSERT_EQ(lines.size(), 1u);
  // As far as it came: the glyph cut in two reads as no glyph.
  EXPECT_EQ(lines[0].text, std::string("CQ CQ DE PA0X") + kUnknownGlyph);
}

// Audio handed over as the audio detector's recent audio would be.
class Tap {
 public:
  void push(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    samples_.insert(samples_.end(), samples.begin(), samples.end());
  }
  int64_t added() const {
    std::lock_guard lock(mutex_);
    return static_cast<int64_t>(samples_.size());
  }
  bool copy(int64_t end, std::span<float> out) const {
    std::lock_guard lock(mutex_);
    const auto from = end - static_cast<int64_t>(out.size());
    if (from < 0 || end > static_cast<int64_t>(samples_.size())) return false;
    std::copy_n(samples_.begin() + from, out.size(), out.begin());
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<float> samples_;
};

TEST(LiveReader, LogsEveryTransmissionAndSpotsTheCq) {
  const std::filesystem::path log =
      std::filesystem::temp_directory_path() / ("helltext-" + std::to_string(::getpid()) + ".log");
  std::filesystem::remove(log);
  std::string error;
  const auto spots = SpotServer::start("127.0.0.1", 0, error);
  ASSERT_TRUE(spots) << error;
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(spots->port());
  ::inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
  ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
  while (spots->clients() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  const std::vector<float> audio = band();
  Tap tap;
  double clock = kStart;
  std::mutex clock_mutex;
  {
    LiveReaderSettings settings;
    settings.log_path = log.string();
    settings.added = [&tap] { return tap.added(); };
    settings.copy = [&tap](int64_t end, std::span<float> out) { return tap.copy(end, out); };
    settings.tuned_hz = [] { return 1300.0; };
    settings.dial_hz = [] { return std::optional<double>(14070000); };
    settings.spots = spots.get();
    settings.spotter = "PA0ABC";
    settings.utc_now = [&] {
      std::lock_guard lock(clock_mutex);
      return clock;
    };
    LiveReader reader(settings);
    // Two seconds of audio at a time, each read before the next comes.
    constexpr size_t kChunk = 16000;
    for (size_t at = 0; at < audio.size(); at += kChunk) {
      const size_t n = std::min(kChunk, audio.size() - at);
      const uint64_t before = reader.readings();
      {
        std::lock_guard lock(clock_mutex);
        clock = kStart + static_cast<double>(at + n) / 8000;
      }
      tap.push(std::span<const float>(audio.data() + at, n));
      for (int i = 0; i < 2000 && reader.readings() == before && n == kChunk; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    for (int i = 0; i < 2000 && reader.tuned_text() != "PA0XYZ DE G4ABC K"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(reader.tuned_text(), "PA0XYZ DE G4ABC K");
  }
  std::ifstream file(log);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(),
            "2027-01-01 12:34:01Z 700 Hz 14070.700 kHz: CQ CQ DE PA0XYZ PA0XYZ K\n"
            "2027-01-01 12:34:02Z 1300 Hz 14071.300 kHz: PA0XYZ DE G4ABC K\n"
            "2027-01-01 12:34:17Z 700 Hz 14070.700 kHz: QRZ? DE PA0XYZ\n");
  // Both ended within one reading (two seconds at a time), so they are logged in the
  // order they began. The CQ and G4ABC are spotted; PA0XYZ's QRZ? is not spotted again.
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (received.find("G4ABC") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[1024];
    const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    received.append(buffer, static_cast<size_t>(got));
  }
  ::close(client);
  EXPECT_NE(received.find("DX de PA0ABC-#:  14070.7  PA0XYZ       FELDHELL CQ"), std::string::npos)
      << received;
  EXPECT_NE(received.find("DX de PA0ABC-#:  14071.3  G4ABC        FELDHELL      "),
            std::string::npos)
      << received;
  std::filesystem::remove(log);
}

}  // namespace
}  // namespace torvak::reader
