// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/services.h"

// Defines the shared service pointers, which hold null until start-up assigns them.
IniFile *g_settings = nullptr;
Clock *g_clock = nullptr;
SpriteRegistry *g_sprites = nullptr;
Archive *g_archive = nullptr;
FontRegistry *g_fonts = nullptr;
