// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Small helpers shared by the fuzz targets.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// An anonymous in-memory file with a path, for code that only opens files
// by name: nothing touches the disk and nothing is left behind if a run
// dies. The path stays valid while the object lives.
class MemFile {
 public:
  MemFile() {
    fd = memfd_create("armorlink-fuzz", 0);
    if (fd < 0) {
      perror("memfd_create");
      abort();
    }
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  }
  ~MemFile() { close(fd); }
  MemFile(const MemFile &) = delete;
  MemFile &operator=(const MemFile &) = delete;

  // Replaces the contents with the given bytes.
  void write_all(const uint8_t *data, size_t size) {
    if (ftruncate(fd, 0) != 0) abort();
    off_t at = 0;
    while (size > 0) {
      ssize_t n = pwrite(fd, data, size, at);
      if (n <= 0) abort();
      at += n;
      data += n;
      size -= size_t(n);
    }
  }

  std::string read_all() const {
    std::string out;
    char buffer[4096];
    off_t at = 0;
    for (;;) {
      ssize_t n = pread(fd, buffer, sizeof buffer, at);
      if (n < 0) abort();
      if (n == 0) break;
      out.append(buffer, size_t(n));
      at += n;
    }
    return out;
  }

  int fd;
  char path[64];
};
