// Fuzzing builds only (ZENTROW_FUZZING): a process-wide source of replies that stands in
// for the network, so a fuzz target can hand every reader arbitrary pages without a server.
//
// While a source is set, each transfer of Fetch and FetchOnce asks it for the reply instead
// of connecting. The reply's header lines and body pieces go through the same callbacks a
// real transfer feeds (markers, size limits, the status of refuseErrorStatus), and its
// "Set-Cookie:" lines go into the cookie store. Nothing of this exists in other builds.
#pragma once

#ifdef ZENTROW_FUZZING

#include <cstddef>
#include <functional>

#include "net/http.h"

namespace zentrow::net {

struct FakeReply {
  Bytes headers;         // header block: lines ending with CR LF; "HTTP/" lines start a new reply
  Bytes body;
  size_t pieceSize = 0;  // the body arrives in pieces of this many bytes; 0: in one piece
};

// Answers a request with a reply (true) or lets the transfer fail, as an unreachable host
// does (false). May be called on any fetching thread.
using ReplySource = std::function<bool(const UrlRequest& request, FakeReply& reply)>;

// An empty source gives the network back.
void SetReplySource(ReplySource source);

}  // namespace zentrow::net

#endif  // ZENTROW_FUZZING
