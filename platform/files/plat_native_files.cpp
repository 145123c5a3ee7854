// Files and folders on disk over POSIX: the error map, special folders, the
// case-insensitive name look-up, sorted folder listings, item records, and the
// native streams with their six operations.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/files/plat_file_internal.h"
#include "platform/files/plat_file_names.h"

namespace {

// The calls that name a path act beneath the confined folder it lies in.
int SysOpen(const char* path, int flags, mode_t mode) { return PlatOpenNative(path, flags, mode); }

// Runs call(folder descriptor, name) on the folder holding path, opened
// beneath its confined folder.
template <typename Call>
int InFolderOf(const char* path, Call call) {
  std::string name;
  const int folder = PlatOpenNativeFolderOf(path, &name);
  if (folder < 0) return -1;
  const int rc = call(folder, name.c_str());
  const int error = errno;
  ::close(folder);
  errno = error;
  return rc;
}

int SysMkdir(const char* path, mode_t mode) {
  return InFolderOf(path, [mode](int folder, const char* name) { return ::mkdirat(folder, name, mode); });
}
int SysRmdir(const char* path) {
  return InFolderOf(path, [](int folder, const char* name) { return ::unlinkat(folder, name, AT_REMOVEDIR); });
}
int SysUnlink(const char* path) {
  return InFolderOf(path, [](int folder, const char* name) { return ::unlinkat(folder, name, 0); });
}
int SysRename(const char* from, const char* to) {
  return InFolderOf(from, [to](int fromFolder, const char* fromName) {
    return InFolderOf(to, [&](int toFolder, const char* toName) {
      return ::renameat(fromFolder, fromName, toFolder, toName);
    });
  });
}

const PlatFileSysCalls kRealSysCalls = {
    SysOpen, ::close, ::pread, ::pwrite, ::ftruncate, ::fsync, SysMkdir, SysRmdir, SysUnlink, SysRename,
};

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  if (path == "/") return "/";
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder's sorted listing, valid while the folder is unchanged.
struct Listing {
  dev_t dev;
  ino_t ino;
  struct timespec mtime;
  struct timespec listedAt;  // the wall clock when it was read
  std::vector<std::string> names;
};

// The look-up being recorded, if any (see PlatRecordLookups).
PlatLookupRecord* gRecord = nullptr;

// A folder changed this close before its listing was read may change again
// within the same tick of its clock without its time moving; such a listing
// is no proof that the folder still holds what it held.
constexpr int64_t kSettledNanoseconds = 100 * 1000 * 1000;

bool Settled(const Listing& listing) {
  const int64_t listed = int64_t{listing.listedAt.tv_sec} * 1000000000 + listing.listedAt.tv_nsec;
  const int64_t changed = int64_t{listing.mtime.tv_sec} * 1000000000 + listing.mtime.tv_nsec;
  return listed - changed > kSettledNanoseconds;
}

std::map<std::string, Listing>& Listings() {
  static std::map<std::string, Listing> listings;
  return listings;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

uint32_t ClampSeconds(int64_t seconds) {
  if (seconds < 0) return 0;
  if (seconds > 0xFFFFFFFFll) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(seconds);
}

PlatError MakeFolders(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? kPlatErrNone : kPlatErrNoPath;
  std::string parent = ParentOf(path);
  if (parent != path) {
    PlatError err = MakeFolders(parent);
    if (err != kPlatErrNone) return err;
  }
  if (gPlatFileSys.mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    return PlatErrorFromErrno(errno, path.c_str());
  }
  return kPlatErrNone;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  struct passwd* pw = ::getpwuid(::getuid());
  if (pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
  return "/";
}

// An XDG folder: the variable when it is set to an absolute path, else the default.
std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  return HomeFolder() + "/" + fallback;
}

// Whether a listed entry can be an item: a link that leads nowhere (or round
// in a loop), or out of the confined folder it lies in, is no item at all,
// so that one such entry neither ends a walk nor reaches outside.
bool Usable(const std::string& folder, const struct dirent& entry) {
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return true;
  const int fd = PlatOpenNative(PlatJoinPath(folder, entry.d_name), O_PATH, 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// A descriptor of the item at path for its record (links followed, beneath
// its confined folder), or the error.
PlatError OpenForRecord(const std::string& path, int* fd) {
  *fd = PlatOpenNative(path, O_PATH, 0);
  return *fd >= 0 ? kPlatErrNone : PlatErrorFromErrno(errno, path.c_str());
}

}  // namespace

PlatFileSysCalls gPlatFileSys = kRealSysCalls;

void PlatResetFileSysCalls() { gPlatFileSys = kRealSysCalls; }

PlatError PlatErrorFromErrno(int error, const char* path) {
  switch (error) {
    case 0:
      return kPlatErrNone;
    case ENOENT: {
      if (!path) return kPlatErrNoFile;
      struct stat st;
      std::string parent = ParentOf(path);
      return (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? kPlatErrNoFile
                                                                         : kPlatErrNoPath;
    }
    case ENOTDIR:
      return kPlatErrNoPath;
    case ENOTEMPTY:
    case EBUSY:
      return kPlatErrBusy;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPlatErrDenied;
    case ENOSPC:
    case EDQUOT:
      return kPlatErrDiskFull;
    case EFBIG:
      return kPlatErrFileTooLarge;
    case EXDEV:
      // A path that leads out of its confined folder (or a rename onto
      // another file system, which the file layer never asks for).
      return kPlatErrOutside;
    case EMFILE:
    case ENFILE:
      return kPlatErrTooManyOpen;
    case EEXIST:
      return kPlatErrExists;
    case ENOMEM:
      return kPlatErrNoMemory;
    default:
      return kPlatErrIO;
  }
}

PlatError PlatErrorFromWin32(uint32_t error) {
  struct Group {
    PlatError code;
    uint32_t numbers[7];
  };
  // Windows error numbers as stored files and other programs report them.
  static const Group kGroups[] = {
      {kPlatErrNoMemory, {8, 14, 84}},
      {kPlatErrCancelled, {1223}},
      {kPlatErrBadName, {123, 125}},
      {kPlatErrNoPath, {3, 53, 144, 161}},
      {kPlatErrNoFile, {2}},
      {kPlatErrExists, {52, 80, 183}},
      {kPlatErrBusy, {16, 32, 108, 145, 148, 170}},
      {kPlatErrDenied, {5, 12, 19, 33, 82, 110}},
      {kPlatErrEndOfFile, {25, 27, 38, 131, 132}},
      {kPlatErrDiskFull, {39, 112}},
      {kPlatErrNoVolume, {15, 20, 51, 55, 107, 1006, 1173}},
      {kPlatErrTooManyOpen, {4, 18, 113, 1158}},
  };
  if (error == 0) return kPlatErrNone;
  for (const Group& g : kGroups) {
    for (uint32_t n : g.numbers) {
      if (n == error) return g.code;
    }
  }
  return kPlatErrIO;
}

uint32_t PlatFileTimeToSeconds(uint64_t fileTime) {
  // A file time counts 100 ns steps from 1601-01-01; split it into a civil date.
  uint64_t total = fileTime / 10000000u;
  int64_t days = static_cast<int64_t>(total / 86400u);
  uint32_t rest = static_cast<uint32_t>(total % 86400u);
  // Days from 1601-01-01 to 1970-01-01 are 134774; the civil-date step below counts from 0000-03-01.
  int64_t z = days - 134774 + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1;
  int64_t month = mp < 10 ? mp + 3 : mp - 9;
  int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  // The stored formula: leap days every fourth year from 1972, nothing else.
  static const int kMonthDays[11] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30};
  int64_t y = year - 1970;
  int64_t count = 365 * y + (y + 1 + (month > 2 ? 1 : 0)) / 4 + day - 1;
  for (int m = 1; m < month; ++m) count += kMonthDays[m - 1];
  int64_t seconds = count * 86400 + rest;
  return ClampSeconds(seconds);
}

std::string PlatJoinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

PlatError PlatNormalizePath(const std::string& in, std::string* out) {
  out->clear();
  if (in.empty() || in[0] != '/') return kPlatErrNoPath;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < in.size()) {
    size_t j = in.find('/', i);
    if (j == std::string::npos) j = in.size();
    std::string part = in.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  if (result.empty()) result = "/";
  if (result.size() > kPlatMaxPath) return kPlatErrIO;
  *out = result;
  return kPlatErrNone;
}

PlatError PlatSpecialFolderPath(PlatDirRef ref, std::string* path) {
  path->clear();
  std::string folder;
  bool create = false;
  switch (ref) {
    case kPlatDirHome:
      folder = HomeFolder();
      break;
    case kPlatDirCache:
      folder = XdgFolder("XDG_CACHE_HOME", ".cache");
      create = true;
      break;
    case kPlatDirAppData:
    case kPlatDirAppDataAlt:
      folder = XdgFolder("XDG_DATA_HOME", ".local/share");
      create = true;
      break;
    case kPlatDirExecutable: {
      char buffer[kPlatMaxPath + 2];
      ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
      if (n <= 0) return PlatErrorFromErrno(errno, nullptr);
      if (static_cast<size_t>(n) > kPlatMaxPath) return kPlatErrIO;
      folder = ParentOf(std::string(buffer, static_cast<size_t>(n)));
      break;
    }
    default:
      return kPlatErrBadRef;
  }
  std::string normal;
  PlatError err = PlatNormalizePath(folder, &normal);
  if (err != kPlatErrNone) return err == kPlatErrNoPath ? kPlatErrIO : err;
  if (create) {
    err = MakeFolders(normal);
    if (err != kPlatErrNone) return err;
  }
  *path = normal;
  return kPlatErrNone;
}

PlatError PlatVolumeSpec(PlatFileSpec* spec, int32_t n) {
  if (n != 1) return kPlatErrNoFile;
  spec->path = "/";
  spec->components.clear();
  return kPlatErrNone;
}

PlatError PlatVolumeSpecByName(PlatFileSpec*, const std::string&) {
  // This system has no drive letters or volume labels to name.
  return kPlatErrNoPath;
}

PlatError PlatMakeFolderTree(const std::string& path) { return MakeFolders(path); }

void PlatForgetListing(const std::string& folder) {
  Listings().erase(folder);
  // A change the file layer made itself may change what a name resolves to.
  PlatForgetLearnedNames();
}

void PlatRecordLookups(PlatLookupRecord* record) { gRecord = record; }

bool PlatLookupStampHolds(const PlatLookupStamp& stamp) {
  struct stat st;
  return ::stat(stamp.folder.c_str(), &st) == 0 && st.st_dev == stamp.dev && st.st_ino == stamp.ino &&
         SameTime(st.st_mtim, stamp.mtime);
}

PlatError PlatListFolder(const std::string& folder, bool fresh,
                         const std::vector<std::string>** out, bool* listedNow) {
  *out = nullptr;
  if (listedNow) *listedNow = false;
  const int fd = PlatOpenNative(folder, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return errno == ENOTDIR ? kPlatErrNoPath : PlatErrorFromErrno(errno, folder.c_str());
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return PlatErrorFromErrno(error, folder.c_str());
  }
  auto& listings = Listings();
  auto it = listings.find(folder);
  if (!fresh && it != listings.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
      SameTime(it->second.mtime, st.st_mtim)) {
    ::close(fd);
    *out = &it->second.names;
    return kPlatErrNone;
  }
  if (listedNow) *listedNow = true;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int error = errno;
    ::close(fd);
    return PlatErrorFromErrno(error, folder.c_str());
  }
  Listing listing{st.st_dev, st.st_ino, st.st_mtim, {}, {}};
  ::clock_gettime(CLOCK_REALTIME, &listing.listedAt);
  while (struct dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (!Usable(folder, *entry)) continue;
    listing.names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(listing.names.begin(), listing.names.end(), PlatNameLess);
  auto& slot = listings[folder];
  slot = std::move(listing);
  *out = &slot.names;
  return kPlatErrNone;
}

PlatError PlatMatchNameOnDisk(const std::string& folder, const std::string& name,
                              std::string* diskName, bool* found) {
  diskName->clear();
  *found = false;
  if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
    return kPlatErrBadName;
  }
  std::string wide = PlatWindows1252ToUtf8(name);
  struct stat st;
  for (const std::string* candidate : {&name, static_cast<const std::string*>(&wide)}) {
    if (::lstat(PlatJoinPath(folder, *candidate).c_str(), &st) == 0) {
      *diskName = *candidate;
      *found = true;
      // Found by its converted spelling, the name would give way to a file
      // spelled as its bytes arriving later, which no folder stamp notes.
      if (gRecord && candidate != &name) gRecord->learnable = false;
      return kPlatErrNone;
    }
  }
  std::string folded = PlatFoldAscii(name);
  std::string foldedWide = PlatFoldAscii(wide);
  // A cached listing may predate a change made within the folder's time
  // granularity, so a miss is checked again on a fresh listing.
  for (bool fresh : {false, true}) {
    const std::vector<std::string>* names = nullptr;
    bool listedNow = false;
    PlatError err = PlatListFolder(folder, fresh, &names, &listedNow);
    if (err != kPlatErrNone) return err;
    // The listing is sorted, so the first match is the one a sorted scan finds first.
    for (const std::string& entry : *names) {
      std::string e = PlatFoldAscii(entry);
      if (e == folded || e == foldedWide) {
        const Listing& listing = Listings()[folder];
        // A listing read just after a change may miss a second change
        // within the same tick of the folder's clock: an answer to be
        // learned is taken from one read again, until it has settled.
        if (gRecord && !listedNow && !Settled(listing)) break;
        *diskName = entry;
        *found = true;
        if (gRecord) {
          // The answer holds while the folder keeps the entries it was read with.
          gRecord->stamps.push_back({folder, listing.dev, listing.ino, listing.mtime});
          if (!Settled(listing)) gRecord->learnable = false;
        }
        return kPlatErrNone;
      }
    }
    if (listedNow) break;
  }
  // Nothing matches: new items are made with UTF-8 names.
  *diskName = PlatIsValidUtf8(name) ? name : wide;
  if (gRecord) gRecord->learnable = false;
  return kPlatErrNone;
}

PlatError PlatNativeDates(const std::string& path, uint32_t* created, uint32_t* modified) {
  *created = 0;
  *modified = 0;
  int fd = -1;
  if (PlatError err = OpenForRecord(path, &fd); err != kPlatErrNone) return err;
  struct statx sx;
  const int rc = ::statx(fd, "", AT_EMPTY_PATH, STATX_MTIME | STATX_BTIME, &sx);
  const int error = errno;
  ::close(fd);
  if (rc != 0) return PlatErrorFromErrno(error, path.c_str());
  *modified = ClampSeconds(sx.stx_mtime.tv_sec);
  *created = (sx.stx_mask & STATX_BTIME) ? ClampSeconds(sx.stx_btime.tv_sec) : *modified;
  return kPlatErrNone;
}

PlatError PlatNativeFileInfo(const std::string& path, PlatFileInfo* info, PlatArchiveView view) {
  int fd = -1;
  if (PlatError err = OpenForRecord(path, &fd); err != kPlatErrNone) return err;
  // One statx gives the kind, size and both dates.
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &sx) != 0) {
    const int error = errno;
    ::close(fd);
    return PlatErrorFromErrno(error, path.c_str());
  }
  if (!info) {
    ::close(fd);
    return kPlatErrNone;
  }
  // Asked of the item itself; a kernel without the empty-path form asks by name.
  int writable = ::faccessat(fd, "", W_OK, AT_EMPTY_PATH);
  if (writable != 0 && (errno == EINVAL || errno == ENOSYS)) writable = ::access(path.c_str(), W_OK);
  ::close(fd);
  std::memset(info, 0, sizeof *info);
  std::string name = PlatDiskNameToData(BaseName(path));
  std::strncpy(info->name, name.c_str(), kPlatMaxName);
  info->readable = 1;
  info->writable = writable == 0 ? 1 : 0;
  info->folder = S_ISDIR(sx.stx_mode) ? 1 : 0;
  info->hidden = name[0] == '.' ? 1 : 0;
  info->modified = ClampSeconds(sx.stx_mtime.tv_sec);
  info->created = (sx.stx_mask & STATX_BTIME) ? ClampSeconds(sx.stx_btime.tv_sec) : info->modified;
  if (info->folder) {
    // A count is always taken from a fresh listing.
    const std::vector<std::string>* names = nullptr;
    if (PlatListFolder(path, true, &names, nullptr) == kPlatErrNone) {
      info->size = static_cast<uint32_t>(std::min<size_t>(names->size(), 0xFFFFFFFFu));
    }
    return kPlatErrNone;
  }
  uint32_t count = 0;
  // Only a regular file is looked into for an archive header.
  if (view == PlatArchiveView::kAsFolder && S_ISREG(sx.stx_mode) && PlatIsArchiveStream(path, &count)) {
    info->archive = 1;
    info->folder = 1;
    info->size = count;
    return kPlatErrNone;
  }
  info->size = sx.stx_size >= 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(sx.stx_size);
  PlatFileTypeOfName(info->name, 0, &info->type, &info->creator);
  return kPlatErrNone;
}

