#include "support/loopback_aria2.h"

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

#include "support/loopback_nginx.h"
#include "support/temp_dir.h"

extern char** environ;

namespace zentrow::test {
namespace {

namespace fs = std::filesystem;
constexpr const char* kAria2 = "/usr/bin/aria2c";

}  // namespace

LoopbackAria2::LoopbackAria2() {
  std::string pattern = (fs::temp_directory_path() / "zentrow-aria2-XXXXXX").string();
  if (mkdtemp(pattern.data())) folder_ = pattern;
}

LoopbackAria2::~LoopbackAria2() {
  if (daemon_ > 0) {
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
  }
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

bool LoopbackAria2::Available() { return fs::exists(kAria2); }

pid_t LoopbackAria2::Spawn(std::vector<std::string> args) {
  // Nothing of the user's configuration; pictures through the fake web, one connection
  // each, written whole under the name given.
  const std::vector<std::string> common = {"--no-conf=true",
                                           "--console-log-level=warn",
                                           "--summary-interval=0",
                                           "--file-allocation=none",
                                           "--auto-file-renaming=false",
                                           "--allow-overwrite=true",
                                           "--max-tries=2",
                                           "--retry-wait=1",
                                           "--split=1",
                                           "--max-connection-per-server=1",
                                           "--disable-ipv6=true",
                                           std::string("--dir=") + (folder_ / "default").string(),
                                           std::string("--log=") + (folder_ / "aria2.log").string(),
                                           "--log-level=notice"};
  args.insert(args.begin() + 1, common.begin(), common.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string out = (folder_ / "output.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  if (posix_spawn(&pid, kAria2, &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int LoopbackAria2::RunInputFile(const std::string& inputFile, const std::string& proxy) {
  if (!Available() || folder_.empty()) return -1;
  const pid_t pid = Spawn({"aria2c", std::string("--input-file=") + inputFile, std::string("--all-proxy=") + proxy});
  if (pid <= 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool LoopbackAria2::StartDaemon(const std::string& secret, const std::string& proxy) {
  if (!Available() || folder_.empty()) return false;
  port_ = LoopbackNginx::FreePort();
  daemon_ = Spawn({"aria2c", "--enable-rpc=true", "--rpc-listen-all=false",
                   std::string("--rpc-listen-port=") + std::to_string(port_), std::string("--rpc-secret=") + secret,
                   std::string("--all-proxy=") + proxy});
  if (daemon_ <= 0) return false;
  for (int i = 0; i < 500; ++i) {
    if (LoopbackNginx::Listening(port_)) return true;
    if (waitpid(daemon_, nullptr, WNOHANG) == daemon_) {  // it gave up
      daemon_ = 0;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string LoopbackAria2::Endpoint() const {
  std::string endpoint = "http://127.0.0.1:";
  endpoint += std::to_string(port_);
  return endpoint + "/jsonrpc";
}

bool LoopbackAria2::WaitIdle(const std::string& secret, std::chrono::seconds timeout) {
  httplib::Client client("127.0.0.1", port_);
  std::string body = R"({"jsonrpc":"2.0","id":"t","method":"aria2.getGlobalStat","params":["token:)";
  body += secret;
  body += "\"]}";
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    const auto reply = client.Post("/jsonrpc", body, "application/json");
    if (reply && reply->body.find(R"("numActive":"0")") != std::string::npos &&
        reply->body.find(R"("numWaiting":"0")") != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string LoopbackAria2::Logs() const { return ReadFile(folder_ / "output.log") + ReadFile(folder_ / "aria2.log"); }

}  // namespace zentrow::test
