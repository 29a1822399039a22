// SPDX-License-Identifier: GPL-2.0-or-later
// armorlink-sfxgen OUTDIR: writes every sound effect of the game's data
// archive as a WAV file into OUTDIR, the same bytes on every run.
#include <cstdio>
#include <string>

#include "effects.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: armorlink-sfxgen OUTDIR\n");
    return 2;
  }
  for (const Effect &effect : all_effects()) {
    const std::string path = std::string(argv[1]) + "/" + effect.name;
    const std::vector<unsigned char> bytes = wav_bytes(effect.samples);
    FILE *f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    if (!ok) {
      std::fprintf(stderr, "armorlink-sfxgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
