// InflateGzip over broken and well-formed streams: the first byte chooses raw input or the
// rest compressed here (gzip or zlib header), then cut short or with one byte changed, so
// both the error paths and long valid streams are reached. The output limit holds: a
// limited inflation gives exactly the first bytes of the unlimited one.
#include <zlib.h>

#include <cstdlib>
#include <string>

#include "net/http.h"
#include "net/inflate.h"

namespace {

using namespace zentrow;

void Check(bool rule) {
  if (!rule) std::abort();
}

std::string Compress(const std::string& data, int windowBits, int level) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string out(deflateBound(&stream, data.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const unsigned choice = data[0];
  const size_t limit = data[1] * 97u;
  const size_t change = data[2] | data[3] << 8;
  const std::string rest(reinterpret_cast<const char*>(data) + 4, size - 4);

  std::string stream = rest;
  bool intact = false;
  if (choice & 1) {
    stream = Compress(rest, (choice & 2) ? 31 : 15, static_cast<int>(choice >> 4) % 10);
    intact = (choice & 12) == 0;
    if ((choice & 12) == 4 && !stream.empty()) stream.resize(change % stream.size());
    if ((choice & 12) == 8 && !stream.empty()) stream[change % stream.size()] ^= static_cast<char>(choice | 1);
  }

  Bytes whole = "kept";  // inflation appends
  const bool ended = net::InflateGzip(stream.data(), stream.size(), whole);
  Check(whole.starts_with("kept"));
  whole.erase(0, 4);
  if (intact) Check(ended && whole == rest);

  Bytes limited;
  const bool limitedEnded = net::InflateUpTo(stream.data(), stream.size(), limited, limit);
  Check(limited.size() <= limit);
  Check(whole.starts_with(limited));
  if (whole.size() <= limit) Check(limited == whole && limitedEnded == ended);
  else Check(!limitedEnded && limited.size() == limit);
  return 0;
}
