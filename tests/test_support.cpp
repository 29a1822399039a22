// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/test_support.h"

#include <allegro.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

// Starts Allegro without a display, once per process, and turns relative names into source, build
// and scratch paths. Each path function keeps one string per thread, so a returned pointer is good
// only until that thread calls the same function again.
void ensure_headless_allegro(int depth) {
  static bool started = false;
  if (!started) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    started = true;
  }
  set_color_depth(depth);
}

const char *source_path(const char *relative) {
  static thread_local std::string path;
  path = std::string(ARMORLINK_SOURCE_DIR) + "/" + relative;
  return path.c_str();
}

const char *binary_path(const char *relative) {
  static thread_local std::string path;
  path = std::string(ARMORLINK_BINARY_DIR) + "/" + relative;
  return path.c_str();
}

namespace {
std::string scratch_dir;

void remove_scratch_dir() {
  if (scratch_dir.empty()) return;
  std::string command = "rm -rf '" + scratch_dir + "'";
  if (std::system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", scratch_dir.c_str());
}
}  // namespace

const char *scratch_path(const char *relative) {
  if (scratch_dir.empty()) {
    char pattern[] = "/tmp/armorlink-test-XXXXXX";
    if (mkdtemp(pattern)) {
      scratch_dir = pattern;
      // Registered only for a folder made here; with the /tmp fallback nothing is deleted at exit.
      // Later calls find scratch_dir set, so this happens once.
      atexit(remove_scratch_dir);
    } else {
      scratch_dir = "/tmp";
    }
  }
  static thread_local std::string path;
  path = scratch_dir + "/" + relative;
  return path.c_str();
}
