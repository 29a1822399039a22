// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/player_messages.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#define NOGDI
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// On Windows, picks a destination for stdout and stderr at start-up and remembers in g_logging
// whether that was the log file. The two later calls act only when it was, and find the log again
// by its relative name, so the working directory must not change in between.
constexpr char kLogName[] = "armorlink.log";
bool g_logging = false;

bool has_handle(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE;
}

}  // namespace

void settle_player_messages() {
  // The program's own folder, whatever the shortcut or the console said.
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // A truncated path comes back with the buffer's full size as its length; the folder is then left
  // alone.
  if (length > 0 && length < sizeof path) {
    char *slash = std::strrchr(path, '\\');
    if (slash != nullptr) {
      *slash = '\0';
      SetCurrentDirectoryA(path);
    }
  }
  if (has_handle(STD_ERROR_HANDLE)) return;  // redirected, or under Wine
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
    return;
  }
  if (std::freopen(kLogName, "w", stderr) != nullptr) {
    // Unbuffered, so that messages written just before a crash reach the file.
    setvbuf(stderr, nullptr, _IONBF, 0);
    g_logging = true;
  }
  std::freopen("NUL", "w", stdout);
}

void show_start_failure() {
  if (!g_logging) return;  // the console has shown the messages
  char text[1024] = "Armorlink could not start.";
  std::fflush(stderr);
  if (FILE *log = std::fopen(kLogName, "r")) {
    size_t used = std::strlen(text);
    std::snprintf(text + used, sizeof text - used, "\n\n");
    used = std::strlen(text);
    // One byte is held back for the terminator; a log that does not fit shows its beginning only.
    size_t got = std::fread(text + used, 1, sizeof text - used - 1, log);
    text[used + got] = '\0';
    std::fclose(log);
  }
  MessageBoxA(nullptr, text, "Armorlink", MB_OK | MB_ICONERROR);
}

void close_player_messages() {
  if (!g_logging) return;
  std::fflush(stderr);
  if (FILE *log = std::fopen(kLogName, "r")) {
    const bool empty = std::fgetc(log) == EOF;
    std::fclose(log);
    if (empty) {
      // Windows does not remove a file that is still open, so stderr goes first.
      std::fclose(stderr);
      std::remove(kLogName);
    }
  }
}
#else
void settle_player_messages() {}
void show_start_failure() {}
void close_player_messages() {}
#endif
