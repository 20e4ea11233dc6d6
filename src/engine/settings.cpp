/*
 * Converts SettingsFile to and from a fixed-size little-endian image. ForEachField is the single
 * map of offsets, used by Encode, Decode and Merged alike. Load reads the file, corrects it and
 * writes it back. Save and Update take the lock, read the file again and apply only the fields
 * this program changed since base_, the image it last read or wrote. WriteImage replaces the file
 * and moves base_ forward. History lists are merged by offering new entries, not by copying bytes.
 */
#include "engine/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/catalogue.h"
#include "toolkit/files.h"

namespace zentrow {
namespace {

constexpr size_t kParamsOffset = 0;
constexpr size_t kParamsSize = 8;
// 24 slots of 8 bytes each give 192.
constexpr size_t kNamingOffset = kParamsOffset + SettingsFile::kSlots * kParamsSize;  // 192
constexpr size_t kNamingSize = 484;
// 192 + 24 × 484 = 11808.
constexpr size_t kHistoryOffset = kNamingOffset + SettingsFile::kSlots * kNamingSize;  // 11808
constexpr size_t kHistoryEntryBytes = SettingsFile::kHistoryUnits * 2;
// Each entry is 400 units × 2 = 800 bytes, so a list of 5 takes 4000.
constexpr size_t kHistoryListBytes = SettingsFile::kHistoryEntries * kHistoryEntryBytes;
// 11808 + 2 × 4000 = 19808, so any change to the layout that alters the file size fails to
// compile.
static_assert(kHistoryOffset + 2 * kHistoryListBytes == SettingsFile::kFileSize);

constexpr uint16_t kDefaultThreads = 5;
constexpr uint16_t kMaxThreads = 15;
constexpr uint16_t kMinTimeout = 10;
constexpr uint16_t kDefaultTimeout = 30;

// Little-endian fields at fixed offsets of the image.
void Put(Bytes& image, size_t at, uint8_t value) { image[at] = static_cast<char>(value); }

// Low byte first: 0x1234 is stored as 0x34 then 0x12.
void Put(Bytes& image, size_t at, uint16_t value) {
  image[at] = static_cast<char>(value & 0xFF);
  image[at + 1] = static_cast<char>(value >> 8);
}

template <size_t Units, size_t MaxLength>
void Put(Bytes& image, size_t at, const FixedText<Units, MaxLength>& text) {
  // Each unit takes two bytes, so a 40-unit NameText fills 80 bytes, the step between naming
  // fields.
  for (size_t i = 0; i < Units; ++i) Put(image, at + 2 * i, static_cast<uint16_t>(text.units[i]));
}

// The bytes a field takes in the image.
size_t FieldBytes(uint8_t) { return 1; }
size_t FieldBytes(uint16_t) { return 2; }
template <size_t Units, size_t MaxLength>
size_t FieldBytes(const FixedText<Units, MaxLength>&) {
  return 2 * Units;
}

void Get(std::string_view image, size_t at, uint8_t& value) {
  value = static_cast<uint8_t>(image[at]);
}

void Get(std::string_view image, size_t at, uint16_t& value) {
  // The bytes go through unsigned char so that bytes of 0x80 and above are not sign-extended into
  // the high byte.
  value = static_cast<uint16_t>(static_cast<unsigned char>(image[at]) |
                                static_cast<unsigned char>(image[at + 1]) << 8);
}

template <size_t Units, size_t MaxLength>
void Get(std::string_view image, size_t at, FixedText<Units, MaxLength>& text) {
  for (size_t i = 0; i < Units; ++i) {
    uint16_t unit;
    Get(image, at + 2 * i, unit);
    text.units[i] = unit;
  }
}

// Up to `limit` bytes of a regular file; false when there is no such file.
bool ReadUpTo(const std::string& path, size_t limit, Bytes& bytes) {
  // A file longer than `limit` is read only up to `limit`. A directory or other non-regular file
  // counts as no file. A read error or end of file stops the loop, and what was read so far is
  // still returned with true.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  bytes.assign(limit, '\0');
  size_t got = 0;
  while (got < limit) {
    ssize_t n = ::read(fd, bytes.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return true;
}

// Only A–Z are folded, so history duplicates differ in case only for ASCII letters.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

bool EqualIgnoringCase(TextView a, TextView b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace

// The one description of the file layout, shared by Encode and Decode: `field` is called
// with the offset of every field of the block and the field itself.
template <class Block, class Field>
void SettingsFile::ForEachField(Block& block, Field&& field) {
  for (size_t slot = 0; slot < kSlots; ++slot) {
    auto& p = block.params_[slot];
    const size_t at = kParamsOffset + slot * kParamsSize;
    field(at, p.minSizeKb);
    field(at + 2, p.maxSizeKb);
    field(at + 4, p.threadCount);
    field(at + 6, p.timeoutSeconds);
  }
  for (size_t slot = 0; slot < kSlots; ++slot) {
    auto& r = block.naming_[slot];
    // A naming record is six 80-byte texts at offsets 0–400, the flags at 480 and two single bytes
    // at 482 and 483: 484 bytes with no gap.
    const size_t at = kNamingOffset + slot * kNamingSize;
    field(at, r.filePrefix);
    field(at + 80, r.fileSuffix);
    field(at + 160, r.replaceFrom);
    field(at + 240, r.replaceWith);
    field(at + 320, r.folderPrefix);
    field(at + 400, r.folderSuffix);
    field(at + 480, r.optionFlags);
    field(at + 482, r.baseName);
    field(at + 483, r.albumFolder);
  }
  for (size_t list = 0; list < block.history_.size(); ++list) {
    for (size_t entry = 0; entry < kHistoryEntries; ++entry) {
      // The save path list (index 1) starts 4000 bytes after the address list, at 15808.
      field(kHistoryOffset + list * kHistoryListBytes + entry * kHistoryEntryBytes,
            block.history_[list][entry]);
    }
  }
}

Bytes SettingsFile::Encode() const {
  Bytes image(kFileSize, '\0');
  ForEachField(*this, [&](size_t at, const auto& value) { Put(image, at, value); });
  return image;
}

void SettingsFile::Decode(std::string_view image) {
  ForEachField(*this, [&](size_t at, auto& value) { Get(image, at, value); });
}

// Bad values get defaults: an all-zero slot gets 5 threads and a 30-second timeout, and 20 threads
// become 5. The first-run defaults apply only when no file existed.
void SettingsFile::ApplyCorrections(bool firstRun) {
  for (DownloadParams& p : params_) {
    if (p.threadCount < 1 || p.threadCount > kMaxThreads) p.threadCount = kDefaultThreads;
    if (p.timeoutSeconds < kMinTimeout) p.timeoutSeconds = kDefaultTimeout;
  }
  if (!firstRun) return;
  for (NamingRecord& r : naming_) r.optionFlags |= OPT_OPEN_FOLDER;
  naming_[SITE_YUPOO].optionFlags |= OPT_YUPOO_BIG | OPT_FIX_ORDER;
  naming_[SITE_SHOPS].optionFlags |= OPT_OPEN_FOLDER | OPT_FIX_ORDER;
  naming_[SITE_JD].optionFlags |= OPT_OPEN_FOLDER | OPT_FIX_ORDER;
  naming_[SITE_51].baseName = BASE_NUMBER;
  naming_[SITE_INSTAGRAM].filePrefix.Set(u"?2) ");
}

Bytes SettingsFile::ReadImage(bool* existed) const {
  Bytes image;
  // `existed` is true for any regular file, even an empty one; its missing bytes become zeros
  // below.
  const bool found = ReadUpTo(NativePath(folder_ + kFileName), kFileSize, image);
  if (existed) *existed = found;
  image.resize(kFileSize, '\0');  // a short file leaves the rest zero
  return image;
}

bool SettingsFile::WriteImage(const Bytes& image) {
  if (!WriteFileAtomically(folder_ + kFileName, image, 0666, true)) return false;
  // base_ moves only after a successful write, so after a failed write the next merge still
  // compares against the old image.
  base_ = image;
  return true;
}

// Each field this program changed since base_ overwrites the disk value; each field it left alone
// keeps the disk value, which another program may have changed. For example, if this program set
// slot 3's threads to 8 and the other set its timeout, both changes survive.
Bytes SettingsFile::Merged(std::string_view disk) const {
  const Bytes mine = Encode();
  Bytes merged(disk);
  ForEachField(*this, [&](size_t at, const auto& value) {
    const size_t length = FieldBytes(value);
    // History is left out here: copying a list byte for byte would drop entries that another
    // program added.
    if (at < kHistoryOffset && !std::equal(mine.begin() + at, mine.begin() + at + length, base_.begin() + at)) {
      std::copy_n(mine.begin() + at, length, merged.begin() + at);
    }
  });
  // A history list takes the entries this program added, oldest first, as if offered there.
  SettingsFile there, before;
  there.Decode(merged);
  before.Decode(base_);
  for (const HistoryList list : {HistoryList::Address, HistoryList::SavePath}) {
    const TextList known = before.History(list);
    const TextList entries = History(list);
    // Going oldest first leaves this program's newest entry at the front. An entry already in
    // `there` is refused by OfferHistory.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (std::find(known.begin(), known.end(), *it) == known.end()) there.OfferHistory(list, *it);
    }
  }
  return there.Encode();
}

void SettingsFile::Load(const Text& baseFolder) {
  folder_ = baseFolder;
  // The trailing slash lets kFileName and the lock suffix be appended directly.
  if (!folder_.empty() && folder_.back() != u'/') folder_ += u'/';
  FileLock lock(LockPath());
  bool existed = false;
  base_ = ReadImage(&existed);
  Decode(base_);
  ApplyCorrections(!existed);
  // The corrected block is written back under the same lock that was held while reading.
  WriteImage(Encode());
}

bool SettingsFile::Save() {
  FileLock lock(LockPath());
  const Bytes merged = Merged(ReadImage());
  // After this, the block and base_ both hold the merged image, provided the write succeeds.
  Decode(merged);
  return WriteImage(merged);
}

bool SettingsFile::Update(const std::function<bool(SettingsFile&)>& change) {
  FileLock lock(LockPath());
  const Bytes disk = ReadImage();
  Decode(Merged(disk));
  // With base_ set to the disk image, this program's unsaved changes still count as changes. If
  // `change` returns false nothing is written, and a later Save still applies them.
  base_ = disk;
  return change(*this) && WriteImage(Encode());
}

bool SettingsFile::OfferHistory(HistoryList list, TextView text) {
  HistoryEntries& entries = Entries(list);
  // An entry ends at its first U+0000: a text holding one could not be kept whole.
  if (text.size() >= kHistoryUnits || text.find(u'\0') != TextView::npos) return false;
  for (const HistoryText& entry : entries) {
    if (EqualIgnoringCase(entry.Get(), text)) return false;
  }
  // Entries shift one place toward the end and the oldest is overwritten: offering f to
  // [a,b,c,d,e] gives [f,a,b,c,d].
  std::move_backward(entries.begin(), entries.end() - 1, entries.end());
  entries.front().Set(text);
  return true;
}

TextList SettingsFile::History(HistoryList list) const {
  TextList texts;
  for (const HistoryText& entry : Entries(list)) {
    // Empty slots, such as those of a new file, are skipped.
    if (Text text = entry.Get(); !text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace zentrow
