// SPDX-License-Identifier: GPL-3.0-or-later
// The host options as any words (one a line), through the parser and the checks of the
// files they name, as main() takes them before anything runs: no exception escapes, a
// refusal is one line, and options taken hold only values the runs can use.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"
#include "fuzz_session.h"

namespace torvak::fuzz {
namespace {

bool finite_within(const std::optional<double>& value, double lo, double hi) {
  return !value || (std::isfinite(*value) && *value >= lo && *value <= hi);
}

}  // namespace
}  // namespace torvak::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace torvak;
  using namespace torvak::fuzz;
  std::vector<std::string> words{"torvak"};
  const std::string text = bytes_of(data, size);
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::string error;
  const std::optional<HostOptions> options =
      parse_host_options(static_cast<int>(words.size()), argv.data(), error);
  if (!options) {
    require(!error.empty(), "a refusal says why");
    return 0;
  }
  if (options->help) return 0;
  const AudioOptions& audio = options->audio;
  require(finite_within(audio.tone_hz, kLowestToneHz, kHighestToneHz), "--tone in range");
  require(finite_within(audio.shift_hz, 0, 1000), "--shift in range");
  require(finite_within(audio.tx_edge_ms, 0, 50), "--tx-edge-ms in range");
  require(finite_within(options->slant_ppm, -100000, 100000), "--slant in range");
  require(std::isfinite(audio.rx_ppm), "--rx-ppm finite");
  require(!options->render_count || *options->render_count > 0, "--count at least 1");
  require(options->render.empty() || options->render.size() == 2, "--render takes two names");
  for (const std::string& name : options->render) require(!name.empty(), "--render names files");
  require(!options->headless || !options->script.empty(), "a headless run has its script");
  return 0;
}
