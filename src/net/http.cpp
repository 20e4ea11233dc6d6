// The transfer side of the HTTP client: Fetch and FetchOnce on libcurl.
//
// Each thread keeps one multi handle and one easy handle, so connections, DNS answers and
// TLS sessions are reused between the many small fetches of a site reader. Cookies, DNS
// and TLS sessions are shared by every thread through the cookie store's share handle.
// libcurl's own content decoding stays off: the body is kept as the server sent it.
#include "net/http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

#include "net/address.h"
#include "net/cookies.h"
#include "net/marked_body.h"
#include "net/reply_source.h"
#include "toolkit/codepage.h"
#include "toolkit/files.h"

namespace zentrow::net {

const char* const kUserAgent =
    "User-Agent:Mozilla/5.0 (Windows NT 5.1) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/38.0.2125.104 Safari/537.36";

UrlRequest::UrlRequest(Text address, Text savePath, uint32_t timeoutMs)
    : address(std::move(address)),
      savePath(std::move(savePath)),
      readTimeoutMs(timeoutMs),
      connectTimeoutMs(timeoutMs) {}

void UrlRequest::SetBody(std::string_view bytes) { body.assign(bytes.substr(0, bytes.find('\0'))); }

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kMaxRedirects = 20;
// Enough of a body's start to tell a text page from a picture behind a few blank lines.
constexpr size_t kHeadBytes = 256;

struct ProcessOptions {
  std::mutex mutex;
  std::string proxy;
  std::string caBundle;
};

ProcessOptions& Options() {
  static ProcessOptions* options = new ProcessOptions;  // fetching threads may outlive exit
  return *options;
}

// `prefix` in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
           return std::tolower(static_cast<unsigned char>(t)) == p;
         });
}

std::string Trim(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  return std::string(text.substr(begin, text.find_last_not_of(" \t\r") + 1 - begin));
}

// The handles one thread reuses for all its fetches.
class ThreadHandles {
 public:
  ThreadHandles() : share_(CookieStore::Instance().ShareHandle()), multi_(curl_multi_init()), easy_(curl_easy_init()) {}
  ~ThreadHandles() {
    curl_easy_cleanup(easy_);
    curl_multi_cleanup(multi_);
  }
  ThreadHandles(const ThreadHandles&) = delete;
  ThreadHandles& operator=(const ThreadHandles&) = delete;

  bool ok() const { return share_ && multi_ && easy_; }
  void* share() const { return share_; }
  CURLM* multi() const { return multi_; }
  CURL* easy() const { return easy_; }

 private:
  void* share_;
  CURLM* multi_;
  CURL* easy_;
};

ThreadHandles& Handles() {
  thread_local ThreadHandles handles;
  return handles;
}

// The state of one transfer, shared with libcurl's callbacks.
struct Transfer {
  Transfer(const UrlRequest& request, ReplacingFile* file) : request(request), file(file) {}

  const UrlRequest& request;
  ReplacingFile* file;  // the save path's temporary file, replacing it only when the fetch succeeded; null: the body is held
  MarkedBody body;
  Bytes headers;  // raw header lines of the latest reply
  bool headersChecked = false;
  bool refused = false;  // a size limit failed the reply
  bool endMarkerArrived = false;
  bool cookiesSet = false;
  uint64_t received = 0;
  bool replyStarted = false;  // the read time-out runs from the reply's first byte on
  Clock::time_point lastActivity = Clock::now();
  std::string head;  // the body's first bytes, for the text-page test
  curl_off_t seenDown = 0;
  curl_off_t seenUp = 0;

  uint64_t Length() const { return file ? received : body.size(); }
  static int64_t Limit(int32_t kb) { return static_cast<int64_t>(kb) * 1024; }
  bool AboveMaximum(uint64_t length) const {
    return request.maxSizeKb > 0 && static_cast<int64_t>(length) > Limit(request.maxSizeKb);
  }
  bool BelowMinimum(uint64_t length) const { return static_cast<int64_t>(length) < Limit(request.minSizeKb); }