PlatError PlatNativeIndexedInfo(const std::string& folder, uint32_t index, PlatFileInfo* info,
                                PlatArchiveView view) {
  // A walk starts at index 0, which lists afresh; later indices reuse the listing.
  const std::vector<std::string>* names = nullptr;
  bool listedNow = false;
  PlatError err = PlatListFolder(folder, index == 0, &names, &listedNow);
  if (err != kPlatErrNone) return err;
  if (index >= names->size()) return kPlatErrNoFile;
  err = PlatNativeFileInfo(PlatJoinPath(folder, (*names)[index]), info, view);
  if (err == kPlatErrNone || listedNow) return err;
  // An entry gone or turned into a bad link since the listing was made: a
  // fresh listing leaves it out, and the index counts the items left.
  err = PlatListFolder(folder, true, &names, nullptr);
  if (err != kPlatErrNone) return err;
  if (index >= names->size()) return kPlatErrNoFile;
  return PlatNativeFileInfo(PlatJoinPath(folder, (*names)[index]), info, view);
}

PlatError PlatCreateNative(const std::string& folder, const PlatFileInfo* info, std::string* made, int* kept) {
  made->clear();
  if (kept) *kept = -1;
  std::string stored;
  PlatError err = PlatNameToComponent(info->name, kPlatMaxName, &stored);
  if (err != kPlatErrNone) return err;
  std::string diskName;
  bool found = false;
  err = PlatMatchNameOnDisk(folder, stored, &diskName, &found);
  if (err != kPlatErrNone) return err;
  if (found) return kPlatErrExists;
  std::string path = PlatJoinPath(folder, diskName);
  if (path.size() > kPlatMaxPath) return kPlatErrIO;
  if (info->folder) {
    if (gPlatFileSys.mkdir(path.c_str(), 0755) != 0) return PlatErrorFromErrno(errno, path.c_str());
  } else {
    mode_t mode = info->writable || !info->readable ? 0644 : 0444;
    int fd = gPlatFileSys.open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0) return PlatErrorFromErrno(errno, path.c_str());
    int failure = 0;
    if (info->size != 0 && gPlatFileSys.ftruncate(fd, static_cast<off_t>(info->size)) != 0) failure = errno;
    if (kept && failure == 0) {
      // The caller writes the new file through this descriptor, never
      // through its name, which a link could take over meanwhile.
      *kept = fd;
    } else if (gPlatFileSys.close(fd) != 0 && failure == 0) {
      failure = errno;
    }
    if (failure != 0) {
      if (kept && *kept >= 0) gPlatFileSys.close(*kept);
      if (kept) *kept = -1;
      // A file that could not be made whole is not left behind.
      gPlatFileSys.unlink(path.c_str());
      PlatForgetListing(folder);
      return PlatErrorFromErrno(failure, path.c_str());
    }
  }
  PlatForgetListing(folder);
  *made = path;
  return kPlatErrNone;
}

