// The cookies of the user's own browser: a Firefox (or fork) or Chromium / Chrome profile on
// this machine is read into the cookie store, so the logins made there serve our fetches.
//
// Firefox keeps its cookies in the profile's "cookies.sqlite" (profiles are listed in the
// browser folder's "profiles.ini"); Chromium and Chrome in the profile folder's "Cookies"
// (or "Network/Cookies") database, values mostly encrypted: "v10" with a fixed key, "v11"
// with a key kept in the desktop keyring (read through libsecret when the build has it).
// A running browser keeps its database locked, so it is read from a temporary copy.
//
// An import is all or nothing: every wanted cookie is read and decrypted first; only then
// do they go into the store. Which domains are wanted is the caller's choice.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/cookies.h"

namespace zentrow::net {

// Where browsers keep their profiles: the user's home folder and configuration folder
// ($XDG_CONFIG_HOME, by default home + "/.config").
struct BrowserPlaces {
  std::string home;
  std::string configHome;

  static BrowserPlaces FromEnvironment();
  static BrowserPlaces UnderHome(const std::string& home);  // configHome = home + "/.config"
};

struct BrowserInfo {
  const char* name;   // as the command line takes it: "firefox", "chromium", ...
  const char* shown;  // as a window shows it: "Firefox", "Google Chrome", ...
};
// Firefox and its forks first, then Chromium and Chrome.
const std::vector<BrowserInfo>& KnownBrowsers();

struct BrowserProfile {
  std::string name;     // Firefox: the profile's name in profiles.ini; Chromium: its folder name
  std::string folder;   // the profile folder
  bool isDefault = false;
};

// A named group of cookie domains, e.g. one site category with {"qq.com"}: a domain stands
// for itself and every host below it.
struct CookieDomainGroup {
  std::string name;  // UTF-8, for reports
  std::vector<std::string> domains;
};

enum class BrowserError {
  None,
  UnknownBrowser,  // not one of KnownBrowsers
  NoBrowser,       // none of the browser's folders exists, or it has no profile
  NoProfile,       // the named profile is not there
  NoCookieFile,    // the profile has no cookie database
  Unreadable,      // the database could not be copied or read
  Keyring,         // the keyring's key is needed and could not be had
  Decryption,      // values could not be decrypted with the key
};

// The password Chromium or Chrome keeps in the desktop keyring for `application`
// ("chromium" or "chrome"); nullopt with the reason in `error` when it cannot be had.
using KeyringLookup = std::function<std::optional<std::string>(const std::string& application, std::string& error)>;
// Through libsecret when the build has it; otherwise it always fails and says so.
std::optional<std::string> DesktopKeyringPassword(const std::string& application, std::string& error);

struct BrowserCookieRequest {
  std::string browser;  // a KnownBrowsers name
  std::string profile;  // empty: the default profile; a profile name, a folder name, or a folder path
  BrowserPlaces places = BrowserPlaces::FromEnvironment();
  // Cookies whose domain lies in one of the groups; with allDomains every cookie is taken
  // and those of no group are counted apart.
  std::vector<CookieDomainGroup> groups;
  bool allDomains = false;
  KeyringLookup keyring = DesktopKeyringPassword;
};

struct ProfileCookies {
  BrowserError error = BrowserError::None;
  std::string message;        // what went wrong, in English, naming what was not found
  std::string profileFolder;  // the profile that was read
  std::vector<CookieRecord> cookies;
  std::vector<int> groupOf;   // per cookie: its group's index, or -1 (outside every group)

  bool Ok() const { return error == BrowserError::None; }
};

struct BrowserImport {
  BrowserError error = BrowserError::None;
  std::string message;
  std::string profileFolder;
  std::vector<size_t> imported;  // per group of the request
  size_t importedElsewhere = 0;  // outside every group (allDomains)
  size_t skipped = 0;            // refused by the store (CookieStore::Accepts), or expired

  bool Ok() const { return error == BrowserError::None; }
  size_t Imported() const;
};

// The browser's profiles (the default one marked); empty with the reason in `message`
// when there are none.
std::vector<BrowserProfile> ListBrowserProfiles(const std::string& browser, const BrowserPlaces& places,
                                                BrowserError& error, std::string& message);

// Reads and decrypts the wanted cookies of the profile; nothing is stored.
ProfileCookies ReadBrowserCookies(const BrowserCookieRequest& request);

// Puts what ReadBrowserCookies read into the store (nothing when it failed), counted by
// the `groupCount` groups of its request.
BrowserImport StoreBrowserCookies(ProfileCookies read, size_t groupCount, CookieStore& store);

// ReadBrowserCookies, then, when every cookie could be read, StoreBrowserCookies.
BrowserImport ImportBrowserCookies(const BrowserCookieRequest& request, CookieStore& store);

}  // namespace zentrow::net
