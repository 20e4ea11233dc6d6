// The code pages both ways: bytes in every code page become text without failing, text
// becomes bytes in every code page, and UTF-8 goes back and forth unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "toolkit/codepage.h"
#include "toolkit/text.h"

namespace {

using namespace zentrow;

constexpr int kCodePages[] = {CP_GBK, CP_BIG5, CP_EUCKR, CP_UTF8};

void Check(bool rule) {
  if (!rule) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (int codePage : kCodePages) {
    const Text text = FromCodePage(bytes, codePage);
    // Every byte gives at most one code unit, or two for a four-byte UTF-8 character.
    Check(text.size() <= bytes.size());
    const Bytes back = ToCodePage(text, codePage);
    // GBK, Big5 and EUC-KR text that came from these bytes goes back to bytes the same way.
    if (codePage != CP_UTF8 && text.find(u'\uFFFD') == Text::npos) Check(FromCodePage(back, codePage) == text);
  }
  // UTF-8: well-formed input goes back unchanged; any text is written as well-formed UTF-8.
  const Text utf8 = FromUtf8(bytes);
  if (utf8.find(u'\uFFFD') == Text::npos) Check(ToUtf8(utf8) == bytes);
  Text units;
  for (size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  for (int codePage : kCodePages) ToCodePage(units, codePage);
  const Bytes written = ToUtf8(units);
  Check(FromUtf8(written).size() == units.size());
  const std::string zeroTerminated(bytes.substr(0, bytes.find('\0')));
  Check(FromAnsi(zeroTerminated.c_str()) == FromCodePage(zeroTerminated, CP_ANSI));
  IsUtf8(bytes);
  return 0;
}
