// A download's pictures handed to another download program instead of fetched here: one
// list file of all the walked albums' pictures (the Thunder list of the list-only option,
// or aria2's input file), or calls to an aria2 daemon.
//
// Each picture goes where Zentrow would save it: its album folder and the file name the
// naming rules gave it, with the request headers its site needs (a Referer).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/download.h"
#include "net/aria2_rpc.h"
#include "toolkit/files.h"
#include "toolkit/text.h"

namespace zentrow {

enum class PictureListFormat {
  Thunder,  // GBK, CR LF after each entry, an entry's alternative as its second line
  Aria2,    // aria2's input file: the address, then indented dir=, out= and header= lines
};

// Picture `i` of the queue as aria2 takes it: the entry's first address only (aria2 treats
// more addresses as mirrors of one file and mixes their bytes), the folder and name of its
// save path, and one header line per line of its header text.
net::Aria2Download Aria2DownloadOf(const DownloadQueue& queue, size_t i);

// The lines of the queue's pictures in the format.
Bytes PictureListLines(const DownloadQueue& queue, PictureListFormat format);

// One list file written album after album while a walk goes on, taking its name only once
// it is whole.
class PictureListFile {
 public:
  PictureListFile(const Text& path, PictureListFormat format);
  // Creates the temporary file; false when it cannot be made.
  bool Open();
  // Adds the album's pictures; false when the file could not take them.
  bool Append(const DownloadQueue& queue);
  // Renames the file to its name; false when that failed (the file is then gone).
  bool Commit();
  int Pictures() const { return pictures_; }

 private:
  ReplacingFile file_;
  PictureListFormat format_;
  int pictures_ = 0;
};

// Hands the queue's pictures to aria2 one by one while `goOn()` allows; returns how many
// were handed. A failed call ends it: `error` then says why.
int HandToAria2(const DownloadQueue& queue, net::Aria2Rpc& rpc, std::string& error,
                const std::function<bool()>& goOn = {});

}  // namespace zentrow
