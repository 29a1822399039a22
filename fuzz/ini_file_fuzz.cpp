// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as the settings file: load, save to a second file, load
// that and save again. The two saved files must be the same, or settings
// would drift a little every time the game writes them back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "support/ini_file.h"

namespace {

void save_as(IniFile &ini, const char *path) {
  free(ini.path);
  ini.path = strdup(path);
  ini.save();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static MemFile *input = new MemFile();
  static MemFile *first = new MemFile();
  static MemFile *second = new MemFile();
  input->write_all(data, size);

  {
    IniFile ini;
    ini.load(input->path);
    // The lookups on hostile data; a few keys are enough (each lookup walks
    // the list, so all of them would make a run quadratic in its lines).
    int looked_up = 0;
    for (IniLine *line = ini.lines; line && looked_up < 8; line = line->next) {
      if (line->kind != IniLine::KIND_KEY) continue;
      ++looked_up;
      ini.has_key(line->key);
      ini.get_string(line->key);
      ini.get_number(line->key);
    }
    save_as(ini, first->path);
  }
  {
    IniFile ini;
    ini.load(first->path);
    save_as(ini, second->path);
  }
  if (first->read_all() != second->read_all()) __builtin_trap();
  return 0;
}
