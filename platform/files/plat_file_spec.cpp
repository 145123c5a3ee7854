// File specs: where an item lies (a disk path, then entry names inside
// CHNK archives), the path-text escapes, resolution of path texts, and the
// table of live file specs behind directory references above 100.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "platform/files/plat_file_internal.h"

// Turns a directory reference and a path text into a heap-allocated spec, which holds one disk
// path and then the names of entries inside an archive, and turns specs back into text.
// PlatSpecOfDirRef makes a private copy of the base, PlatAppendPath walks the text over it, and
// PlatFindComponentOnDisk changes from disk names to entry names once the path reaches something
// that is not a folder. PlatRegisterFileSpec gives a spec an id and enters it in both the table
// and the linked list, and PlatDisposeFileSpec takes it out of both. An unregistered spec has id 0
// and belongs to the caller that asked for it.
PlatFileSpec* gPlatLiveSpecs = nullptr;
// The base behind kPlatDirProgram. It is null until PlatInitFiles sets it and again after
// PlatShutdownFiles, and PlatSpecOfDirRef answers kPlatErrBadRef meanwhile. It is never
// registered, so it is not in the live list.
PlatFileSpec* gPlatRootSpec = nullptr;

namespace {

// Live file specs by reference; references are ids, never pointers, so
// that a PlatDirRef stays a 32-bit value. The table is never destroyed: the
// file layer's exit task may run from atexit after static destructors.
std::map<PlatDirRef, PlatFileSpec*>& LiveTable() {
  static auto* table = new std::map<PlatDirRef, PlatFileSpec*>;
  return *table;
}

// The next id to try, not necessarily a free one: once the counter has wrapped,
// PlatRegisterFileSpec steps it past ids still in the table.
PlatDirRef gNextRef = kPlatLastVolume + 1;

// The -1 for a character that is no hex digit lets PlatNameToComponent keep a stray '%' as plain
// text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDriveLetter(const std::string& component) {
  return component.size() == 1 &&
         ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
}

// Calls fn for each non-empty '/'-separated component of text.
template <typename Fn>
PlatError ForEachComponent(const char* text, Fn fn) {
  const char* p = text;
  while (*p) {
    while (*p == '/') ++p;
    if (!*p) break;
    const char* end = p;
    while (*end && *end != '/') ++end;
    // fn gets a pointer into text with a length, not a terminated string. Repeated and trailing
    // slashes yield no component, so "a//b/" calls fn for "a" and "b"; the first error ends the
    // walk.
    PlatError err = fn(p, static_cast<size_t>(end - p));
    if (err != kPlatErrNone) return err;
    p = end;
  }
  return kPlatErrNone;
}

}  // namespace

PlatFileSpec* PlatNewEmptySpec() {
  return new PlatFileSpec{nullptr, nullptr, 0, std::string(1, '/'), {}};
}

// Copies the location alone. The copy has no id, link or archive stream, so it can be changed or
// simply deleted without touching the live list or the original's open archive.
PlatFileSpec* PlatCopySpec(const PlatFileSpec* spec) {
  PlatFileSpec* copy = new PlatFileSpec{};
  copy->path = spec->path;
  copy->components = spec->components;
  return copy;
}

// Decodes one component of a path text. On an error name is left empty; a name that is too long is
// cut to kPlatMaxName without an error.
PlatError PlatNameToComponent(const char* text, size_t length, std::string* name) {
  name->clear();
  std::string out;
  for (size_t i = 0; i < length && text[i] != '\0' && out.size() < kPlatMaxName; ++i) {
    char c = text[i];
    if (c == '/' || c == ':' || c == '\\') return kPlatErrBadName;
    // Both digits must lie within length, or the '%' is kept as it stands: "%41" gives 4 * 16 + 1
    // = 65, 'A', while "%4" and "%zz" stay as written. "%2F" does give '/', so a decoded name can
    // hold a slash that the text could not write directly.
    if (c == '%' && i + 2 < length && text[i + 1] != '\0' && text[i + 2] != '\0' &&
        HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      int value = HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]);
      if (value == ':' || value == '\\') {
        // These stay the escape text itself, so that no ':' or '\' is ever made.
        out.append(text + i, 3);
      } else {
        out.push_back(static_cast<char>(value));
      }
      i += 2;
      continue;
    }
    out.push_back(c);
  }
  // The loop tests the size before each step, so an escape kept as three characters can overrun
  // the limit by up to two.
  if (out.size() > kPlatMaxName) out.resize(kPlatMaxName);
  *name = out;
  return kPlatErrNone;
}

