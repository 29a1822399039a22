// SPDX-License-Identifier: GPL-2.0-or-later
// armorlink-artgen OUTDIR: writes every picture of the game's data archive
// as a 24-bit BMP file into OUTDIR, the same bytes on every run.
// armorlink-artgen --icon SIZE FILE.png: the desktop icon at that size.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "art.h"

// Draws the game's pictures and writes them out, or writes a single icon. all_pictures pairs each
// archive name with its finished image, and main joins those names to the output directory. Exit
// status 2 means bad arguments, 1 a file that could not be written, 0 success.
std::vector<std::pair<std::string, Image>> all_pictures() {
  std::vector<std::pair<std::string, Image>> out;
  for (int i = 1; i <= 9; ++i) out.emplace_back("obstacle" + std::to_string(i) + ".bmp", draw_obstacle(i));
  out.emplace_back("powerup1.bmp", draw_powerup());
  const Facing facings[] = {FACE_EAST, FACE_SOUTH, FACE_WEST, FACE_NORTH};
  for (int frame = 0; frame < 8; ++frame) {
    for (Facing f : facings) {
      std::string name = std::string("tank") + facing_letter(f) + "b";
      // Frame 0 keeps the bare name; only frames 1 to 7 carry their number.
      if (frame > 0) name += std::to_string(frame);
      out.emplace_back(name + ".bmp", draw_tank(f, frame));
    }
  }
  for (Facing f : facings) out.emplace_back(std::string("bullet") + facing_letter(f) + ".bmp", draw_bullet(f));
  for (Facing f : facings) out.emplace_back(std::string("rocket") + facing_letter(f) + ".bmp", draw_rocket(f));
  out.emplace_back("background.bmp", draw_background());
  out.emplace_back("grass.bmp", draw_grass());
  return out;
}

int main(int argc, char **argv) {
  if (argc == 4 && std::string(argv[1]) == "--icon") {
    // atoi yields 0 for text that is no number, so the range check below turns that away too.
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > 512) {
      std::fprintf(stderr, "armorlink-artgen: icon size %s is not 16 to 512\n", argv[2]);
      return 2;
    }
    if (!draw_icon(size).write_png(argv[3])) {
      std::fprintf(stderr, "armorlink-artgen: cannot write %s\n", argv[3]);
      return 1;
    }
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: armorlink-artgen OUTDIR\n       armorlink-artgen --icon SIZE FILE.png\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Every picture is drawn before the first is written. A failed write stops the run, and files
  // already written stay in the directory.
  for (const auto &entry : all_pictures()) {
    const std::string path = dir + "/" + entry.first;
    if (!entry.second.write_bmp(path)) {
      std::fprintf(stderr, "armorlink-artgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
