// Quick opens of plain names, and the disk paths that the look-up of names
// ignoring case has learned. Resolving a path one component at a time costs
// a look at the disk per component; a data file named as the disk spells it
// needs none of that, since the name as spelled is always the one the
// look-up picks: one open beneath the confined folder finds it or not. A
// name spelled otherwise (data made where names ignore case) is resolved
// once in full, and its disk path kept while every folder whose entries
// decided it is still the same folder with the same entries (its time of
// last change unmoved); the open of that path, beneath the confined folder
// as every open is, then proves the rest. Nothing here opens anything the
// full resolution would not: the confinement of every open is unchanged.
#include <string>
#include <unordered_map>

#include "platform/files/plat_file_internal.h"

namespace {

struct LearnedName {
  std::string diskPath;
  std::vector<PlatLookupStamp> stamps;
};

// Names by their folder and their spelling; bounded, and emptied when full.
std::unordered_map<std::string, LearnedName>& Learned() {
  static auto* learned = new std::unordered_map<std::string, LearnedName>;
  return *learned;
}
constexpr size_t kMaxLearned = 4096;

// The folder on disk that names are resolved below: the program's folder or
// a live reference without entry names. Special folders and volumes go the
// full way.
bool FolderOnDisk(PlatDirRef dir, std::string* folder) {
  if (dir == kPlatDirProgram) {
    if (!gPlatRootSpec) return false;
    *folder = gPlatRootSpec->path;
    return true;
  }
  const PlatFileSpec* live = dir > kPlatLastVolume ? PlatLiveSpec(dir) : nullptr;
  if (!live || !live->components.empty()) return false;
  *folder = live->path;
  return true;
}

// The components of a plain name joined by single '/'; false for anything
// the full resolution treats specially (escapes, "." and "..", ':' and '\',
// overlong names, a drive letter after a leading '/').
bool PlainName(const char* text, std::string* joined) {
  joined->clear();
  if (!text || !text[0]) return false;
  const char* p = text;
  if (*p == '/') {
    while (*p == '/') ++p;
    // "/C/..." names a drive, which the full resolution refuses.
    const char c = p[0];
    if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && (p[1] == '/' || p[1] == '\0')) return false;
  }
  while (*p) {
    while (*p == '/') ++p;
    const char* end = p;
    while (*end && *end != '/') {
      if (*end == '%' || *end == ':' || *end == '\\') return false;
      ++end;
    }
    const size_t n = static_cast<size_t>(end - p);
    if (n == 0) break;
    if (n > kPlatMaxName || (n == 1 && p[0] == '.') || (n == 2 && p[0] == '.' && p[1] == '.')) return false;
    if (!joined->empty()) joined->push_back('/');
    joined->append(p, n);
    p = end;
  }
  return !joined->empty();
}

bool StampsHold(const LearnedName& name) {
  for (const PlatLookupStamp& stamp : name.stamps) {
    if (!PlatLookupStampHolds(stamp)) return false;
  }
  return true;
}

}  // namespace

void PlatForgetLearnedNames() { Learned().clear(); }

PlatError PlatOpenPlainName(PlatDirRef dir, const char* text, PlatAccess access, PlatStream** out, bool* handled) {
  *out = nullptr;
  *handled = false;
  std::string folder;
  std::string name;
  if (!FolderOnDisk(dir, &folder) || !PlainName(text, &name)) return kPlatErrNone;
  // A leading '/' starts at the root of the one volume.
  if (text[0] == '/') folder.assign(1, '/');
  const std::string spelled = PlatJoinPath(folder, name);
  // A stream open already is shared by the path the full resolution gives.
  if (spelled.size() > kPlatMaxPath || PlatFindOpenNativeStream(spelled)) return kPlatErrNone;
  PlatError err = PlatTryOpenNativeStream(spelled, access, out);
  // Anything but a name that is not there as spelled is the answer: a file
  // found, or one found and refused (a folder, a link out, no permission).
  if (err != kPlatErrNoFile) {
    *handled = true;
    return err;
  }
  const std::string key = folder + '\0' + name;
  auto& learned = Learned();
  if (auto it = learned.find(key); it != learned.end()) {
    if (StampsHold(it->second) && !PlatFindOpenNativeStream(it->second.diskPath)) {
      err = PlatTryOpenNativeStream(it->second.diskPath, access, out);
      if (err == kPlatErrNone) {
        *handled = true;
        return err;
      }
    }
    learned.erase(it);
  }
  // The full resolution, noting what its look-ups learn.
  PlatLookupRecord record;
  PlatRecordLookups(&record);
  PlatFileSpec* spec = nullptr;
  err = PlatMakeFileSpec(dir, text, &spec);
  PlatRecordLookups(nullptr);
  *handled = true;
  if (err != kPlatErrNone) return err;
  if (!spec->components.empty()) {
    err = PlatOpenSpecStream(spec, access, false, out, nullptr);
  } else {
    err = PlatOpenNativeStream(spec->path, access, out);
    if (err == kPlatErrNone && record.learnable && !record.stamps.empty()) {
      if (learned.size() >= kMaxLearned) learned.clear();
      learned[key] = LearnedName{spec->path, std::move(record.stamps)};
    }
  }
  delete spec;
  return err;
}
