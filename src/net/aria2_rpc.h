// A client of aria2's JSON-RPC interface (aria2c --enable-rpc), through which pictures are
// handed to an aria2 daemon on this or another machine instead of being fetched here.
//
// The daemon is reached directly, never through the proxy the sites are read through, and
// without the sites' cookies. One client serves one thread at a time; it keeps its
// connection between calls.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zentrow::net {

struct Aria2Download {
  std::string uri;                   // one address (aria2 takes more as mirrors of one file)
  std::string dir;                   // the folder it is saved in, absolute
  std::string out;                   // the file name in that folder
  std::vector<std::string> headers;  // request header lines ("Referer: http://...")
};

class Aria2Rpc {
 public:
  // `endpoint`: "http://host:port/jsonrpc" (a bare "http://host:port" gets "/jsonrpc");
  // `secret`: the daemon's --rpc-secret, empty when it has none.
  Aria2Rpc(std::string endpoint, std::string secret);
  ~Aria2Rpc();
  Aria2Rpc(const Aria2Rpc&) = delete;
  Aria2Rpc& operator=(const Aria2Rpc&) = delete;

  // Whether the endpoint is an http:// or https:// address.
  static bool IsEndpoint(const std::string& endpoint);
  const std::string& Endpoint() const { return endpoint_; }

  // aria2.addUri with the options dir, out and header. False when the daemon could not be
  // reached or refused the call; `error` then says which and why.
  bool AddUri(const Aria2Download& download, std::string& error);

  // Any method; `params` without the secret, which is put first. `result` receives the
  // answer's "result".
  bool Call(const std::string& method, const nlohmann::json& params, nlohmann::json& result, std::string& error);
  // Whether the last call reached the daemon (a failure then was its refusal).
  bool Reached() const { return reached_; }

 private:
  std::string endpoint_;
  std::string secret_;
  void* curl_ = nullptr;
  unsigned long calls_ = 0;
  bool reached_ = false;
};

}  // namespace zentrow::net
