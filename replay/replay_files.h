// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The recordings' folder: replays/ in the folder the game runs in, one
// file a game, named after the local time it started
// (2026-12-16_20-31-05.alr), so that names sort as the games were played.
#include <cstddef>
#include <ctime>

extern const char *const REPLAY_FOLDER;

// A new recording's path for a game started at the given time; creates the
// folder when needed. False when the folder cannot be made.
bool replay_new_path(time_t started, char *out, size_t size);
// The newest recording in the folder (by name); false when there is none.
bool replay_newest(char *out, size_t size);
// Removes the oldest recordings until at most keep are left.
void replay_prune(int keep);
// Whether a file name is one of ours: "YYYY-MM-DD_HH-MM-SS" with an
// optional "-N", then ".alr".
bool replay_file_name(const char *name);
