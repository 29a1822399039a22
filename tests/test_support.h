#pragma once
// Helpers shared by the unit tests.

// Starts Allegro without a display (once per process) and sets the colour
// depth for bitmaps created afterwards, so drawing and decoding can be
// tested on memory bitmaps.
void ensure_headless_allegro(int depth = 32);

// Path of a file in the source tree / build tree.
const char *source_path(const char *relative);
const char *binary_path(const char *relative);
