// SPDX-License-Identifier: GPL-2.0-or-later
#include "replay/replay_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <direct.h>
#endif

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "replay/replay_reader.h"
#include "support/timer.h"

// Names, finds and removes recordings in a folder relative to the working directory. The listing
// lets through only names that replay_file_name accepts, so other files are neither taken for the
// newest nor pruned, and the sort can rely on fixed offsets. The newest lookup and the pruning
// both work from that oldest-first list.
const char *const REPLAY_FOLDER = "replays";

namespace {

enum { NAME_MAX_KEPT = 64 };

bool make_folder() {
#ifdef _WIN32
  const int made = mkdir(REPLAY_FOLDER);
#else
  const int made = mkdir(REPLAY_FOLDER, 0755);
#endif
  if (made == 0) return true;
  struct stat st;
  // mkdir also fails when the folder exists already, so a failure counts only if no directory is
  // there.
  return stat(REPLAY_FOLDER, &st) == 0 && S_ISDIR(st.st_mode);
}

// By the start time, then by the number a second game in the same second
// got (none counts as 1).
int compare_names(const void *a, const void *b) {
  const char *x = static_cast<const char *>(a);
  const char *y = static_cast<const char *>(b);
  const int stamp = std::strncmp(x, y, 19);
  if (stamp != 0) return stamp;
  // Compared as numbers, since as text -10 would sort before -2. Offset 19 is just past the stamp,
  // 20 past the hyphen.
  const long nx = x[19] == '-' ? std::atol(x + 20) : 1;
  const long ny = y[19] == '-' ? std::atol(y + 20) : 1;
  return nx < ny ? -1 : nx > ny ? 1 : 0;
}

// Our files in the folder, oldest first. The list grows on the heap as
// it is read: the setting keeps up to 10,000 and nothing limits what else
// lies there, and a list cut short would name the wrong newest file and
// prune nothing. Only start-up lists, so the allocations stay out of play.
struct ReplayList {
  ReplayList() = default;
  ~ReplayList() { std::free(names); }
  ReplayList(const ReplayList &) = delete;
  ReplayList &operator=(const ReplayList &) = delete;
  char (*names)[NAME_MAX_KEPT] = nullptr;
  size_t count = 0;
  size_t capacity = 0;
};

// False when the folder cannot be read through or memory runs out: a part
// of the list is no ground to pick or remove files on.
bool list_replays(ReplayList &list) {
  DIR *dir = opendir(REPLAY_FOLDER);
  if (dir == nullptr) return true;
  bool whole = true;
  while (struct dirent *entry = readdir(dir)) {
    // A longer name is not one a game of ours gave; cut, it would name another file.
    const size_t length = std::strlen(entry->d_name);
    if (!replay_file_name(entry->d_name) || length >= NAME_MAX_KEPT) continue;
    if (list.count == list.capacity) {
      const size_t capacity = list.capacity == 0 ? 256 : 2 * list.capacity;
      void *grown = std::realloc(list.names, capacity * sizeof list.names[0]);
      if (grown == nullptr) {
        whole = false;
        break;
      }
      list.names = static_cast<char (*)[NAME_MAX_KEPT]>(grown);
      list.capacity = capacity;
    }
    std::memcpy(list.names[list.count++], entry->d_name, length + 1);
  }
  closedir(dir);
  if (list.count > 0) std::qsort(list.names, list.count, sizeof list.names[0], compare_names);
  return whole;
}

}  // namespace

bool replay_file_name(const char *name) {
  static const char shape[] = "dddd-dd-dd_dd-dd-dd";
  size_t i = 0;
  for (; shape[i] != '\0'; ++i) {
    const char c = name[i];
    // A name that is too short fails here at its terminator, so nothing beyond its end is read.
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i]) return false;
  }
  if (name[i] == '-') {
    ++i;
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    while (std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  }
  return std::strcmp(name + i, ".alr") == 0;
}

bool replay_new_path(time_t started, char *out, size_t size) {
  if (!make_folder()) return false;
  char stamp[32] = "0000-00-00_00-00-00";
  struct tm local;
  // If the local time is not to be had, the zero stamp stays, which still has the shape the
  // listing accepts.
  if (local_wall_time(started, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  std::snprintf(out, size, "%s/%s.alr", REPLAY_FOLDER, stamp);
  // Two games begun within one second: the second gets a number.
  for (int n = 2; n < 100 && access(out, F_OK) == 0; ++n) std::snprintf(out, size, "%s/%s-%d.alr", REPLAY_FOLDER, stamp, n);
  return true;
}

bool replay_newest(char *out, size_t size) {
  ReplayList list;
  if (!list_replays(list) || list.count == 0) return false;
  std::snprintf(out, size, "%s/%s", REPLAY_FOLDER, list.names[list.count - 1]);
  return true;
}

bool replay_load_newest(ReplayReader &reader, char *out, size_t size, void (*passed_over)(const char *line)) {
  if (size > 0) out[0] = '\0';
  ReplayList list;
  if (!list_replays(list) || list.count == 0) return false;
  char newest_refusal[sizeof reader.message] = "";
  for (size_t i = list.count; i-- > 0;) {
    std::snprintf(out, size, "%s/%s", REPLAY_FOLDER, list.names[i]);
    if (reader.load_file(out)) {
      if (newest_refusal[0] != '\0' && passed_over != nullptr) passed_over(newest_refusal);
      return true;
    }
    if (newest_refusal[0] == '\0') std::snprintf(newest_refusal, sizeof newest_refusal, "%s", reader.message);
  }
  // None plays: the newest one's refusal is the one to tell.
  std::snprintf(out, size, "%s/%s", REPLAY_FOLDER, list.names[list.count - 1]);
  reader.load_file(out);
  return false;
}

void replay_prune(int keep, const char *writing) {
  ReplayList list;
  if (!list_replays(list)) return;
  // The file being written counts among those kept, wherever its name
  // sorts: a clock set back, or the hour summer time repeats, gives a new
  // game a name older than the last one's.
  const char *own = nullptr;
  if (writing != nullptr) {
    const char *slash = std::strrchr(writing, '/');
    own = slash != nullptr ? slash + 1 : writing;
  }
  size_t excess = keep < 0 ? list.count : list.count > size_t(keep) ? list.count - size_t(keep) : 0;
  char path[NAME_MAX_KEPT + 16];
  for (size_t i = 0; i < list.count && excess > 0; ++i) {
    if (own != nullptr && std::strcmp(list.names[i], own) == 0) continue;
    std::snprintf(path, sizeof path, "%s/%s", REPLAY_FOLDER, list.names[i]);
    std::remove(path);
    --excess;
  }
}
