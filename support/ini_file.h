// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// One line of the settings file. Which fields are filled depends on what
// the line is: a [header], a key=value line, a comment or blank line, or
// anything else (kept as an empty line).
struct IniLine {
  enum Kind { KIND_OTHER, KIND_HEADER, KIND_KEY, KIND_TEXT };

  char section[128];
  char key[128];
  char value[512];
  char text[512];
  IniLine *next;
  // Remembered so that a key line is written back as a key line even when
  // its key is empty or its section name itself looks like a header.
  Kind kind;
};

// The settings file held in memory, line by line in file order. Key
// operations address the unnamed top section only; comparisons are exact.
class IniFile {
 public:
  IniFile();
  ~IniFile();
  IniFile(const IniFile &) = delete;
  IniFile &operator=(const IniFile &) = delete;

  void load(const char *path);
  bool has_key(const char *key) const;
  const char *get_string(const char *key) const;
  int32_t get_number(const char *key) const;
  void add_string(const char *key, const char *value);
  void add_number(const char *key, int32_t n);
  bool set_number(const char *key, int32_t n);
  bool set_string(const char *key, const char *value);
  void save() const;

  IniLine *lines;
  char *path;

 private:
  IniLine *find(const char *key) const;
  void clear();
};
