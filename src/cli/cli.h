// zentrow-cli: the engine driven from the command line (list, download, settings).
//
// The program is RunCli over the production site table and the process's own streams;
// tests run it in-process with their own table and string streams.
#pragma once

#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/site_table.h"

namespace zentrow {

// Exit statuses.
inline constexpr int CLI_DONE = 0;
inline constexpr int CLI_NO_ALBUM = 1;         // the listing found no album
inline constexpr int CLI_USAGE = 2;            // bad command line, settings or save path
inline constexpr int CLI_PICTURES_FAILED = 3;  // some pictures could not be saved
inline constexpr int CLI_PAGE_FAILED = 4;      // a page of the site could not be read; what could be read was done
// Stopped by a signal (SIGINT, SIGTERM): 128 + the signal's number, as a shell reports it.
inline constexpr int CLI_SIGNALLED = 128;

struct CliIo {
  std::ostream& out;  // results: album rows, download summaries, settings
  std::ostream& err;  // prefixed status lines, messages, questions, errors
  std::istream& in;   // answers to questions when it is a terminal
  bool errIsTerminal = false;  // progress is redrawn in place on one line
  bool inIsTerminal = false;   // questions are asked instead of answered No
  // Set to a signal's number when the user interrupts (SIGINT, SIGTERM): the listing or
  // download stops as the stop button stops it. Null: no signals are watched.
  const std::atomic<int>* interrupt = nullptr;
};

// The worst of two exit statuses: 2 > 4 > 3 > 1 > 0 (the signal statuses are returned apart).
int WorstStatus(int a, int b);

// `args` are the arguments after the program name. Returns the exit status.
int RunCli(const std::vector<std::string>& args, const SiteTable& sites, const CliIo& io);

}  // namespace zentrow
