// The text toolkit with texts and markers from the input: the cuts on a view and on a
// string agree and stay inside the text, splits put the text back together, and the
// decoders never grow their input (UrlDecode stays within its 1023 bytes).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "toolkit/text.h"

namespace {

using namespace zentrow;

// Any UTF-16 code unit, lone surrogates and U+0000 included.
Text TakeText(FuzzedDataProvider& input, size_t most) {
  const std::string bytes = input.ConsumeRandomLengthString(most * 2);
  Text text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
  return text;
}

void Check(bool rule) {
  if (!rule) std::abort();
}

bool IsPartOf(TextView part, TextView text) { return part.empty() || text.find(part) != TextView::npos; }

Text Joined(const TextList& list, TextView separator) {
  Text out;
  for (size_t i = 0; i < list.size(); ++i) out += (i > 0 ? Text(separator) : Text()) + list[i];
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const Text first = TakeText(input, 8);
  const Text second = TakeText(input, 8);
  const unsigned mode = input.ConsumeIntegralInRange<unsigned>(0, 3);
  const bool include = input.ConsumeBool();
  const int n = input.ConsumeIntegralInRange<int>(-1, 40);
  const Text text = TakeText(input, size);

  {  // CutBetween: view and string agree; the result and the rest lie inside the text
    TextView view = text;
    Text copy = text;
    const Text fromView = CutBetween(view, first, second, mode);
    const Text fromString = CutBetween(copy, first, second, mode);
    Check(fromView == fromString && view == copy);
    Check(IsPartOf(fromView, text) && TextView(text).ends_with(view));
  }
  {  // DeleteThrough and TruncateAt: the same on both, and the position where the marker is
    TextView view = text;
    Text copy = text;
    const long at = DeleteThrough(view, first, include);
    Check(at == DeleteThrough(copy, first, include) && view == copy);
    Check(at == (text.find(first) == Text::npos ? -1 : static_cast<long>(text.find(first))));
    TextView cut = text;
    Text cutCopy = text;
    Check(TruncateAt(cut, first) == TruncateAt(cutCopy, first) && cut == cutCopy && TextView(text).starts_with(cut));
    Check(TextBefore(text, first) == (text.find(first) == Text::npos ? Text() : Text(cut)));
  }
  {  // splits and counts
    const int count = CountOf(text, first);
    Check(count >= 0 && static_cast<size_t>(count) * first.size() <= text.size());
    TextList list;
    const int separators = SplitText(text, first, list);
    Check(separators == count);
    Check(separators == 0 ? list.empty() : list.size() == static_cast<size_t>(separators) + 1 && Joined(list, first) == text);
    SplitN(text, first, n, list);
    Check(n < 0 ? list.empty() : list.size() == static_cast<size_t>(n) + 1);
    for (const Text& piece : list) Check(IsPartOf(piece, text));
  }
  {  // replacements
    Text replaced = text;
    const int count = ReplaceAll(replaced, first, second);
    Check(count == CountOf(text, first));
    Check(replaced.size() == text.size() + static_cast<size_t>(count) * second.size() - static_cast<size_t>(count) * first.size());
    Text listed = text;
    ReplaceList(listed, first, second);
  }
  {  // decoders
    Check(UnescapeUnicode(text).size() <= text.size());
    Text decoded = text;
    DecodeEntities(decoded);
    Check(decoded.size() <= text.size());
    Check(StripTags(text).size() <= text.size());
    Check(UrlDecode(text).size() <= 1023);
    const Text trimmed = Trim(text);
    Text inPlace = text;
    TrimInPlace(inPlace);
    Check(trimmed == inPlace && IsPartOf(trimmed, text));
    Check(TokenHash(text) <= 0x7FFFFFFFu);
    ParseUnsigned(text);
  }
  return 0;
}