// The reverse of PlatNameToComponent. '%' itself is escaped so that kept escape text survives the
// round trip: the name "%3A" is written "%253A", which decodes to "%3A" again.
std::string PlatComponentToName(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : name) {
    uint8_t b = static_cast<uint8_t>(c);
    bool escape = b == 0 || b == 9 || b == 10 || b == 13 || c == '%' || c == '/' || c == ':' || c == '\\';
    size_t need = escape ? 3 : 1;
    // An escape is written whole or not at all, so the text fits its 256 bytes.
    if (out.size() + need > kPlatMaxName) break;
    if (escape) {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Works on the path text without looking at the disk: "/a/b" becomes "/a" with name "b". For "/a"
// the last slash is at 0 and the part before it is empty, so "/" is put there instead.
PlatError PlatParentOfRoot(PlatFileSpec* spec, std::string* name) {
  if (name) name->clear();
  if (spec->path == "/") return kPlatErrNoPath;
  size_t slash = spec->path.find_last_of('/');
  if (name) *name = spec->path.substr(slash + 1);
  spec->path = slash == 0 ? "/" : spec->path.substr(0, slash);
  return kPlatErrNone;
}

PlatError PlatFindComponentOnDisk(PlatFileSpec* spec, const std::string& name) {
  struct stat st;
  if (::stat(spec->path.c_str(), &st) != 0) {
    // The item would lie in a folder that is not there: the path is missing.
    return errno == ENOENT ? kPlatErrNoPath : PlatErrorFromErrno(errno, spec->path.c_str());
  }
  if (!S_ISDIR(st.st_mode)) {
    // A file on the way is a CHNK archive: the walk goes on among its entries.
    spec->components.push_back(name);
    return kPlatErrNone;
  }
  // "." and ".." have their special meaning only when the path so far is a folder; after an
  // archive file they were already taken as entry names above.
  if (name == ".") return kPlatErrNone;
  if (name == "..") return PlatParentOfRoot(spec, nullptr);
  std::string diskName;
  bool found = false;
  // found is not consulted, so a name that matches nothing is no error here and a spec can name an
  // item yet to be created. If more components follow, the stat at the start of the next call
  // reports the missing folder.
  PlatError err = PlatMatchNameOnDisk(spec->path, name, &diskName, &found);
  if (err != kPlatErrNone) return err;
  std::string path = PlatJoinPath(spec->path, diskName);
  if (path.size() > kPlatMaxPath) return kPlatErrIO;
  spec->path = path;
  return kPlatErrNone;
}

// An error can leave spec part of the way along the path, so the callers here pass a spec of their
// own and delete it on failure.
PlatError PlatAppendPath(PlatFileSpec* spec, const char* text) {
  if (!text) return kPlatErrNone;
  bool first = true;
  if (text[0] == '/') {
    PlatVolumeSpec(spec, 1);
  } else {
    first = false;
  }
  return ForEachComponent(text, [&](const char* p, size_t n) -> PlatError {
    std::string name;
    PlatError err = PlatNameToComponent(p, n, &name);
    if (err != kPlatErrNone) return err;
    // first is still set here only for a text with a leading slash: "/C/data" has its "C" taken as
    // a drive, while in "C/data" it is an ordinary name.
    if (first) {
      first = false;
      // Data made elsewhere may name a drive; this system has none.
      if (IsDriveLetter(name)) return PlatVolumeSpecByName(spec, name);
    }
    if (name.empty()) return kPlatErrBadName;
    // After the first entry name the disk is no longer asked. Whether the entries exist is not
    // tested here, and ".." is kept as a plain name.
    if (!spec->components.empty()) {
      spec->components.push_back(name);
      return kPlatErrNone;
    }
    return PlatFindComponentOnDisk(spec, name);
  });
}

// Only entry names are escaped, not the disk path: path "/d/a" with the component "x/y" gives
// "/d/a/x%2Fy". A buffer without room for the text and its terminator is left as an empty string.
PlatError PlatSpecToPath(const PlatFileSpec* spec, char* buffer, size_t size) {
  if (buffer && size > 0) buffer[0] = '\0';
  std::string text = spec->path;
  for (const std::string& component : spec->components) {
    if (text.empty() || text.back() != '/') text.push_back('/');
    text += PlatComponentToName(component);
  }
  if (!buffer || text.size() + 1 > size) return kPlatErrIO;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return kPlatErrNone;
}

// Removes entry names only; with none left it fails and the disk path stays as it is.
PlatError PlatRemoveLastComponent(PlatFileSpec* spec, std::string* text) {
  if (text) text->clear();
  if (spec->components.empty()) return kPlatErrNoFile;
  if (text) *text = PlatComponentToName(spec->components.back());
  spec->components.pop_back();
  return kPlatErrNone;
}

// The pointer is borrowed: the spec stays owned by the live list and is gone after
// PlatDisposeFileSpec.
PlatFileSpec* PlatLiveSpec(PlatDirRef ref) {
  auto& table = LiveTable();
  auto it = table.find(ref);
  return it == table.end() ? nullptr : it->second;
}

bool PlatIsFileSpec(PlatDirRef ref) { return PlatLiveSpec(ref) != nullptr; }

// On success the caller owns *out, always a fresh spec, so changing it does not affect the root or
// a live reference.
PlatError PlatSpecOfDirRef(PlatDirRef dir, PlatFileSpec** out) {
  *out = nullptr;
  PlatFileSpec* spec = nullptr;
  if (dir == kPlatDirProgram) {
    if (!gPlatRootSpec) return kPlatErrBadRef;
    spec = PlatCopySpec(gPlatRootSpec);
  } else if (dir >= kPlatDirHome && dir <= kPlatDirExecutable) {
    std::string path;
    PlatError err = PlatSpecialFolderPath(dir, &path);
    if (err != kPlatErrNone) return err;
    spec = PlatNewEmptySpec();
    spec->path = path;
  } else if (dir >= kPlatFirstVolume && dir <= kPlatLastVolume) {
    spec = PlatNewEmptySpec();
    PlatError err = PlatVolumeSpec(spec, dir);
    if (err != kPlatErrNone) {
      delete spec;
      return err;
    }
  } else if (PlatFileSpec* live = PlatLiveSpec(dir)) {
    spec = PlatCopySpec(live);
  } else {
    return kPlatErrBadRef;
  }
  // The base must still exist on disk before anything is resolved against it.
  struct stat st;
  // Tests the disk part alone; entry names in components may still lead nowhere.
  if (::stat(spec->path.c_str(), &st) != 0) {
    delete spec;
    return kPlatErrNoPath;
  }
  *out = spec;
  return kPlatErrNone;
}

PlatError PlatMakeFileSpec(PlatDirRef dir, const char* path, PlatFileSpec** out) {
  *out = nullptr;
  PlatFileSpec* spec = nullptr;
  PlatError err = PlatSpecOfDirRef(dir, &spec);
  if (err != kPlatErrNone) return err;
  err = PlatAppendPath(spec, path);
  if (err != kPlatErrNone) {
    delete spec;
    return err;
  }
  *out = spec;
  return kPlatErrNone;
}

// With out, the result is a new spec the caller owns and base is unchanged. With a null out, base
// itself is moved to the result, and an empty text then does nothing.
PlatError PlatMakeFileSpec(PlatFileSpec* base, const PlatName& selector, PlatFileSpec** out, uint32_t) {
  if (out) *out = nullptr;
  if (!base) return kPlatErrBadRef;
  struct stat st;
  if (::stat(base->path.c_str(), &st) != 0) return kPlatErrNoPath;
  PlatFileSpec* result = nullptr;
  if (!selector.IsRef()) {
    const char* text = selector.Text();
    if ((!text || !text[0]) && !out) return kPlatErrNone;
    result = PlatCopySpec(base);
    PlatError err = PlatAppendPath(result, text);
    if (err != kPlatErrNone) {
      delete result;
      return err;
    }
  } else {
    PlatDirRef ref = selector.GetRef();
    // As a selector kPlatDirProgram stands for base itself, not for the program's folder as it
    // does in PlatSpecOfDirRef.
    if (ref == kPlatDirProgram) {
      result = PlatCopySpec(base);
    } else if (PlatFileSpec* live = PlatLiveSpec(ref)) {
      result = PlatCopySpec(live);
    } else if (ref == kPlatDirParent) {
      result = PlatCopySpec(base);
      PlatError err = kPlatErrNone;
      // Inside an archive the parent is one entry name up, so a spec with one component goes back
      // to the archive file itself; without components the disk path loses its last name.
      if (result->components.empty()) {
        err = PlatParentOfRoot(result, nullptr);
      } else {
        result->components.pop_back();
      }
      if (err != kPlatErrNone) {
        delete result;
        return err;
      }
    } else if ((ref >= kPlatDirHome && ref <= kPlatDirExecutable) || (ref >= kPlatFirstVolume && ref <= kPlatLastVolume)) {
      PlatError err = PlatSpecOfDirRef(ref, &result);
      if (err != kPlatErrNone) return err;
    } else {
      return kPlatErrBadRef;
    }
  }
  if (out) {
    *out = result;
    return kPlatErrNone;
  }
  // Only the location is replaced. The id and link stay, so a registered base keeps its reference
  // and its place in the list.
  base->path = result->path;
  base->components = result->components;
  delete result;
  return kPlatErrNone;
}

PlatError PlatSpecOfName(PlatDirRef dir, const PlatName& name, PlatFileSpec** out) {
  *out = nullptr;
  if (!name.IsRef()) return PlatMakeFileSpec(dir, name.Text(), out);
  // A live reference names its item whatever the directory.
  if (PlatFileSpec* live = PlatLiveSpec(name.GetRef())) return PlatMakeFileSpec(live, name, out, 0);
  PlatFileSpec* base = nullptr;
  PlatError err = PlatSpecOfDirRef(dir, &base);
  if (err != kPlatErrNone) return err;
  err = PlatMakeFileSpec(base, name, out, 0);
  delete base;
  return err;
}

void PlatClearComponents(PlatFileSpec* spec) { spec->components.clear(); }

// Takes the name as it is, with no escapes decoded, unlike PlatAppendPath.
PlatError PlatAppendComponent(PlatFileSpec* spec, const std::string& name) {
  if (name.empty() || name.size() > kPlatMaxName) return kPlatErrBadName;
  spec->components.push_back(name);
  return kPlatErrNone;
}

// Walks the entry names: null gives the first, and the last gives null. Names are matched by
// address, not text, so equal neighbours such as "a", "a" do not trap the walk; the pointer must
// come from this same spec, unchanged since.
const std::string* PlatNextComponent(const PlatFileSpec* spec, const std::string* component) {
  const std::vector<std::string>& all = spec->components;
  if (!component) return all.empty() ? nullptr : &all.front();
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    if (&all[i] == component) return &all[i + 1];
  }
  return nullptr;
}

// On success the live list owns spec. On failure nothing has been changed and the caller must
// still delete it.
PlatError PlatRegisterFileSpec(PlatFileSpec* spec) {
  auto& table = LiveTable();
  // Ids above 100 are handed out in turn; a wrapped counter skips live ones.
  for (size_t tries = 0; tries < 0x7FFFFFFFu && table.count(gNextRef); ++tries) {
    gNextRef = gNextRef == 0x7FFFFFFF ? kPlatLastVolume + 1 : gNextRef + 1;
  }
  if (table.count(gNextRef)) return kPlatErrNoMemory;
  if (spec->components.empty()) {
    struct stat st;
    if (::stat(spec->path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && PlatIsArchiveStream(spec->path, nullptr)) {
      // A reference to an archive file keeps the archive open while it lives.
      PlatAccess access = ::access(spec->path.c_str(), W_OK) == 0 ? PlatAccess::kReadWrite : PlatAccess::kRead;
      PlatStream* stream = nullptr;
      // Opening the archive is optional: if it fails, the spec is registered all the same, with no
      // archive stream.
      if (PlatOpenNativeStream(spec->path, access, &stream) == kPlatErrNone) {
        if (PlatLoadArchiveTables(stream) == kPlatErrNone) {
          spec->archiveStream = stream;
        } else {
          PlatCloseFile(stream);
        }
      }
    }
  }
  spec->id = gNextRef;
  gNextRef = gNextRef == 0x7FFFFFFF ? kPlatLastVolume + 1 : gNextRef + 1;
  table[spec->id] = spec;
  spec->link = gPlatLiveSpecs;
  gPlatLiveSpecs = spec;
  return kPlatErrNone;
}

// Accepts null, registered and unregistered specs. Unlinking goes through the address of each
// link, so the head of the list needs no case of its own.
void PlatDisposeFileSpec(PlatFileSpec* spec) {
  if (!spec) return;
  if (spec->archiveStream) {
    PlatCloseFile(spec->archiveStream);
    spec->archiveStream = nullptr;
  }
  if (spec->id != 0) {
    LiveTable().erase(spec->id);
    for (PlatFileSpec** p = &gPlatLiveSpecs; *p; p = &(*p)->link) {
      if (*p == spec) {
        *p = spec->link;
        break;
      }
    }
  }
  delete spec;
}

void PlatDisposeAllFileSpecs() {
  while (gPlatLiveSpecs) PlatDisposeFileSpec(gPlatLiveSpecs);
}
