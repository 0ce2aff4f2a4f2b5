// SPDX-License-Identifier: GPL-3.0-or-later
// A whole live run on SDL's offscreen driver (as a user may choose it): the window
// shows the emulated screen pixel for pixel, and SIGTERM leaves the clean way.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/live/live_window.h"
#include "host/live/window_geometry.h"
#include "shell/main_menu.h"
#include "sim_machine.h"

namespace torvak {
namespace {

// The start menu as the simulated PC shows it.
std::vector<uint32_t> simulated_menu() {
  test::SimMachine m;
  std::vector<uint32_t> menu;
  m.host.at(test::SimMachine::seconds(1.5), [&](Pc& pc) {
    pc.snapshot_rgb(menu);
    pc.request_quit();
  });
  try {
    run_program(m.program);
  } catch (const HostQuit&) {
  }
  return menu;
}

// Whether a picture the offscreen driver saved shows `screen` (640 x 400), enlarged by a
// whole factor, where the window's layout puts it beside the receive history.
bool shows(const std::filesystem::path& bmp, const std::vector<uint32_t>& screen) {
  SDL_Surface* loaded = SDL_LoadBMP(bmp.c_str());
  if (loaded == nullptr) return false;  // still being written
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(loaded);
  if (rgb == nullptr) return false;
  const WindowLayout layout = lay_out_window({640, 400}, {rgb->w, rgb->h},
                                             DockContent{false, LiveWindow::kHistoryDefaultWidth});
  const int k = layout.scale;
  const PixelRect& area = layout.screen;
  bool same = k > 0 && layout.history.width > 0 && area.width == 640 * k && area.height == 400 * k;
  for (int y = 0; same && y < area.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(rgb->pixels) + static_cast<ptrdiff_t>(area.y + y) * rgb->pitch);
    for (int x = 0; same && x < area.width; ++x) {
      same = (row[area.x + x] & 0xFFFFFF) == screen[static_cast<size_t>(y / k * 640 + x / k)];
    }
  }
  SDL_FreeSurface(rgb);
  return same;
}

TEST(LiveRun, TheWindowShowsTheEmulatedScreenAndSigtermLeavesTheCleanWay) {
  const char* torvak = std::getenv("TORVAK_BIN");
  ASSERT_NE(torvak, nullptr);
  const std::vector<uint32_t> menu = simulated_menu();
  ASSERT_EQ(menu.size(), 640u * 400u);

  test::TempDir dir;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_VIDEO_OFFSCREEN_SAVE_FRAMES", "1", 1);  // each update as a BMP file
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
    execl(torvak, torvak, static_cast<char*>(nullptr));
    _exit(127);
  }

  // Waits for the menu to be shown, however slow the machine (a sanitizer build).
  bool shown = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!shown && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::filesystem::path> saved;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().extension() == ".bmp") saved.push_back(entry.path());
    }
    std::sort(saved.begin(), saved.end());
    shown = !saved.empty() && shows(saved.back(), menu);
  }
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);

  EXPECT_TRUE(shown) << "the window never showed the start menu";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(dir.exists("Torvak.ini")) << "settings saved at the end";
  // Nothing on stderr but that there is no sound device, where there is none.
  std::istringstream lines(dir.read("stderr.txt"));
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.rfind("torvak: no sound device", 0), 0u) << line;
  }
}

}  // namespace
}  // namespace torvak
