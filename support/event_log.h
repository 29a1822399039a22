// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// events.log, the organiser's record of an evening: one line per event
// (players coming and going, hits, power-ups, matches, the refusals of the
// fair-play and admission checks), each after the local date and time.
// The log is appended to, never read; at 1 MB it is renamed events.log.1
// (the one before is dropped) and a new one begun, so that a long evening
// or a flood of refusals cannot fill a disk.
#include <cstdint>
#include <cstdio>
#include <ctime>

enum : long { EVENT_LOG_ROTATE_BYTES = 1024L * 1024L };

class EventLog {
 public:
  EventLog() = default;
  ~EventLog() { close(); }
  EventLog(const EventLog &) = delete;
  EventLog &operator=(const EventLog &) = delete;

  // Appends to path; false (and no log) when it cannot be opened.
  bool open(const char *path, long rotate_bytes = EVENT_LOG_ROTATE_BYTES);
  void close();
  bool is_open() const { return file_ != nullptr; }
  // One event: "YYYY-MM-DD HH:MM:SS text", a byte below 32 or 127 in
  // text shown as "?", cut at 400 bytes.
  void line(const char *text);
  void say(const char *format, ...) __attribute__((format(printf, 2, 3)));
  // The clock the lines are stamped with (tests give their own).
  time_t (*clock)() = nullptr;
  uint32_t lines = 0;  // written since open

 private:
  void rotate();
  FILE *file_ = nullptr;
  long size_ = 0;
  long rotate_bytes_ = EVENT_LOG_ROTATE_BYTES;
  char path_[512] = "";
};

// The program's log, set by start-up for as long as it runs (null: none,
// and every event goes nowhere).
extern EventLog *g_event_log;
// One event into g_event_log, when there is one.
void log_event(const char *format, ...) __attribute__((format(printf, 1, 2)));