PlatError PlatDeleteNative(const std::string& path) {
  // Removing a link removes the link alone; its folder is what must stay
  // inside, which the removal beneath it sees to.
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return PlatErrorFromErrno(errno, path.c_str());
  int rc = S_ISDIR(st.st_mode) ? gPlatFileSys.rmdir(path.c_str()) : gPlatFileSys.unlink(path.c_str());
  if (rc != 0) return PlatErrorFromErrno(errno, path.c_str());
  PlatForgetListing(ParentOf(path));
  return kPlatErrNone;
}

// --- native streams ---

PlatStream* PlatFindOpenNativeStream(const std::string& path) {
  for (PlatStream* s = gPlatOpenStreams; s; s = s->next) {
    if (s->fd >= 0 && !s->parent && s->path == path) return s;
  }
  return nullptr;
}

namespace {

// How an open reports a path that is not there.
enum class Missing : uint8_t { kAskWhy, kNoFile };

PlatError OpenDescriptor(const std::string& path, PlatAccess access, int* fd, uint32_t* size,
                         Missing missing = Missing::kAskWhy) {
  *fd = -1;
  *size = 0;
  // Opened without blocking, so that a FIFO or a device named by data cannot
  // hold the caller before its kind is checked; only regular files are kept.
  int flags = (access == PlatAccess::kReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int d = gPlatFileSys.open(path.c_str(), flags, 0);
  if (d < 0) {
    int e = errno;
    if (e == EISDIR) return kPlatErrDenied;
    if (missing == Missing::kNoFile && (e == ENOENT || e == ENOTDIR)) return kPlatErrNoFile;
    // A FIFO without a reader refuses a non-blocking writer; a device may be absent.
    if (e == ENXIO || e == ENODEV) return kPlatErrNoFile;
    return PlatErrorFromErrno(e, path.c_str());
  }
  struct stat st;
  if (::fstat(d, &st) != 0) {
    int e = errno;
    gPlatFileSys.close(d);
    return PlatErrorFromErrno(e, path.c_str());
  }
  if (!S_ISREG(st.st_mode)) {
    gPlatFileSys.close(d);
    // A folder is no file to open; anything else (FIFO, device, socket) is not a file at all.
    return S_ISDIR(st.st_mode) ? kPlatErrDenied : kPlatErrNoFile;
  }
  int status = ::fcntl(d, F_GETFL);
  if (status == -1 || ::fcntl(d, F_SETFL, status & ~O_NONBLOCK) == -1) {
    int e = errno;
    gPlatFileSys.close(d);
    return PlatErrorFromErrno(e, path.c_str());
  }
  *fd = d;
  *size = st.st_size >= 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  return kPlatErrNone;
}

PlatError PlatNativeRead(PlatStream* s, uint32_t count, void* buffer) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < count) {
    ssize_t n = gPlatFileSys.pread(s->fd, out + done, count - done, static_cast<off_t>(s->position + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return PlatErrorFromErrno(errno, nullptr);
    }
    // The file shrank under the stream: nothing is consumed.
    if (n == 0) return kPlatErrEndOfFile;
    done += static_cast<uint64_t>(n);
  }
  s->position += count;
  return kPlatErrNone;
}

PlatError PlatNativeWrite(PlatStream* s, uint32_t count, const void* buffer) {
  uint64_t end = static_cast<uint64_t>(s->position) + count;
  if (end > 0xFFFFFFFFull) return kPlatErrIO;
  uint32_t oldSize = s->size;
  if (end > s->size && gPlatFileSys.ftruncate(s->fd, static_cast<off_t>(end)) != 0) {
    return PlatErrorFromErrno(errno, nullptr);
  }
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < count) {
    ssize_t n = gPlatFileSys.pwrite(s->fd, in + done, count - done, static_cast<off_t>(s->position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      PlatError err = n < 0 ? PlatErrorFromErrno(errno, nullptr) : kPlatErrIO;
      // A failed write leaves the file as long as it was.
      if (end > oldSize) gPlatFileSys.ftruncate(s->fd, static_cast<off_t>(oldSize));
      return err;
    }
    done += static_cast<uint64_t>(n);
  }
  s->position = static_cast<uint32_t>(end);
  if (s->position > s->size) s->size = s->position;
  return kPlatErrNone;
}

PlatError PlatNativeGetSize(PlatStream* s, uint32_t* out) {
  *out = s->size;
  return kPlatErrNone;
}

PlatError PlatNativeSetSize(PlatStream* s, uint32_t size) {
  if (gPlatFileSys.ftruncate(s->fd, static_cast<off_t>(size)) != 0) return PlatErrorFromErrno(errno, nullptr);
  s->size = size;
  if (s->position > size) s->position = size;
  return kPlatErrNone;
}

PlatError PlatNativeGetPosition(PlatStream* s, uint32_t* out) {
  *out = s->position;
  return kPlatErrNone;
}

PlatError PlatNativeSetPosition(PlatStream* s, uint32_t position) {
  s->position = position;
  return kPlatErrNone;
}

}  // namespace

