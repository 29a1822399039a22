// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/standings_file.h"

#include <cstring>

// Result lines are gathered into a Standings, sorted, and then written out as CSV or printed as a
// table. A file that cannot be opened gives the same empty Standings as one without results, so
// rebuild_standings opens it again to tell the two apart before it writes.
Standings read_standings(const char *results_path) {
  Standings s;
  FILE *f = std::fopen(results_path, "r");
  if (f == nullptr) return s;
  char line[512];
  bool line_start = true;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // The rest of a line longer than the buffer is not a line of its own.
    if (line_start) s.add_result_line(line);
    // fgets takes at most 511 characters here: a 600-character line comes as 511 without a
    // newline, then as a tail that is skipped, and the tail's newline sets the flag again.
    line_start = std::strchr(line, '\n') != nullptr;
  }
  std::fclose(f);
  s.sort();
  return s;
}

bool write_standings(const Standings &standings, const char *path) {
  char temporary[512];
  std::snprintf(temporary, sizeof temporary, "%s.new", path);
  FILE *f = std::fopen(temporary, "w");
  if (f == nullptr) return false;
  std::fprintf(f, "%s\n", STANDINGS_CSV_HEADER);
  char line[128];
  for (int i = 0; i < standings.count; ++i) {
    standings_csv_line(standings.lines[i], line, sizeof line);
    std::fprintf(f, "%s\n", line);
  }
  // Buffered output may fail only at the close, so its result is checked before the rename.
  const bool written = std::fclose(f) == 0;
  if (!written || std::rename(temporary, path) != 0) {
    std::remove(temporary);
    return false;
  }
  return true;
}

Standings rebuild_standings() {
  Standings s = read_standings("results.csv");
  // A folder that never saw a match is left as it was.
  FILE *f = std::fopen("results.csv", "r");
  if (f == nullptr) return s;
  std::fclose(f);
  write_standings(s, "standings.csv");
  return s;
}

void print_standings(const Standings &s, FILE *out) {
  if (s.count == 0) {
    std::fputs("No matches in results.csv in this folder yet.\n", out);
    return;
  }
  std::fprintf(out, "%-4s %-15s %7s %5s %10s %6s %6s %8s\n", "", "name", "matches", "wins", "mean place", "hits",
               "shots", "accuracy");
  for (int i = 0; i < s.count; ++i) {
    const StandingsLine &l = s.lines[i];
    const double mean = l.matches == 0 ? 0.0 : double(l.places) / l.matches;
    // Rounded to the nearest percent: 2 hits in 3 shots give 66.67 + 0.5, cut to 67.
    const int accuracy = l.shots == 0 ? 0 : int((100.0 * l.hits) / l.shots + 0.5);
    std::fprintf(out, "%3d. %-15s %7u %5u %10.2f %6u %6u %7d%%\n", i + 1, l.name, unsigned(l.matches),
                 unsigned(l.wins), mean, unsigned(l.hits), unsigned(l.shots), accuracy);
  }
}
