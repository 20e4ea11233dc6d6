// A real aria2c for the tests that hand it pictures: once over an input file, or as a
// JSON-RPC daemon on a free loopback port with a secret. It fetches through the fake web
// (as its proxy), in a folder of its own that goes with the object.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace zentrow::test {

class LoopbackAria2 {
 public:
  LoopbackAria2();   // makes the folder for its log
  ~LoopbackAria2();  // stops the daemon and removes the folder
  LoopbackAria2(const LoopbackAria2&) = delete;
  LoopbackAria2& operator=(const LoopbackAria2&) = delete;

  static bool Available();  // aria2c is installed

  // Runs aria2c over the input file until it ends; its exit status (-1: it did not run).
  int RunInputFile(const std::string& inputFile, const std::string& proxy);
  // Starts `aria2c --enable-rpc` with the secret; true once it listens.
  bool StartDaemon(const std::string& secret, const std::string& proxy);
  std::string Endpoint() const;  // "http://127.0.0.1:<port>/jsonrpc"
  // Waits until the daemon has no download active or waiting; false after `timeout`.
  bool WaitIdle(const std::string& secret, std::chrono::seconds timeout);
  // What aria2c wrote, for failure messages.
  std::string Logs() const;

 private:
  pid_t Spawn(std::vector<std::string> args);

  std::filesystem::path folder_;
  pid_t daemon_ = 0;
  int port_ = 0;
};

}  // namespace zentrow::test