PlatStreamOps gPlatNativeStreamOps = {PlatNativeRead,    PlatNativeWrite,       PlatNativeGetSize,
                                      PlatNativeSetSize, PlatNativeGetPosition, PlatNativeSetPosition};

PlatError PlatOpenNativeStream(const std::string& path, PlatAccess access, PlatStream** out) {
  *out = nullptr;
  if (PlatStream* shared = PlatFindOpenNativeStream(path)) {
    if (access == PlatAccess::kReadWrite && !shared->writable) {
      PlatError err = PlatUpgradeNativeStream(shared);
      if (err != kPlatErrNone) return err;
    }
    ++shared->refCount;
    *out = shared;
    return kPlatErrNone;
  }
  int fd = -1;
  uint32_t size = 0;
  PlatError err = OpenDescriptor(path, access, &fd, &size);
  if (err != kPlatErrNone) return err;
  return PlatAdoptNativeStream(path, fd, size, access, out);
}

PlatError PlatTryOpenNativeStream(const std::string& path, PlatAccess access, PlatStream** out) {
  *out = nullptr;
  int fd = -1;
  uint32_t size = 0;
  PlatError err = OpenDescriptor(path, access, &fd, &size, Missing::kNoFile);
  if (err != kPlatErrNone) return err;
  return PlatAdoptNativeStream(path, fd, size, access, out);
}

