// SPDX-License-Identifier: GPL-3.0-or-later
#include "pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace torvak::test {

namespace {

// Runs a private PulseAudio server and its player and recorder as child processes. The constructor
// makes a scratch directory, points the client environment at it, forks the server and polls its
// socket until a connection succeeds. Playing and recording then start paplay and parec through
// spawn, and wait_for collects children with a time limit. Stopping ends the recorder, then the
// server, then removes the directory and the environment variables. The environment belongs to the
// whole process, so two servers at once would redirect each other's clients.
bool takes_connections(const std::filesystem::path& socket_path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and the last byte is left alone, so the path stays terminated.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// In a child: standard output to `out` (empty: /dev/null), standard input and error from
// and to /dev/null, so that a test run waits for no pipe the child holds; and the child
// ends with the thread that started it, so that a test that dies leaves no server behind.
void detach_output(const std::filesystem::path& out) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int null = open("/dev/null", O_RDWR);
  const int fd = out.empty() ? null : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // 127 is also the status for a program that cannot be run. _exit leaves without running the exit
  // handlers or flushing the buffers copied from the test process.
  if (null < 0 || fd < 0) _exit(127);
  dup2(null, STDIN_FILENO);
  dup2(fd, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
}

}  // namespace

// Returns the child's pid, or -1 when fork fails. A program that cannot be run is not noticed
// here: it shows later as exit status 127 from wait_for.
pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& out) {
  std::vector<char*> args;
  // The pointers borrow argv's strings, which stay valid in the child because fork copies the
  // memory.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    detach_output(out);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Polls every 10 ms, since waitpid itself has no time limit. A child that ended by a signal gives
// -1, just as one that ran out of time does.
int wait_for(pid_t pid, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      // Collects the killed child, so that no zombie is left.
      waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A destructor doesn't run for a constructor that throws, so once the directory exists each
// failure below cleans up before throwing.
PulseServer::PulseServer() {
  std::string dir = (std::filesystem::temp_directory_path() / "torvak-pulse-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("no scratch directory");
  dir_ = dir;
  const std::filesystem::path socket_path = dir_ / "native";
  const std::filesystem::path log = dir_ / "server.log";
  // Without this a client that finds no server could start one of its own.
  std::ofstream(dir_ / "client.conf") << "autospawn = no\n";
  // The clients (SDL in this process, paplay, parec, torvak) find the server by these.
  setenv("PULSE_SERVER", ("unix:" + socket_path.string()).c_str(), 1);
  setenv("PULSE_CLIENTCONFIG", (dir_ / "client.conf").c_str(), 1);
  setenv("PULSE_COOKIE", (dir_ / "cookie").c_str(), 1);

  const auto sink = [](const char* name, const char* description) {
    return std::string("module-null-sink sink_name=") + name +
           " rate=48000 channels=1 format=s16le sink_properties='device.description=\"" +
           description + "\"'";
  };
  // -n skips the default startup script, so only the modules given here are loaded, in this order:
  // the remapped source needs the receive sink's monitor to exist. The idle time of -1 keeps the
  // server running while no client is connected.
  const std::vector<std::string> argv = {
      "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
      "--realtime=no", "--high-priority=no", "--log-target=file:" + log.string(), "-L",
      sink(kReceiveSinkName, "Torvak receive sink"), "-L", sink(kTransmitSinkName, kTransmitSink),
      "-L",
      std::string("module-remap-source source_name=torvak_rx_in master=") + kReceiveSinkName +
          ".monitor channels=1 source_properties='device.description=\"" + kReceiveSource + "\"'",
      // Last: once it takes connections, every device is there.
      "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_path.string()};
  // Forked here and not through spawn, because the child needs environment settings that must not
  // reach the test process.
  server_ = fork();
  if (server_ == 0) {
    // Its home, configuration and runtime files in the scratch directory: a server as
    // root runs as any user's would.
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", dir_.c_str(), 1);
    setenv("PULSE_STATE_PATH", dir_.c_str(), 1);
    detach_output({});
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp("pulseaudio", args.data());
    _exit(127);
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    int status = 0;
    // The server ended before taking connections. It has been collected by this call, so its pid
    // is forgotten and never signalled.
    if (waitpid(server_, &status, WNOHANG) == server_) {
      server_ = -1;
      // The log is read before the directory that holds it is removed.
      const std::string why = WIFEXITED(status) && WEXITSTATUS(status) == 127
                                  ? "pulseaudio not found (scripts/install-deps.sh)"
                                  : "pulseaudio ended at start: " + read_all(log);
      std::filesystem::remove_all(dir_);
      throw std::runtime_error(why);
    }
    if (takes_connections(socket_path)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Read first here too: stop() deletes the log.
  const std::string why = "pulseaudio did not start: " + read_all(log);
  stop();
  throw std::runtime_error(why);
}

PulseServer::~PulseServer() { stop(); }

void PulseServer::stop() {
  // The recorder goes first, while the server it reads from is still up.
  stop_recording();
  if (server_ > 0) {
    kill(server_, SIGTERM);
    if (wait_for(server_, std::chrono::seconds(5)) < 0) waitpid(server_, nullptr, WNOHANG);
    server_ = -1;
  }
  // With an error code remove_all reports failures there instead of throwing, which matters in a
  // destructor.
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  // An empty path marks the directory as gone, so a repeated stop() removes nothing.
  dir_.clear();
  for (const char* name : {"PULSE_SERVER", "PULSE_CLIENTCONFIG", "PULSE_COOKIE"}) unsetenv(name);
}

bool PulseServer::play(const std::filesystem::path& file, std::chrono::seconds limit) const {
  const pid_t player = spawn({"paplay", std::string("--device=") + kReceiveSinkName, file});
  // True only for exit status 0; a failed fork, a signal or a timeout all give false.
  return player > 0 && wait_for(player, limit) == 0;
}

void PulseServer::start_recording(const std::filesystem::path& raw) {
  // Only one recorder is tracked, so an earlier one is ended before its pid is overwritten.
  stop_recording();
  recorder_ = spawn({"parec", std::string("--device=") + kTransmitSinkName + ".monitor",
                     "--format=s16le", "--rate=48000", "--channels=1", "--latency-msec=20"},
                    raw);
}

void PulseServer::stop_recording() {
  if (recorder_ <= 0) return;
  kill(recorder_, SIGTERM);
  // Once this returns the recorder has ended, so the raw file no longer grows.
  wait_for(recorder_, std::chrono::seconds(5));
  recorder_ = -1;
}

}  // namespace torvak::test
