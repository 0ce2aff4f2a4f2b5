// SPDX-License-Identifier: GPL-3.0-or-later
#include "virtual_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace torvak::test {

namespace {

// Runs an X server for a test as a child process, with a window manager as a second one when
// asked, and reads back pixels of its root window. The constructor learns the display number
// through a pipe, connects, then polls until the window manager maps a probe window. When a step
// fails display_ is left null, so a caller checks up() before pixel(). Child processes already
// started outlive such a failure until the destructor ends them.
Display* x(void* display) { return static_cast<Display*>(display); }

// The child closes inherited descriptors 3 to 255 except keep_fd, which is how Xvfb keeps the pipe
// end it reports on. _exit(127) is reached when execvp fails, and skips the exit handlers copied
// from the parent.
pid_t spawn(const std::vector<std::string>& args, int keep_fd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  for (int fd = 3; fd < 256; ++fd) {
    if (fd != keep_fd) close(fd);
  }
  // Their chatter is not the test's.
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  execvp(argv[0], argv.data());
  _exit(127);
}

// The guard matters because kill() with 0 or -1 would signal a whole group of processes or more.
// waitpid blocks until the child has gone, so no zombie stays.
void end(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

bool on_path(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

}  // namespace

bool VirtualDisplay::available(bool window_manager) {
  return on_path("Xvfb") && (!window_manager || on_path("openbox"));
}

VirtualDisplay::VirtualDisplay(int width, int height, bool window_manager) {
  int fds[2];
  if (pipe(fds) != 0) return;
  server_ =
      spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
             std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
            fds[1]);
  // With the parent's write end closed, a server that dies before reporting makes read() return 0
  // instead of blocking, and the number stays empty.
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
  if (display_ == nullptr || !window_manager) return;
  // openbox inherits DISPLAY from this process, so it must be set before the spawn.
  setenv("DISPLAY", name_.c_str(), 1);
  window_manager_ = spawn({"openbox", "--sm-disable"});
  // Until it has taken the root window over and maps the windows it is asked to: a
  // window created while it is still starting is never mapped, and SDL waits for that.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!window_manager_ready() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  bool maps = false;
  // The probe tells something only once a manager owns the root window, since without one the
  // server maps windows unaided. Both loops share the same ten-second limit.
  while (window_manager_ready() && !maps && std::chrono::steady_clock::now() < until) {
    maps = maps_a_window();
  }
  if (!maps) {
    XCloseDisplay(x(display_));
    display_ = nullptr;
  }
}

VirtualDisplay::~VirtualDisplay() {
  if (display_ != nullptr) XCloseDisplay(x(display_));
  end(window_manager_);
  end(server_);
}

bool VirtualDisplay::window_manager_ready() const {
  const Atom check = XInternAtom(x(display_), "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // A missing property, or one of another type, leaves items at 0.
  XGetWindowProperty(x(display_), DefaultRootWindow(x(display_)), check, 0, 1, False, XA_WINDOW,
                     &type, &format, &items, &after, &data);
  if (data != nullptr) XFree(data);
  return items == 1;
}

bool VirtualDisplay::maps_a_window() const {
  Display* d = x(display_);
  const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 16, 16, 0, 0, 0);
  XSelectInput(d, probe, StructureNotifyMask);
  XMapWindow(d, probe);
  XFlush(d);
  bool mapped = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (!mapped && std::chrono::steady_clock::now() < until) {
    XEvent event;
    if (XCheckTypedWindowEvent(d, probe, MapNotify, &event)) {
      mapped = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  XDestroyWindow(d, probe);
  // Discards events still queued for the probe, so the next probe starts with an empty queue.
  XSync(d, True);
  return mapped;
}

uint32_t VirtualDisplay::pixel(int px, int py) const {
  XImage* image =
      XGetImage(x(display_), DefaultRootWindow(x(display_)), px, py, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 0xDEAD;
  const auto value = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
  XDestroyImage(image);
  return value;
}

}  // namespace torvak::test
