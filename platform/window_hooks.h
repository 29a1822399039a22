// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window's close button and its coming back into view, turned into
// flags that every screen's loop polls.

// Allegro calls the close callback from its own thread; every screen's loop
// polls close_requested() and returns. install_close_button() may be called
// any number of times.
void install_close_button();
bool close_requested();
// Asks every screen's loop to end as the close button does; safe to call
// from a signal handler.
void request_close();
// A full screen that comes back from another program has lost its
// picture, and the frames copy only what changes; so coming back asks the
// game loop to draw and copy the whole picture once.
void install_switch_in_repaint();
bool take_repaint_request();
