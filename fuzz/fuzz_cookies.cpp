// The Netscape cookie-file import over any file, and the Set-Cookie reader: every pair the
// store then sends is a name and value some line or header offered as one cookie, so no
// line and no header smuggles a second cookie into the "Cookie:" header; and no control
// character is sent.
#include <fuzzer/FuzzedDataProvider.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "net/cookies.h"
#include "support/checks.h"
#include "toolkit/codepage.h"

namespace {

using namespace zentrow;
using Pair = std::pair<std::string, std::string>;

constexpr char kSetCookieAddress[] = "http://www.example.com/a/b";
constexpr size_t kMostLines = 16;

// Blanks off both ends, in the store's terms (bytes that are no UTF-8 are U+FFFD there).
std::string Trimmed(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return ToUtf8(FromUtf8(text.substr(begin, text.find_last_not_of(" \t") - begin + 1)));
}

std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  for (size_t begin = 0;;) {
    const size_t tab = line.find('\t', begin);
    fields.emplace_back(line.substr(begin, tab == std::string_view::npos ? tab : tab - begin));
    if (tab == std::string_view::npos) return fields;
    begin = tab + 1;
  }
}

void CheckSent(const std::string& address, const std::set<Pair>& offered) {
  const std::string sent = ToUtf8(net::CookieStore::Instance().CookieText(FromUtf8(address)));
  for (char c : sent)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) fuzz::Fail("cookies: a control character is sent", FromUtf8(sent));
  for (size_t begin = 0; begin < sent.size();) {
    const size_t end = std::min(sent.find("; ", begin), sent.size());
    const std::string_view pair = std::string_view(sent).substr(begin, end - begin);
    begin = end + 2;
    const size_t equals = pair.find('=');
    const Pair cookie{Trimmed(pair.substr(0, equals)), equals == std::string_view::npos ? "" : Trimmed(pair.substr(equals + 1))};
    if (!offered.contains(cookie)) fuzz::Fail("cookies: a pair is sent that no line offered", FromUtf8(sent));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::ScratchFolder folder;
  folder.Renew();
  FuzzedDataProvider input(data, size);
  const std::string setCookie = input.ConsumeRandomLengthString(200);
  const std::string file = input.ConsumeRemainingBytesAsString();
  const std::string path = folder.Path() + "/cookies.txt";
  std::ofstream(path, std::ios::binary) << file;

  net::CookieStore& store = net::CookieStore::Instance();
  store.ClearAll();
  store.ImportNetscapeFile(path);
  store.SetCookie(FromUtf8(kSetCookieAddress), setCookie);

  // The pairs offered, and the addresses the file's lines are for.
  std::set<Pair> offered;
  const size_t equals = setCookie.find('=');
  if (equals != std::string::npos)
    offered.emplace(Trimmed(setCookie.substr(0, equals)), Trimmed(setCookie.substr(equals + 1, setCookie.find(';') - equals - 1)));
  std::vector<std::string> addresses = {kSetCookieAddress};
  size_t lines = 0;
  for (size_t begin = 0; begin < file.size();) {
    const size_t end = std::min(file.find('\n', begin), file.size());
    std::string line = file.substr(begin, end - begin);
    begin = end + 1;
    if (line.ends_with('\r')) line.pop_back();
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() < 6) continue;
    offered.emplace(Trimmed(fields[5]), fields.size() > 6 ? Trimmed(fields[6]) : "");  // six fields: an empty value
    std::string domain = fields[0];
    if (domain.starts_with("#HttpOnly_")) domain.erase(0, 10);
    if (domain.starts_with('.')) domain.erase(0, 1);
    if (++lines <= kMostLines) {
      addresses.push_back("http://" + domain + fields[2]);
      addresses.push_back("https://" + domain + fields[2]);
    }
  }
  for (const std::string& address : addresses) CheckSent(address, offered);
  return 0;
}
