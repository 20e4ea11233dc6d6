// Response decoding: GetText over a header block and a body from the input, with the
// markers and every DecodeMode bit the input chooses, as the client hands replies over;
// and the marker trimming of a body that arrives in pieces.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "net/http.h"
#include "net/marked_body.h"
#include "toolkit/codepage.h"

namespace {

using namespace zentrow;

void Check(bool rule) {
  if (!rule) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const unsigned mode = input.ConsumeIntegralInRange<unsigned>(0, 63);
  const size_t piece = input.ConsumeIntegralInRange<size_t>(1, 64);
  const std::string start = input.ConsumeRandomLengthString(16);
  const std::string end = input.ConsumeRandomLengthString(16);
  const std::string headers = input.ConsumeRandomLengthString(256);
  const std::string body = input.ConsumeRemainingBytesAsString();

  // The trimming while the body grows: what is kept is one stretch of what arrived.
  net::MarkedBody marked(start, end);
  bool ended = false;
  for (size_t at = 0; at < body.size() && !ended; at += piece) ended = marked.Add(std::string_view(body).substr(at, piece));
  const Bytes kept = marked.Take();
  Check(kept.empty() || body.find(kept) != std::string::npos);
  if (start.empty() && end.empty()) Check(kept == body);

  net::UrlResponse response;
  response.headers = FromCodePage(headers, CP_ANSI);
  response.compressed = headers.find("gzip") != std::string::npos;
  response.body = response.compressed ? body : kept;
  response.startMarker = start;
  response.endMarker = end;
  Text text, again;
  net::GetText(response, text, mode);
  net::GetText(response, again, mode);
  Check(text == again);  // GetText may be called several times on one response
  Check(text.find(u'\0') == Text::npos);  // the text ends at a U+0000, or loses it
  if (!response.compressed) Check(text.size() <= response.body.size());
  return 0;
}