  // The headers of the reply whose body is read: the compressed flag, the trimming and
  // the announced length.
  bool CheckHeaders() {
    headersChecked = true;
    const bool compressed = headers.find("gzip") != Bytes::npos;
    if (!compressed && request.savePath.empty()) body = MarkedBody(request.startMarker, request.endMarker);
    const size_t at = headers.find("Content-Length:");
    if (at == Bytes::npos) return true;
    size_t i = at + 15;
    while (i < headers.size() && (headers[i] == ' ' || headers[i] == '\t')) ++i;
    uint64_t announced = 0;
    for (; i < headers.size() && headers[i] >= '0' && headers[i] <= '9' && announced < (1ull << 60); ++i) {
      announced = announced * 10 + static_cast<unsigned>(headers[i] - '0');
    }
    refused = BelowMinimum(announced) || AboveMaximum(announced);
    return !refused;
  }
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  t.lastActivity = Clock::now();
  t.replyStarted = true;
  if (line.starts_with("HTTP/")) {  // a new reply: after an interim reply or a redirect
    t.headers.clear();
    t.headersChecked = false;
  }
  t.headers.append(line);
  if (StartsWithNoCase(line, "set-cookie:")) t.cookiesSet = true;
  return line.size();
}

// Returning less than the piece's length stops the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  t.lastActivity = Clock::now();
  if (!t.headersChecked && !t.CheckHeaders()) return 0;
  if (t.head.size() < kHeadBytes) t.head.append(data, std::min(length, kHeadBytes - t.head.size()));
  t.received += length;
  if (t.file) {
    // A file that cannot be written does not fail the fetch; it is only not kept.
    if (t.file->IsOpen() && !t.file->Write({data, length})) t.file->Discard();
  } else if (t.body.Add({data, length})) {
    t.endMarkerArrived = true;
    return 0;
  }
  if (t.AboveMaximum(t.Length()) || (!t.file && t.body.size() > kMaxHeldBodyBytes)) {
    t.refused = true;
    return 0;
  }
  return length;
}

int OnProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto& t = *static_cast<Transfer*>(user);
  if (down != t.seenDown || up != t.seenUp) {
    t.seenDown = down;
    t.seenUp = up;
    t.lastActivity = Clock::now();
  }
  return 0;
}

class HeaderList {
 public:
  ~HeaderList() { curl_slist_free_all(list_); }
  bool Add(const std::string& line) {
    curl_slist* grown = curl_slist_append(list_, line.c_str());
    if (grown) list_ = grown;
    return grown != nullptr;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

bool SendsBody(const UrlRequest& request) { return !request.body.empty() || request.verb == u"POST"; }

// The caller's header block, one line per CR LF, plus what keeps libcurl from adding
// headers the caller did not ask for (a form Content-Type, "Expect: 100-continue").
bool BuildHeaders(const UrlRequest& request, HeaderList& list) {
  const std::string block = ToUtf8(request.headers);
  bool contentType = false;
  for (size_t begin = 0; begin < block.size();) {
    const size_t end = std::min(block.find('\n', begin), block.size());
    std::string line = block.substr(begin, end - begin);
    begin = end + 1;
    if (line.ends_with('\r')) line.pop_back();
    if (line.find(':') == std::string::npos) continue;
    contentType = contentType || StartsWithNoCase(line, "content-type:");
    if (!list.Add(line)) return false;
  }
  if (SendsBody(request) && !contentType && !list.Add("Content-Type:")) return false;
  return list.Add("Expect:");
}

bool Configure(CURL* easy, void* share, const UrlRequest& request, const std::string& url, const HeaderList& headers,
               Transfer& transfer) {
  std::string proxy, caBundle;
  {
    auto& options = Options();
    std::lock_guard lock(options.mutex);
    proxy = options.proxy;
    caBundle = options.caBundle;
  }
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
  // libcurl 7.88 forgets the cookie-file list of the previous fetch on reset instead of
  // freeing it; clearing it first keeps the shared jar and frees the list.
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, static_cast<char*>(nullptr));
  curl_easy_reset(easy);
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, kMaxRedirects);
  // The header block is searched as raw HTTP/1.1 text ("Content-Length:", "charset=GBK").
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_USERAGENT, kUserAgent);
  set(CURLOPT_SHARE, share);
  set(CURLOPT_COOKIEFILE, "");  // the cookie engine, on the shared jar
  set(CURLOPT_HTTPHEADER, headers.get());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (!proxy.empty()) {
    set(CURLOPT_PROXY, proxy.c_str());
    set(CURLOPT_NOPROXY, "");  // the explicit proxy also wins over no_proxy
  }
  if (!caBundle.empty()) set(CURLOPT_CAINFO, caBundle.c_str());

  const std::string verb = ToUtf8(request.verb);
  if (SendsBody(request)) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    set(CURLOPT_POSTFIELDS, request.body.data());
    if (verb != "POST") set(CURLOPT_CUSTOMREQUEST, verb.c_str());
  } else if (verb == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else if (verb != "GET") {
    set(CURLOPT_CUSTOMREQUEST, verb.c_str());
  }

  set(CURLOPT_HEADERFUNCTION, OnHeader);
  set(CURLOPT_HEADERDATA, &transfer);
  set(CURLOPT_WRITEFUNCTION, OnBody);
  set(CURLOPT_WRITEDATA, &transfer);
  set(CURLOPT_XFERINFOFUNCTION, OnProgress);
  set(CURLOPT_XFERINFODATA, &transfer);
  set(CURLOPT_NOPROGRESS, 0L);
  return ok;
}

