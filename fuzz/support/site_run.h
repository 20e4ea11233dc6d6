// One run of the production site readers over replies that come from a fuzz input (or, for
// the seed maker, from the site tests' fixture pages): the listing of one address of the
// table below, then the download of its first albums as a download list (no picture is
// fetched), with every row and every queued picture checked.
//
// A fuzz input of fuzz_sites is a head of kHeadBytes bytes followed by the replies, one per
// fetch in the order the readers fetch, separated by kReplySeparator. A reply is a header
// block ("HTTP/1.1 200 OK\r\nContent-Type: ...\r\n", each line ending with CR LF) and the
// body after the first blank line; a reply without a blank line is a body without headers,
// and an empty reply is a failed fetch. Once the replies run out every fetch fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "net/reply_source.h"
#include "toolkit/text.h"

namespace zentrow::fuzz {

// An address typed into the address box with the category (and sub-kind) it selects.
struct SiteAddress {
  int site;
  int subKind;
  TextView address;
};

// Every category and every branch of its listing, with addresses as the site tests type
// them. Append only: the checked-in corpus names entries by position.
const std::vector<SiteAddress>& SiteAddresses();

// What the head of an input chooses.
struct RunChoices {
  uint8_t entry = 0;      // SiteAddresses()[entry % size]
  uint8_t naming = 0;     // bits 0-1: naming rule set; bits 2-6: option bits (source names, shop and Yupoo choices, skip downloaded)
  uint8_t extension = 0;  // 0: no extension settings file; else the values it holds
  uint8_t user = 0;       // bits 0-2: login questions answered "yes"; bit 3: logged in (the sites' login cookies)
  uint8_t piece = 0;      // bodies arrive in pieces of this many bytes; 0: whole
};

inline constexpr size_t kHeadBytes = 5;
inline constexpr std::string_view kReplySeparator = "\n--reply--\n";
// In a reply body, this text stands for the save folder (without its closing "/"), so an
// input can name absolute paths inside or beside it.
inline constexpr std::string_view kSaveFolderMark = "{save}";
// The albums of a listing that are downloaded.
inline constexpr int kDownloadedAlbums = 6;

struct SiteInput {
  RunChoices choices;
  std::vector<std::string_view> replies;  // views into the input
};
SiteInput ParseSiteInput(const uint8_t* data, size_t size);
// The input that ParseSiteInput reads back as `choices` and `replies`.
Bytes MakeSiteInput(const RunChoices& choices, const std::vector<Bytes>& replies);

// A reply of an input as the reply source hands it over (header block, body).
net::FakeReply ReplyOf(std::string_view reply, const RunChoices& choices, std::string_view saveFolder);

// Lists and downloads as described above, every fetch answered by `source`. A row or
// picture that breaks a rule (a name that is no single safe component, a path outside
// the album folder, a picture queued twice) aborts the process with a message.
void RunSites(const RunChoices& choices, const net::ReplySource& source);
// The save folder every run of this process uses (without its closing "/").
const Bytes& SaveFolder();

}  // namespace zentrow::fuzz
