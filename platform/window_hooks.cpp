// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/window_hooks.h"

#include <allegro.h>

#include <atomic>

namespace {

// Allegro's callbacks set atomic flags for the loops to read: a close request stays set, a repaint
// request is used up by reading it.
std::atomic<bool> g_close_requested{false};

void on_close_button() { g_close_requested = true; }

std::atomic<bool> g_repaint_requested{false};

void on_switch_in() { g_repaint_requested = true; }

}  // namespace

void install_close_button() { set_close_button_callback(on_close_button); }

bool close_requested() { return g_close_requested; }

void request_close() { g_close_requested = true; }

void install_switch_in_repaint() { set_display_switch_callback(SWITCH_IN, on_switch_in); }

// Reads and clears in one step, so a request arriving between the two is not lost.
bool take_repaint_request() { return g_repaint_requested.exchange(false); }
