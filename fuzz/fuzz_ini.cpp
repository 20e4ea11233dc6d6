// The INI reader over any file (UTF-16LE, UTF-8 or GBK, any size up to its cap) and the
// extension settings read from it, with section and key names from the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <fstream>

#include "support/checks.h"
#include "toolkit/codepage.h"
#include "toolkit/files.h"
#include "toolkit/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zentrow;
  static const fuzz::ScratchFolder folder;
  folder.Renew();
  FuzzedDataProvider input(data, size);
  const Text section = FromUtf8(input.ConsumeRandomLengthString(24));
  const Text key = FromUtf8(input.ConsumeRandomLengthString(24));
  const std::string file = input.ConsumeRemainingBytesAsString();
  const Text work = FromNativePath(folder.Path()) + u"/";
  std::ofstream(NativePath(work + kExtensionSettingsFile), std::ios::binary) << file;

  const CIni ini(work + kExtensionSettingsFile);
  ini.GetProfileText(section, key, u"-");
  ini.GetProfileNumber(section, key, 7);
  ini.GetProfileText(u"QQ空间", u"V2编码");
  ReadExtensionSettings(work);
  return 0;
}
