#include "net/aria2_rpc.h"

#include <curl/curl.h>

#include <nlohmann/json.hpp>

namespace zentrow::net {
namespace {

using Json = nlohmann::json;

constexpr long kConnectTimeoutMs = 10000;
constexpr long kCallTimeoutMs = 30000;
// An answer is a few hundred bytes; a longer one is no aria2 answer.
constexpr size_t kMaxAnswerBytes = 1u << 20;

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto& answer = *static_cast<std::string*>(user);
  if (answer.size() + size * count > kMaxAnswerBytes) return 0;  // ends the transfer
  answer.append(data, size * count);
  return size * count;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

bool Aria2Rpc::IsEndpoint(const std::string& endpoint) {
  const size_t scheme = StartsWith(endpoint, "http://") ? 7 : StartsWith(endpoint, "https://") ? 8 : 0;
  return scheme > 0 && endpoint.size() > scheme && endpoint[scheme] != '/' &&
         endpoint.find_first_of(" \t\r\n") == std::string::npos;
}

Aria2Rpc::Aria2Rpc(std::string endpoint, std::string secret) : endpoint_(std::move(endpoint)), secret_(std::move(secret)) {
  // aria2's RPC path, when only the host (and port) is given.
  const size_t host = endpoint_.find("://");
  if (host != std::string::npos) {
    const size_t path = endpoint_.find('/', host + 3);
    if (path == std::string::npos) endpoint_ += "/jsonrpc";
    else if (path == endpoint_.size() - 1) endpoint_ += "jsonrpc";
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  curl_ = curl_easy_init();
}

Aria2Rpc::~Aria2Rpc() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

bool Aria2Rpc::Call(const std::string& method, const Json& params, Json& result, std::string& error) {
  CURL* curl = static_cast<CURL*>(curl_);
  reached_ = false;
  if (!curl) {
    error = "cannot make a connection handle";
    return false;
  }
  Json all = Json::array();
  if (!secret_.empty()) all.push_back("token:" + secret_);
  for (const Json& param : params) all.push_back(param);
  const Json request = {{"jsonrpc", "2.0"}, {"id", "zentrow-" + std::to_string(++calls_)}, {"method", method}, {"params", all}};
  // Names and folders are text of ours; anything that is no UTF-8 becomes U+FFFD.
  const std::string body = request.dump(-1, ' ', false, Json::error_handler_t::replace);

  std::string answer;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, endpoint_.c_str());
  curl_easy_setopt(curl, CURLOPT_PROXY, "");  // the daemon is reached directly
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kCallTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);
  reached_ = code == CURLE_OK;
  if (code != CURLE_OK) {
    error = "cannot reach the aria2 daemon at " + endpoint_ + ": " + curl_easy_strerror(code);
    return false;
  }

  // aria2 answers a refused call with an error object, under an HTTP error status.
  const Json reply = Json::parse(answer, nullptr, false);
  if (reply.is_object() && reply.contains("error")) {
    // Plain values only: an answer nested deep enough could exhaust the stack when written.
    const Json& refusal = reply["error"];
    std::string message = refusal.is_object() && refusal.contains("message") && refusal["message"].is_string()
                              ? refusal["message"].get<std::string>()
                              : std::string("(no message)");
    if (refusal.is_object() && refusal.contains("code") && refusal["code"].is_number_integer()) {
      message += " (code ";
      message += refusal["code"].dump();
      message += ")";
    }
    error = "the aria2 daemon at " + endpoint_ + " refused " + method + ": " + message;
    return false;
  }
  if (status != 200 || !reply.is_object() || !reply.contains("result")) {
    error = "the aria2 daemon at " + endpoint_ + " gave no answer to " + method + " (HTTP status " +
            std::to_string(status) + ")";
    return false;
  }
  result = reply["result"];
  return true;
}

bool Aria2Rpc::AddUri(const Aria2Download& download, std::string& error) {
  Json options = {{"dir", download.dir}, {"out", download.out}};
  if (!download.headers.empty()) options["header"] = download.headers;
  Json result;
  return Call("aria2.addUri", Json::array({Json::array({download.uri}), options}), result, error);
}

}  // namespace zentrow::net
