// The process-wide cookie store shared by every fetch, every thread and the login browser.
//
// Persistent cookies are kept in the working folder as "cookies.txt" (Netscape cookie-file
// format, mode 0600), rewritten after every change; session cookies live in memory for
// the run only, as a browser keeps them. Programs sharing the file (the window and
// zentrow-cli) merge their changes under a lock ("cookies.txt.lock"), cookie by cookie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/text.h"

namespace zentrow::net {

// One cookie with everything a browser keeps of it (what another browser's profile holds).
struct CookieRecord {
  std::string domain;     // the host or domain, without a leading dot
  bool hostOnly = true;   // sent to exactly this host; otherwise to the domain and every host below it
  std::string path = "/";
  bool secure = false;
  bool httpOnly = false;
  int64_t expires = 0;    // seconds since 1970; 0: a session cookie
  std::string name;
  std::string value;
};

class CookieStore {
 public:
  static CookieStore& Instance();

  // Loads `folder`/cookies.txt (when present) and persists there from now on.
  // Without a call, cookies live in memory only.
  void Open(const std::string& folder);

  // What a browser would send to the address (domain, path, secure flag, expiry matched):
  // "name=value; name2=value2", empty when none.
  Text CookieText(TextView address);
  // Stores a cookie as if `address` had answered with "Set-Cookie: <setCookieLine>".
  bool SetCookie(TextView address, const std::string& setCookieLine);
  // Removes every cookie that would be sent to the address.
  void ClearCookies(TextView address);
  // Removes every cookie.
  void ClearAll();
  // Merges the cookies of a Netscape cookie file; false when it cannot be read.
  bool ImportNetscapeFile(const std::string& path);
  // Whether AddCookies takes the cookie: not expired, a host name of letters, digits, "-",
  // "_" and ".", a path starting with "/", a name, nothing that would smuggle a second
  // cookie into the Cookie header (";" in the value, ";" or "=" in the name), no control
  // characters, and at most 4096 bytes of name and value, as browsers keep them.
  static bool Accepts(const CookieRecord& cookie);
  // Stores the cookies Accepts takes in one go (replacing those of the same name, domain
  // and path) and writes the file once; returns how many were stored.
  size_t AddCookies(const std::vector<CookieRecord>& cookies);

  // The libcurl share handle every transfer attaches (CURLSH*), for the client.
  void* ShareHandle();
  // Called by the client after a transfer that may have changed cookies.
  void Changed();
  // Takes what another program changed in the cookie file since this one read or wrote it
  // (and writes this one's changes), as every write does.
  void Sync();

 private:
  CookieStore();
  ~CookieStore();
  struct Impl;
  Impl* impl_;
};

}  // namespace zentrow::net
