// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The recordings' folder: replays/ in the folder the game runs in, one
// file a game, named after the local time it started
// (2026-12-16_20-31-05.alr), so that names sort as the games were played.
#include <cstddef>
#include <ctime>

class ReplayReader;

extern const char *const REPLAY_FOLDER;

// A new recording's path for a game started at the given time; creates the
// folder when needed. False when the folder cannot be made.
bool replay_new_path(time_t started, char *out, size_t size);
// The newest recording in the folder (by name); false when there is none.
bool replay_newest(char *out, size_t size);
// Loads the newest recording that plays into reader, its path into out,
// passing over the newer files the reader refuses (a game that could not
// start on a full disk left one); then the newest one's refusal line goes
// to passed_over (may be null). False when none plays: reader then holds
// the newest one's refusal, and out is empty when the folder holds none.
bool replay_load_newest(ReplayReader &reader, char *out, size_t size, void (*passed_over)(const char *line));
// Removes the oldest recordings until at most keep are left, never the one
// being written (its path as replay_new_path gave it; may be null), which
// counts among those kept.
void replay_prune(int keep, const char *writing);
// Whether a file name is one of ours: "YYYY-MM-DD_HH-MM-SS" with an
// optional "-N", then ".alr".
bool replay_file_name(const char *name);
