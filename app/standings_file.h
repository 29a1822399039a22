// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// results.csv and standings.csv in the working folder: the standings are
// counted again from every line of results.csv each time a match is
// written, and standings.csv is written from them whole, so the two files
// always agree.
#include <cstdio>

#include "game/standings.h"

// Every result line of the file at path (a missing file gives none).
Standings read_standings(const char *results_path);
// Writes standings.csv's header and lines to path (through a file beside
// it, renamed over it, so that a reader never sees half of one); false
// when it cannot be written.
bool write_standings(const Standings &standings, const char *path);
// Both, for results.csv and standings.csv in the working folder (no
// standings.csv where there is no results.csv).
Standings rebuild_standings();
// The standings as a table for the terminal (--standings).
void print_standings(const Standings &standings, FILE *out);
