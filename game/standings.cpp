// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/standings.h"

#include <cstdio>
#include <cstring>

// Adds up result lines into one entry per name and writes entries back out as CSV text.
// add_results_text walks a text line by line, add_result_line checks and counts each one, and sort
// runs once at the end. A line is checked in full before the table changes, so a refused line
// leaves nothing half counted. A direct call to add_result_line puts a new name last, and it stays
// there until sort is called.
const char STANDINGS_CSV_HEADER[] = "name,matches,wins,places,hits,shots";
const char RESULTS_CSV_HEADER[] = "date,match,seconds,place,name,hits,shots";

namespace {

// A field of plain decimal digits (results.csv writes nothing else there);
// -1 otherwise, so that the header's words are not taken for numbers.
long field_number(const char *begin, const char *end) {
  // Nine digits keep n at 999999999 or below, which fits even a 32-bit long.
  if (begin == end || end - begin > 9) return -1;
  long n = 0;
  for (const char *c = begin; c < end; ++c) {
    if (*c < '0' || *c > '9') return -1;
    n = n * 10 + (*c - '0');
  }
  return n;
}

}  // namespace

bool Standings::add_result_line(const char *line) {
  // date, match, seconds, place, name, hits, shots: the first seven fields.
  const char *start[7];
  const char *stop[7];
  const char *c = line;
  for (int f = 0; f < 7; ++f) {
    start[f] = c;
    while (*c != '\0' && *c != ',' && *c != '\n' && *c != '\r') ++c;
    stop[f] = c;
    if (f < 6) {
      // A line with fewer than seven fields stops here. The seventh may end at a comma too, so
      // further fields are ignored.
      if (*c != ',') return false;
      ++c;
    }
  }
  const long match = field_number(start[1], stop[1]);
  const long place = field_number(start[3], stop[3]);
  const long hits = field_number(start[5], stop[5]);
  const long shots = field_number(start[6], stop[6]);
  const long name_length = stop[4] - start[4];
  // The -1 from field_number fails these tests, which is how the header is dropped. Fifteen
  // characters leave room for the terminator; a longer name is refused, not cut, so two names
  // cannot merge into one entry.
  if (match < 1 || place < 1 || hits < 0 || shots < 0 || name_length < 1 || name_length > 15) return false;
  char name[16];
  std::memcpy(name, start[4], static_cast<size_t>(name_length));
  name[name_length] = '\0';
  StandingsLine *entry = const_cast<StandingsLine *>(find(name));
  if (entry == nullptr) {
    // With the table full, new names are refused while known ones still count.
    if (count >= LINES) return false;
    entry = &lines[count++];
    *entry = StandingsLine{};
    std::memcpy(entry->name, name, sizeof name);
  }
  entry->matches += 1;
  if (place == 1) entry->wins += 1;
  entry->places += static_cast<uint32_t>(place);
  entry->hits += static_cast<uint32_t>(hits);
  entry->shots += static_cast<uint32_t>(shots);
  return true;
}

void Standings::add_results_text(const char *text) {
  const char *line = text;
  while (*line != '\0') {
    add_result_line(line);
    // add_result_line stops at the line end by itself, so the text needs no cutting, and a last
    // line without a newline is already counted.
    const char *end = std::strchr(line, '\n');
    if (end == nullptr) break;
    line = end + 1;
  }
  sort();
}

namespace {

bool ranks_before(const StandingsLine &a, const StandingsLine &b) {
  if (a.wins != b.wins) return a.wins > b.wins;
  // a.places / a.matches < b.places / b.matches, without division.
  const uint64_t pa = uint64_t(a.places) * b.matches, pb = uint64_t(b.places) * a.matches;
  // With 3 places in 2 matches against 4 in 3, pa is 9 and pb is 8, so b goes first (mean 1.33
  // against 1.5). The 64-bit products cannot overflow.
  if (pa != pb) return pa < pb;
  if (a.hits != b.hits) return a.hits > b.hits;
  if (a.shots != b.shots) return a.shots < b.shots;
  return std::strcmp(a.name, b.name) < 0;
}

}  // namespace

void Standings::sort() {
  // A few dozen lines: an insertion sort is plenty.
  for (int i = 1; i < count; ++i) {
    const StandingsLine moving = lines[i];
    int j = i;
    for (; j > 0 && ranks_before(moving, lines[j - 1]); --j) lines[j] = lines[j - 1];
    lines[j] = moving;
  }
}

const StandingsLine *Standings::find(const char *name) const {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(lines[i].name, name) == 0) return &lines[i];
  return nullptr;
}

int standings_csv_line(const StandingsLine &line, char *out, int size) {
  // The result is the full length wanted, so a value of size or more means the line was cut.
  return std::snprintf(out, static_cast<size_t>(size), "%s,%u,%u,%u,%u,%u", line.name, unsigned(line.matches),
                       unsigned(line.wins), unsigned(line.places), unsigned(line.hits), unsigned(line.shots));
}