// How much longer a transfer that may be called off may run: 0 once it is cancelled or its
// total time is up, otherwise the time until it should look again (a cancel flag is looked
// at every 50 ms).
long AllowedMs(const UrlRequest& request, Clock::time_point started) {
  if (request.cancel && request.cancel->load()) return 0;
  long allowed = request.cancel ? 50 : 1000;
  if (request.totalTimeoutMs > 0) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    allowed = std::min<long>(allowed, std::max<long>(0, static_cast<long>(request.totalTimeoutMs) - spent));
  }
  return allowed;
}

// Drives the transfer. Until the reply begins, every step (connecting, sending the request,
// waiting for the server's answer) may stay idle for the connect time-out; from the reply's
// first byte on, the read time-out is the longest wait between two pieces. A request that
// may be called off also ends on its cancel flag and its total time.
CURLcode Run(CURLM* multi, CURL* easy, Transfer& transfer, const UrlRequest& request) {
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  bool timedOut = false;
  const Clock::time_point started = Clock::now();
  for (int running = 1;;) {
    if (curl_multi_perform(multi, &running) != CURLM_OK || !running) break;
    long waitMs = AllowedMs(request, started);
    if (waitMs == 0) {
      timedOut = true;
      break;
    }
    const uint32_t limitMs = transfer.replyStarted ? request.readTimeoutMs : request.connectTimeoutMs;
    if (limitMs > 0) {
      const auto idle =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - transfer.lastActivity).count();
      if (idle >= limitMs) {
        timedOut = true;
        break;
      }
      waitMs = std::min<long>(waitMs, static_cast<long>(limitMs - idle));
    }
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(waitMs), nullptr);
  }
  CURLcode result = CURLE_RECV_ERROR;  // stays when the transfer did not finish
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE) result = message->data.result;
  }
  curl_multi_remove_handle(multi, easy);
  return timedOut ? CURLE_OPERATION_TIMEDOUT : result;
}

// Why a transfer failed, as a user would be told.
Text FailureReason(CURLcode result) {
  switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return u"找不到服务器";
    case CURLE_COULDNT_CONNECT:
      return u"无法连接";
    case CURLE_OPERATION_TIMEDOUT:
      return u"连接超时";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return u"安全连接（TLS）失败";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return u"连接中断";
    case CURLE_TOO_MANY_REDIRECTS:
      return u"重定向过多";
    default:
      return u"网络错误：" + FromUtf8(curl_easy_strerror(result));
  }
}

#ifdef ZENTROW_FUZZING
std::mutex replySourceMutex;
ReplySource replySource;

ReplySource CurrentReplySource() {
  std::lock_guard lock(replySourceMutex);
  return replySource;
}

// The status code of the header block's last status line ("HTTP/1.1 404 Not Found").
long StatusOf(std::string_view headers) {
  const size_t line = headers.rfind("HTTP/");
  if (line == std::string_view::npos) return 0;
  const size_t blank = headers.find(' ', line);
  long status = 0;
  for (size_t i = blank == std::string_view::npos ? headers.size() : blank + 1;
       i < headers.size() && headers[i] >= '0' && headers[i] <= '9' && status < 1000; ++i) {
    status = status * 10 + (headers[i] - '0');
  }
  return status;
}

