// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/pad_presence.h"

#include <unistd.h>

#include <cstdio>

// Tests both device paths for existence only, so a pad the user may not read still counts as
// present.
bool pad_device_present(int index) {
  char path[32];
  std::snprintf(path, sizeof path, "/dev/input/js%d", index);
  if (access(path, F_OK) == 0) return true;
  std::snprintf(path, sizeof path, "/dev/js%d", index);
  return access(path, F_OK) == 0;
}
