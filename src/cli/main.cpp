// zentrow-cli: the command-line front end of the album downloader.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "sites/sites.h"

namespace {

std::atomic<int> interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free);  // set from a signal handler

// The first SIGINT or SIGTERM asks the run to stop as the stop button would; a second one
// ends the program at once (pictures under way are left as temporary files only).
extern "C" void OnSignal(int number) {
  int none = 0;
  if (!interrupted.compare_exchange_strong(none, number)) ::_exit(zentrow::CLI_SIGNALLED + number);
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  const std::vector<std::string> args(argv + 1, argv + argc);
  zentrow::CliIo io{std::cout, std::cerr, std::cin, ::isatty(STDERR_FILENO) == 1, ::isatty(STDIN_FILENO) == 1};
  io.interrupt = &interrupted;
  const int status = zentrow::RunCli(args, zentrow::ProductionSites(), io);
  std::cout.flush();
  return status;
}
