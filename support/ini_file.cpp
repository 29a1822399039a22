// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/ini_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Copies at most (size - 1) of the first `len` bytes and terminates: an
// over-long line is cut to its field, never written past it.
template <size_t N>
void copy_field(char (&field)[N], const char *from, size_t len) {
  if (len > N - 1) len = N - 1;
  memcpy(field, from, len);
  field[len] = '\0';
}

// For the fields that end a line (a value, a comment): what is cut there
// must still read back as itself. A trailing CR would be taken for part of
// the line end at the next load, and a trailing ']' on a line that opens
// with '[' would make it a header. Uncut fields never end so.
template <size_t N>
void copy_line_end(char (&field)[N], const char *from, size_t len, bool opens_with_bracket) {
  copy_field(field, from, len);
  len = strlen(field);
  while (len > 0 && (field[len - 1] == '\r' || (opens_with_bracket && field[len - 1] == ']'))) field[--len] = '\0';
}

IniLine *new_line() {
  IniLine *line = new IniLine;
  memset(line, 0, sizeof *line);
  line->kind = IniLine::KIND_OTHER;
  return line;
}

void format_number(char (&out)[32], int32_t n) { snprintf(out, sizeof out, "%ld", long(n)); }

}  // namespace

IniFile::IniFile() : lines(nullptr), path(nullptr) {}

IniFile::~IniFile() {
  clear();
  free(path);
}

void IniFile::clear() {
  while (lines) {
    IniLine *next = lines->next;
    delete lines;
    lines = next;
  }
}

void IniFile::load(const char *new_path) {
  // Copy before freeing: the caller may hand back the store's own path.
  char *copy = new_path ? strdup(new_path) : nullptr;
  free(path);
  path = copy;
  if (!path) return;
  FILE *file = fopen(path, "r");
  if (!file) return;
  clear();

  char current_section[128] = "";
  IniLine **tail = &lines;
  char buffer[1024];
  while (fgets(buffer, sizeof buffer, file)) {
    size_t len = strlen(buffer);
    if (len > 0 && buffer[len - 1] == '\n') buffer[--len] = '\0';
    // Files edited on Windows end their lines with CR LF; one converted
    // twice ends them with CR CR LF. No CR at the end belongs to the line.
    while (len > 0 && buffer[len - 1] == '\r') buffer[--len] = '\0';

    IniLine *line = new_line();
    const char *equals = strchr(buffer, '=');
    if (len == 0 || buffer[0] == '#' || buffer[0] == '\'') {
      line->kind = IniLine::KIND_TEXT;
      copy_line_end(line->text, buffer, len, false);
    } else if (buffer[0] == '[' && len >= 2 && buffer[len - 1] == ']') {
      line->kind = IniLine::KIND_HEADER;
      copy_field(line->section, buffer, len);
      // A header cut to fit keeps its closing bracket, or it would be
      // written back as a line that is no longer a header.
      if (len > sizeof line->section - 1) line->section[sizeof line->section - 2] = ']';
      copy_field(current_section, buffer + 1, len - 2);
    } else if (equals) {
      line->kind = IniLine::KIND_KEY;
      copy_field(line->section, current_section, strlen(current_section));
      copy_field(line->key, buffer, size_t(equals - buffer));
      copy_line_end(line->value, equals + 1, len - size_t(equals - buffer) - 1, buffer[0] == '[');
    }
    *tail = line;
    tail = &line->next;
  }
  fclose(file);
}

IniLine *IniFile::find(const char *key) const {
  for (IniLine *line = lines; line; line = line->next) {
    if (line->kind == IniLine::KIND_KEY && line->section[0] == '\0' && strcmp(line->key, key) == 0)
      return line;
  }
  return nullptr;
}

bool IniFile::has_key(const char *key) const { return find(key) != nullptr; }

const char *IniFile::get_string(const char *key) const {
  IniLine *line = find(key);
  return line ? line->value : nullptr;
}

int32_t IniFile::get_number(const char *key) const {
  IniLine *line = find(key);
  if (!line) return 0;
  // Read as atol does, but a number too large for 32 bits stops at the
  // nearest limit instead of wrapping into something unrelated.
  errno = 0;
  long n = strtol(line->value, nullptr, 10);
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return int32_t(n);
}

void IniFile::add_string(const char *key, const char *value) {
  IniLine *line = new_line();
  line->kind = IniLine::KIND_KEY;
  copy_field(line->key, key, strlen(key));
  copy_field(line->value, value, strlen(value));

  IniLine **slot = &lines;
  for (IniLine *at = lines; at; at = at->next) {
    if (at->section[0] == '\0') {
      slot = &at->next;
      break;
    }
    slot = &at->next;  // ends at the list's tail when nothing matches
  }
  line->next = *slot;
  *slot = line;
}

void IniFile::add_number(const char *key, int32_t n) {
  char text[32];
  format_number(text, n);
  add_string(key, text);
}

bool IniFile::set_number(const char *key, int32_t n) {
  IniLine *line = find(key);
  if (!line) return false;
  char text[32];
  format_number(text, n);
  copy_field(line->value, text, strlen(text));
  return true;
}

bool IniFile::set_string(const char *key, const char *value) {
  IniLine *line = find(key);
  if (!line) return false;
  copy_field(line->value, value, strlen(value));
  return true;
}

void IniFile::save() const {
  if (!path) return;
  FILE *file = fopen(path, "w");
  if (!file) return;
  for (IniLine *line = lines; line; line = line->next) {
    if (line->kind == IniLine::KIND_KEY)
      fprintf(file, "%s=%s\n", line->key, line->value);
    else if (line->section[0] == '[')
      fprintf(file, "%s\n", line->section);
    else
      fprintf(file, "%s\n", line->text);
  }
  fclose(file);
}