// A reply of the reply source, fed through the callbacks libcurl would call.
CURLcode Replay(const ReplySource& source, const UrlRequest& request, Transfer& transfer, long& status) {
  FakeReply reply;
  if (!source(request, reply)) return CURLE_COULDNT_CONNECT;
  const std::string_view headers = reply.headers;
  for (size_t begin = 0; begin < headers.size();) {
    const size_t end = std::min(headers.find('\n', begin), headers.size() - 1) + 1;
    std::string line(headers.substr(begin, end - begin));
    begin = end;
    OnHeader(line.data(), 1, line.size(), &transfer);
    if (StartsWithNoCase(line, "set-cookie:")) {
      line.erase(0, 11);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      CookieStore::Instance().SetCookie(request.address, line);
    }
  }
  status = StatusOf(transfer.headers);
  const size_t piece = reply.pieceSize > 0 ? reply.pieceSize : std::max<size_t>(reply.body.size(), 1);
  for (size_t at = 0; at < reply.body.size(); at += piece) {
    const size_t length = std::min(piece, reply.body.size() - at);
    if (OnBody(reply.body.data() + at, 1, length, &transfer) != length) return CURLE_WRITE_ERROR;
  }
  return CURLE_OK;
}
#endif

// One transfer. With a save path the body is left in `file`, still to be committed.
bool TransferOnce(const UrlRequest& request, UrlResponse& response, std::optional<ReplacingFile>& file) {
  response.body.clear();
  response.compressed = false;
  response.status = 0;
  response.failure.clear();
  response.startMarker = request.startMarker;
  response.endMarker = request.endMarker;
#ifdef ZENTROW_FUZZING
  const ReplySource source = CurrentReplySource();
#endif
  ThreadHandles& handles = Handles();
  if (!handles.ok()) return false;

  if (!request.savePath.empty()) {
    file.emplace(NativePath(request.savePath));  // the whole path, as every other file operation sees it
    // A file that cannot be created does not fail the fetch: the body is then held.
    if (!file->Create()) file.reset();
  }
  Transfer transfer(request, file ? &*file : nullptr);
  CURLcode result;
  long status = 0;
#ifdef ZENTROW_FUZZING
  if (source) {
    result = Replay(source, request, transfer, status);
  } else
#endif
  {
    HeaderList headers;
    const std::string url = EncodeAddress(request.address);
    if (!BuildHeaders(request, headers) ||
        !Configure(handles.easy(), handles.share(), request, url, headers, transfer)) {
      return false;
    }
    result = Run(handles.multi(), handles.easy(), transfer, request);
    curl_easy_getinfo(handles.easy(), CURLINFO_RESPONSE_CODE, &status);
  }
  if (result == CURLE_OK && !transfer.headersChecked) transfer.CheckHeaders();  // a reply without body

  const uint64_t length = transfer.Length();
  if (!transfer.headers.empty()) response.headers = FromCodePage(transfer.headers, CP_ANSI);
  response.compressed = transfer.headers.find("gzip") != Bytes::npos;
  response.body = transfer.body.Take();
  response.status = status;
  if (transfer.cookiesSet) CookieStore::Instance().Changed();

  const bool complete = result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer.endMarkerArrived);
  if (transfer.refused) response.failure = u"大小不符合设置";
  else if (!complete) response.failure = FailureReason(result);
  if (request.refuseErrorStatus && status >= 400) return false;
  if (request.refuseTextPages && IsTextPageBody(transfer.head)) return false;
  return complete && !transfer.refused && !transfer.BelowMinimum(length) && !transfer.AboveMaximum(length);
}

thread_local PageFailureLog* currentLog = nullptr;

// The acceptance checks of Fetch: minimum text length and retry marker.
bool Accepted(const UrlRequest& request, const UrlResponse& response, const std::optional<ReplacingFile>& file,
              unsigned options) {
  if (request.minTextLength == 0 && request.retryMarker.empty()) return true;
  const Bytes* body = &response.body;
  Bytes saved;
  if (file && file->IsOpen()) {
    if (!file->ReadBack(saved, kMaxHeldBodyBytes)) return false;
    body = &saved;
  }
  Bytes inflated;
  if ((options & FETCH_INFLATED_CHECKS) && response.compressed) {
    InflateGzip(body->data(), body->size(), inflated);  // a broken stream is judged by its part
    body = &inflated;
  }
  return body->size() > request.minTextLength &&
         (request.retryMarker.empty() || body->find(request.retryMarker) == Bytes::npos);
}

}  // namespace