PlatError PlatAdoptNativeStream(const std::string& path, int fd, uint32_t size, PlatAccess access, PlatStream** out) {
  *out = nullptr;
  PlatStream* s = PlatNewStream();
  s->fd = fd;
  s->size = size;
  s->writable = access == PlatAccess::kReadWrite ? 1 : 0;
  s->ops = gPlatNativeStreamOps;
  s->path = path;
  PlatLinkStream(s);
  *out = s;
  return kPlatErrNone;
}

PlatError PlatUpgradeNativeStream(PlatStream* stream) {
  if (stream->writable) return kPlatErrNone;
  int fd = -1;
  uint32_t size = 0;
  PlatError err = OpenDescriptor(stream->path, PlatAccess::kReadWrite, &fd, &size);
  if (err != kPlatErrNone) return err;
  gPlatFileSys.close(stream->fd);
  stream->fd = fd;
  stream->writable = 1;
  return kPlatErrNone;
}

PlatError PlatCloseNativeStream(PlatStream* stream) {
  if (stream->fd < 0) return kPlatErrNone;
  int rc = gPlatFileSys.close(stream->fd);
  // The descriptor is gone whatever close reports; an error still tells the
  // holder that written data may be lost.
  stream->fd = -1;
  return rc == 0 ? kPlatErrNone : PlatErrorFromErrno(errno, nullptr);
}

PlatError PlatFlushNativeStream(PlatStream* stream) {
  if (stream->fd < 0) return kPlatErrBadRef;
  if (gPlatFileSys.fsync(stream->fd) != 0) return PlatErrorFromErrno(errno, nullptr);
  return kPlatErrNone;
}
