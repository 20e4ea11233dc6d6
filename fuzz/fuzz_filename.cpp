// SafeFileName over any text, with and without the fallback name: the result is one safe
// file name (no separator, never "." or "..", no control character, no lone surrogate);
// with the fallback it is never empty and within SafeFileName's 999 units (the callers
// cut names to the system's bytes).
#include "support/checks.h"
#include "toolkit/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zentrow;
  if (size < 1) return 0;
  Text text;
  for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  const unsigned number = data[0] & 1 ? SAFE_NAME_TIMESTAMP : data[0];

  Text bare = text;
  SafeFileName(bare, number, false);
  if (!bare.empty() && !fuzz::IsSafeName(bare)) fuzz::Fail("SafeFileName gives an unsafe name", bare);

  Text named = text;
  SafeFileName(named, number, true);
  if (!fuzz::IsSafeName(named) || named.size() > 999) fuzz::Fail("SafeFileName with fallback gives an unsafe name", named);
  return 0;
}
