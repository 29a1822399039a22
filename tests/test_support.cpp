#include "tests/test_support.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <string>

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
