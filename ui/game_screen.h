// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The game screen's parts and the drawing of one frame from the game
// record: the list of areas drawn, and the texts the back buffer shows.
// It reads the record and changes none of it.
struct BITMAP;
class DirtyRects;
class Game;
class TextLayer;

// Whether the tanks, the panel and the rankings show each player's slot
// number (1 to 8) besides the colour; set from the settings before play.
extern bool g_slot_marks;

class GameScreen {
 public:
  // Creates the dirty list and the two text layers.
  GameScreen();
  ~GameScreen();
  GameScreen(const GameScreen &) = delete;
  GameScreen &operator=(const GameScreen &) = delete;

  DirtyRects *dirty;  // owned
  // The chat and panel texts the back buffer shows, so that a frame in which
  // they say the same leaves them alone; owned. Null: every frame draws
  // them afresh (the plain rebuild the tests compare against).
  TextLayer *shown_text;
  TextLayer *next_text;  // owned; this frame's, laid out before drawing

  // Drawing into the back buffer, reporting every drawn area to the dirty
  // list.
  void draw_playfield(const Game &game, BITMAP *back);
  void draw_status_panel(const Game &game, BITMAP *back);
  void draw_rankings(const Game &game, BITMAP *back);
  // The event feed over the arena's top left (ui/news_feed.cpp): the
  // newest lines of the game's news, fading out.
  void draw_news_feed(const Game &game, BITMAP *back, int top, int ground);
  // The final table over the arena while a match's results show.
  void draw_results(const Game &game, BITMAP *back);
  // The evening's standings over the arena while Tab is held
  // (ui/standings_board.h), over the results too.
  void draw_standings(const Game &game, BITMAP *back);
  // One frame's whole picture: backdrop, chat lines and chat line, the
  // playfield or the rankings, the status panel. Does not flush. The
  // backdrop is put back only where the frames before drew (see
  // DirtyRects::restore), and the texts are left as they are while they
  // say the same (see TextLayer); the picture is the same as from scratch.
  void draw_frame(const Game &game, BITMAP *back, BITMAP *backdrop);
  void draw_field_or_rankings(const Game &game, BITMAP *back);
  // The feed over the playfield, or lower on the respawn board (not over
  // the results).
  void draw_feed_over_field(const Game &game, BITMAP *back);
  // Ready mode's board over the arena while a match waits for its players
  // or counts down to its start (ui/ready_board.h).
  void draw_ready_board(const Game &game, BITMAP *back);
  // Builds the game screen's unchanging background; null when out of memory.
  static BITMAP *create_backdrop(int w, int h);
  // Saves the picture on the screen to the first free "screen%05d.bmp",
  // taken from the 800x600 back buffer it is copied from: the screen may
  // show it enlarged. Returns the number in the name, or -1 when nothing
  // was saved.
  static int take_screenshot(BITMAP *picture);
};