bool FetchOnce(const UrlRequest& request, UrlResponse& response, unsigned) {
  std::optional<ReplacingFile> file;
  if (!TransferOnce(request, response, file)) return false;
  if (file) file->Commit();
  return true;
}

bool Fetch(const UrlRequest& request, UrlResponse& response, unsigned options) {
  for (unsigned attempt = 0; attempt < request.attempts; ++attempt) {
    std::optional<ReplacingFile> file;
    if (TransferOnce(request, response, file) && Accepted(request, response, file, options)) {
      if (file) file->Commit();
      PageFailureLog::Note(request.address, response, true);
      return true;
    }
    file.reset();
    if (request.cancel && request.cancel->load()) break;  // called off: no further attempt
    PauseFor(std::chrono::seconds(request.pauseSeconds));
  }
  PageFailureLog::Note(request.address, response, false);
  return false;
}

PageFailureLog::PageFailureLog() : outer_(currentLog) { currentLog = this; }

PageFailureLog::~PageFailureLog() { currentLog = outer_; }

std::vector<PageFailure> PageFailureLog::Failures(bool withStatus) const {
  std::vector<PageFailure> failures;
  for (const Entry& entry : entries_) {
    if (withStatus || !entry.status) failures.push_back(entry.failure);
  }
  return failures;
}

void PageFailureLog::Note(TextView address, const UrlResponse& response, bool fetched) {
  PageFailureLog* log = currentLog;
  if (!log) return;
  Entry entry{{Text(address), Text()}, false};
  if (!fetched) {
    // A reply the acceptance checks refused (too short, a retry marker) was read: the
    // reader judges its text.
    if (response.failure.empty() && response.status > 0 && response.status < 400) return;
    entry.failure.reason = response.failure.empty() ? Text(u"无法读取") : response.failure;
    if (response.failure.empty() && response.status >= 400) {
      entry.failure.reason = u"网站返回错误 " + NumberText(response.status);
      entry.status = true;
    }
  } else if (response.status >= 400) {
    entry.failure.reason = u"网站返回错误 " + NumberText(response.status);
    entry.status = true;
  } else {
    return;
  }
  ++log->count_;
  if (log->entries_.size() < kKept) log->entries_.push_back(std::move(entry));
}

void PauseFor(std::chrono::milliseconds pause) {
#ifdef ZENTROW_FUZZING
  (void)pause;  // replies come at once; a fuzz run must not sleep
#else
  std::this_thread::sleep_for(pause);
#endif
}

#ifdef ZENTROW_FUZZING
void SetReplySource(ReplySource source) {
  std::lock_guard lock(replySourceMutex);
  replySource = std::move(source);
}
#endif

std::optional<std::chrono::milliseconds> RetryAfter(const UrlResponse& response) {
  // The header of the final reply: its value up to the line's end, blanks trimmed.
  const std::string block = ToUtf8(response.headers);
  std::string value;
  for (size_t begin = 0; begin < block.size();) {
    const size_t end = std::min(block.find('\n', begin), block.size());
    const std::string_view line(block.data() + begin, end - begin);
    begin = end + 1;
    if (StartsWithNoCase(line, "retry-after:")) value = Trim(line.substr(12));
  }
  if (value.empty()) return std::nullopt;
  using std::chrono::milliseconds;
  if (value.find_first_not_of("0123456789") == std::string::npos) {
    if (value.size() > 9) return milliseconds::max();  // longer than any pause we keep to
    return milliseconds(std::stoll(value) * 1000);
  }
  const time_t when = curl_getdate(value.c_str(), nullptr);
  if (when < 0) return std::nullopt;
  const time_t now = std::time(nullptr);
  return milliseconds(when > now ? static_cast<int64_t>(when - now) * 1000 : 0);
}

Text GetCookieText(TextView address) { return CookieStore::Instance().CookieText(address); }

void SetProxy(const std::string& proxy) {
  auto& options = Options();
  std::lock_guard lock(options.mutex);
  options.proxy = proxy;
}

void SetCaBundle(const std::string& path) {
  auto& options = Options();
  std::lock_guard lock(options.mutex);
  options.caBundle = path;
}

}  // namespace zentrow::net
