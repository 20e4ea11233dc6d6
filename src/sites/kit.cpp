/*
 * Shared helpers for the site readers. A PageSession keeps one request and reuses it for each
 * page. A Cutter reads a page forward from marker to marker, and VisitSegments cuts a page into
 * the stretches that follow each marker. A PagedWalk guards a paging loop against repeated
 * requests, repeated pages, repeated keys, runs of pages with nothing new, and its page cap.
 * AddRow and QueuePicture hand results to the engine and report whether the reader should go on.
 */
#include "sites/kit.h"

#include <chrono>
#include <limits>

#include "toolkit/files.h"

namespace zentrow {

// ---- fetching ------------------------------------------------------------------------

PageSession::PageSession(Text headers, uint32_t timeoutMs) : request_(Text(), Text(), timeoutMs) {
  request_.headers = std::move(headers);
}

bool PageSession::Get(const Text& address, Text& text, unsigned mode) {
  // An empty body counts as a failure, so callers never have to parse an empty page.
  return Load(address, text, mode) && !text.empty();
}

bool PageSession::Load(const Text& address, Text& text, unsigned mode) {
  // Clearing the text and the response first means a failed fetch leaves no text from the page
  // before.
  text.clear();
  request_.address = address;
  response_ = net::UrlResponse();
  if (!net::Fetch(request_, response_, fetchOptions_)) return false;
  net::GetText(response_, text, mode);
  return true;
}

// ---- cutting -------------------------------------------------------------------------

Text Cutter::Take(TextView start, TextView end) { return CutBetween(rest_, start, end, CUT_ADVANCE); }

// Works on a copy, so the position is unchanged and a later Take can still find the same markers.
Text Cutter::Peek(TextView start, TextView end) const {
  TextView copy = rest_;
  return CutBetween(copy, start, end, 0);
}

bool Cutter::Skip(TextView marker) { return DeleteThrough(rest_, marker, true) >= 0; }

// Skips leading whitespace and reads an optional sign and the digits. Any text after the digits is
// ignored, so "12张" gives 12, and text with no digits gives 0.
int32_t ReadInt(TextView text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  // Accumulate the magnitude with a ceiling so a long digit run cannot overflow.
  constexpr int64_t kCeiling = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // The magnitude is held at 2^31. "-99999999999" gives INT32_MIN, and "99999999999" gives
    // INT32_MAX.
    if (value > kCeiling) value = kCeiling;
  }
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(value >= kCeiling ? kCeiling - 1 : value);
}

// A match at position 0 does not count: only a match after the start is true.
bool FoundAfterStart(TextView text, TextView part) {
  const size_t at = text.find(part);
  return at != TextView::npos && at > 0;
}

