// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window's title in UTF-8. Allegro's own set_window_title turns every
// character outside ASCII into '^'; window managers read the UTF-8 name
// beside it, so both are set: the ASCII one with " - " for a dash.
void set_window_title_utf8(const char *utf8, const char *ascii);
