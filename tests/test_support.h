// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Helpers shared by the unit tests.

// Starts Allegro without a display (once per process) and sets the colour
// depth for bitmaps created afterwards, so drawing and decoding can be
// tested on memory bitmaps.
void ensure_headless_allegro(int depth = 32);

// A path in this test process's own scratch folder, which is removed when
// the process ends. Tests run as separate processes in parallel, so files a
// test writes must not live at a shared fixed path.
const char *scratch_path(const char *relative);

// Path of a file in the source tree / build tree.
const char *source_path(const char *relative);
const char *binary_path(const char *relative);