bool IsDigitsOnly(TextView text) {
  for (char16_t c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

void TruncateAtEach(Text& text, std::initializer_list<TextView> markers) {
  for (TextView marker : markers) TruncateAt(text, marker);
}

Text Unslash(TextView text) {
  Text out(text);
  ReplaceAll(out, u"\\/", u"/");
  return out;
}

Text OnHost(TextView host, TextView link) {
  if (link.empty() || link.starts_with(u"http://") || link.starts_with(u"https://")) return Text(link);
  if (link.starts_with(u"//")) return u"http:" + Text(link);
  Text address(host);
  if (!link.starts_with(u"/")) address += u'/';
  return address + Text(link);
}

Text Fill(TextView pattern, std::initializer_list<TextView> values) {
  Text out;
  out.reserve(pattern.size());
  auto next = values.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    // A "%" as the last character is copied as it stands.
    if (c != u'%' || i + 1 == pattern.size()) {
      out += c;
      continue;
    }
    char16_t kind = pattern[i + 1];
    if (kind == u'%') {
      out += u'%';
      ++i;
    } else if (kind == u's' || kind == u'd' || kind == u'u') {
      if (next != values.end()) out += *next++;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

uint32_t ProgramMilliseconds() {
  // The clock starts on the first call, so that call returns 0. The uint32_t count wraps after
  // about 49.7 days.
  static const auto start = std::chrono::steady_clock::now();
  auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// ---- segments ------------------------------------------------------------------------

SegmentVisit VisitSegments(TextView page, TextView marker, const SegmentVisitor& visit) {
  SegmentVisit result;
  if (marker.empty()) return result;
  size_t at = page.find(marker);
  while (at != TextView::npos) {
    // Text before the first marker is never visited. Each segment ends at the next marker or at
    // the end of the page.
    ++result.markers;
    const size_t begin = at + marker.size();
    at = page.find(marker, begin);
    const size_t end = at == TextView::npos ? page.size() : at;
    // After a stop the remaining markers are still counted, not visited.
    if (!result.stopped) result.stopped = !visit(page.substr(begin, end - begin));
  }
  return result;
}

// ---- paged walks ---------------------------------------------------------------------

bool PagedWalk::Admit(TextView pageText) {
  // The counter rises even for a rejected page, so the cap bounds all fetches. A page identical to
  // the one before is also rejected, which ends a loop that the site answers with the same page.
  if (++fetched_ > cap_) return false;
  if (hasPrevious_ && previousText_ == pageText) return false;
  previousText_.assign(pageText);
  hasPrevious_ = true;
  return true;
}

namespace {

// What tells one page request from another: verb, address and body (its bytes as they are).
Text RequestSign(const net::UrlRequest& request, const Text& address) {
  Text sign = request.verb + u' ' + address;
  if (!request.body.empty()) {
    sign += u'\n';
    // Each byte is widened on its own, so bodies that differ in any byte give different signs.
    for (char byte : request.body) sign += static_cast<char16_t>(static_cast<unsigned char>(byte));
  }
  return sign;
}

}  // namespace

bool PagedWalk::Fetch(PageSession& session, const Text& address, Text& text, unsigned mode) {
  Text sign = RequestSign(session.Request(), address);
  // A request already recorded by NextPage is refused without fetching.
  if (visited_.contains(sign)) {
    text.clear();
    return false;
  }
  current_ = std::move(sign);
  return session.Get(address, text, mode) && Admit(text);
}

bool PagedWalk::NextPage() {
  // A page with no fresh key adds to the run. After kEmptyPagesInARow such pages in a row, the
  // walk ends.
  emptyInARow_ = freshOnPage_ > 0 ? 0 : emptyInARow_ + 1;
  if (emptyInARow_ >= kEmptyPagesInARow) return false;
  // A request is recorded only once the loop moves past its page, so a failed page can be asked
  // for again.
  if (!current_.empty()) visited_.insert(std::move(current_));
  current_.clear();
  ++page_;
  freshOnPage_ = 0;
  return true;
}

bool PagedWalk::Fresh(TextView key) {
  if (!seen_.Add(key)) return false;
  ++freshOnPage_;
  return true;
}

bool PagedWalk::NewKey(TextView key) {
  // Only an unchanged key is refused. A key that goes back to an older value passes.
  if (hasKey_ && previousKey_ == key) return false;
  previousKey_.assign(key);
  hasKey_ = true;
  return true;
}

// ---- delivering ----------------------------------------------------------------------

bool ListingStopped(const MainState& state) { return state.listState == LIST_STOP; }

bool DownloadStopped(const MainState& state) {
  const int download = state.downloadState;
  return download == DOWNLOAD_READER_STOP || download == DOWNLOAD_USER_STOP;
}

bool AddRow(MainState& state, const ST_PERLISTRECORD& record) {
  AddAlbumRow(record, state);
  return !ListingStopped(state);
}

bool QueuePicture(MainState& state, const Text& address, const Text& description,
                  const Text& header, int albumIndex) {
  AddPictureItem(state, address, description, header, albumIndex);
  return !DownloadStopped(state);
}

// ---- logins --------------------------------------------------------------------------

bool AskLogin(MainState& state, const Text& question, const Text& loginAddress) {
  if (!state.Ui().AskYesNo(question, kQuestionCaption)) return false;
  state.Ui().RequestLogin(loginAddress);
  return true;
}

bool LoginPrompt::AskOnce(MainState& state, const Text& question, const Text& loginAddress) {
  // Each LoginPrompt asks at most once. Later calls return false without asking.
  if (asked_) return false;
  asked_ = true;
  return AskLogin(state, question, loginAddress);
}

// ---- cookies -------------------------------------------------------------------------

Text CookieValue(TextView cookieText, TextView name) {
  while (!cookieText.empty()) {
    size_t end = cookieText.find(u';');
    TextView pair = cookieText.substr(0, end);
    // Pairs split on ";". Leading spaces of the name and trailing spaces of the value are trimmed,
    // and the first pair with exactly this name wins. For "a=1; b=2 ", the name "b" gives "2".
    cookieText = end == TextView::npos ? TextView() : cookieText.substr(end + 1);
    while (!pair.empty() && pair.front() == u' ') pair.remove_prefix(1);
    size_t equals = pair.find(u'=');
    if (equals == TextView::npos || pair.substr(0, equals) != name) continue;
    TextView value = pair.substr(equals + 1);
    while (!value.empty() && value.back() == u' ') value.remove_suffix(1);
    return Text(value);
  }
  return Text();
}

Text CookieFor(TextView address, TextView name) { return CookieValue(net::GetCookieText(address), name); }

uint32_t CookieToken(TextView address, TextView name) { return TokenHash(CookieFor(address, name)); }

// ---- diagnosis dumps -----------------------------------------------------------------

void WriteDump(const MainState& state, TextView name, TextView page) {
  // Only the first kDumpUnits code units are written.
  WriteTextFile(state.WorkingFolder() + Text(name), page.substr(0, kDumpUnits));
}

}  // namespace zentrow
