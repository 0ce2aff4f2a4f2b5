// A live run: the station in a window, on real time (host/live/live_run.h).
#include "host/live/live_run.h"

#include <memory>

#include "app/options.h"
#include "host/sim/sim_band.h"
#include "program/program.h"
#include "shell/main_menu.h"

namespace torvak {

int run_live(const HostOptions& options) {
  const std::unique_ptr<SimBand> band = build_band(options);
  LiveRunOptions live;
  live.lpt_base = options.lpt_base;
  live.parport = options.parport;
  live.port_log = options.port_log;
  live.receiver = band.get();
  LiveRun run(std::move(live));
  return run.run([](Pc& pc) {
    const auto program = std::make_unique<Program>(pc);
    run_program(*program);
  });
}

}  // namespace torvak
