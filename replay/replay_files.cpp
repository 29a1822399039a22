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

#include "support/timer.h"

// Names, finds and removes recordings in a folder relative to the working directory. The listing
// lets through only names that replay_file_name accepts, so other files are neither taken for the
// newest nor pruned, and the sort can rely on fixed offsets. The newest lookup and the pruning
// both work from that oldest-first list.
const char *const REPLAY_FOLDER = "replays";

namespace {

enum { NAME_MAX_KEPT = 64, LISTED_MAX = 4096 };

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

// Our files in the folder, sorted oldest first; the count.
int list_replays(char (*names)[NAME_MAX_KEPT], int capacity) {
  DIR *dir = opendir(REPLAY_FOLDER);
  if (dir == nullptr) return 0;
  int count = 0;
  while (struct dirent *entry = readdir(dir)) {
    if (!replay_file_name(entry->d_name) || count >= capacity) continue;
    std::snprintf(names[count++], NAME_MAX_KEPT, "%.60s", entry->d_name);
  }
  closedir(dir);
  std::qsort(names, size_t(count), sizeof names[0], compare_names);
  return count;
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
  // Static because 4096 names of 64 bytes take 256 KiB, a lot for a stack; two threads must not be
  // in here at once.
  static char names[LISTED_MAX][NAME_MAX_KEPT];
  const int count = list_replays(names, LISTED_MAX);
  if (count == 0) return false;
  std::snprintf(out, size, "%s/%.63s", REPLAY_FOLDER, names[count - 1]);
  return true;
}

void replay_prune(int keep) {
  static char names[LISTED_MAX][NAME_MAX_KEPT];
  const int count = list_replays(names, LISTED_MAX);
  char path[NAME_MAX_KEPT + 16];
  // With 12 files and keep at 10, indexes 0 and 1 go; with keep files or fewer the loop does not
  // run.
  for (int i = 0; i < count - keep; ++i) {
    std::snprintf(path, sizeof path, "%s/%.63s", REPLAY_FOLDER, names[i]);
    std::remove(path);
  }
}
