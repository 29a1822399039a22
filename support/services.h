// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The settings store and the shared services: one object each, created and
// destroyed by start-up in app/main.cpp, reached through these pointers.

class IniFile;
class Clock;
class SpriteRegistry;
class Archive;
class FontRegistry;

extern IniFile *g_settings;
extern Clock *g_clock;
extern SpriteRegistry *g_sprites;
extern Archive *g_archive;
extern FontRegistry *g_fonts;
