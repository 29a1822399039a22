// SPDX-License-Identifier: GPL-2.0-or-later
// Armorlink: start-up in its fixed order, then the teardown.
#include <allegro.h>
#include <limits.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/headless_bot.h"
#include "app/lan_game.h"
#include "app/net_link.h"
#include "app/practice.h"
#include "app/replay_viewer.h"
#include "app/standings_file.h"
#include "app/watch_session.h"
#include "assets/archive.h"
#include "assets/catalogue.h"
#include "assets/font_registry.h"
#include "assets/sound_bank.h"
#include "assets/sprite_registry.h"
#include "bots/computer_players.h"
#include "game/controls.h"
#include "game/game.h"
#include "net/net_state.h"
#include "platform/alfont.h"
#include "platform/player_messages.h"
#include "platform/session_end.h"
#include "platform/sound_quiet.h"
#include "platform/window_hooks.h"
#include "replay/replay_files.h"
#include "replay/replay_reader.h"
#include "support/clock.h"
#include "support/event_log.h"
#include "app/command_line.h"
#include "support/frame_pacer.h"
#include "support/ini_file.h"
#include "support/services.h"
#include "support/timer.h"
#include "app/frame_loop.h"
#include "app/settings.h"
#include "ui/game_screen.h"
#include "ui/name_entry.h"
#include "ui/viewport.h"

namespace {

// The settings and the command line give levels as numbers in this order.
static_assert(int(BotLevel::Easy) == kBotEasy && int(BotLevel::Normal) == kBotNormal &&
                  int(BotLevel::Hard) == kBotHard,
              "level numbers differ");

// The window or full screen that shows the 800x600 picture, enlarged by
// the "scale" setting or to fit the desktop; the first of the planned ways
// that the graphics driver accepts. False when none is.
bool open_screen(const Settings &settings) {
  int desktop_w = 0, desktop_h = 0;
  if (get_desktop_resolution(&desktop_w, &desktop_h) != 0) desktop_w = desktop_h = 0;
  ScreenAttempt attempts[SCREEN_ATTEMPTS_MAX];
  const int count = plan_screen(settings.windowed, settings.scale, desktop_w, desktop_h, attempts);
  for (int i = 0; i < count; ++i) {
    const ScreenAttempt &a = attempts[i];
    const int card = a.windowed ? GFX_AUTODETECT_WINDOWED : GFX_AUTODETECT_FULLSCREEN;
    if (set_gfx_mode(card, a.w, a.h, 0, 0) != 0) continue;
    // A player who asked for a window and got the whole screen is told
    // why, in the log on Windows.
    if (settings.windowed && !a.windowed)
      fprintf(stderr, "armorlink: no window of 800x600 fits this desktop (%dx%d); playing full screen\n",
              desktop_w, desktop_h);
    g_viewport.place(a.factor, SCREEN_W, SCREEN_H);
    g_viewport.clear_borders(screen);
    return true;
  }
  return false;
}

// Called on the keyboard's own thread for every press and release: the
// press is kept for the next frame, however soon the key is let go, and
// the frame waiting for its deadline reads it at once.
void on_key_event(int scancode) {
  g_key_presses.key_event(scancode);
  MonotonicClock::input_arrived();
}

// The graphics library, the input devices and the screen for the 800x600
// picture: false when the game cannot show its screen.
bool set_up_graphics(const Settings &settings) {
  if (allegro_init() != 0) {
    // Without this line the game would vanish without a word, typically
    // when it is started with no X display to open its window on.
    fprintf(stderr, "armorlink: cannot start the graphics library (no X display?)\n");
    return false;
  }
  install_timer();
  // Volume 0 is silence without even the sound driver's voices; with no
  // sound device the driver fails to install and the game plays silently,
  // with one line of its own instead of the sound library's.
  if (settings.volume > 0) {
    quiet_sound_library();
    // Autodetection settles for the silent driver when nothing else opens.
    const bool installed = install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr) == 0;
    if (!installed || digi_driver == nullptr || digi_driver->id == DIGI_NONE)
      fprintf(stderr, "armorlink: no sound device found; playing without sound\n");
    // Windows' drivers do not settle for silence by themselves: a failed
    // start there leaves no driver at all for the samples the game plays.
    if (!installed) install_sound(DIGI_NONE, MIDI_NONE, nullptr);
  }
  set_color_depth(settings.depth);
  if (!open_screen(settings)) {
    allegro_message("Your current configuration does not support a resolution of 800x600 in %i bit color.",
                    settings.depth);
    return false;
  }
  set_window_title("Armorlink 0.6.1");
  // After the screen: on Windows a full screen that follows a window the
  // desktop refused leaves input devices installed before it unacquired
  // (under Wine no key reached the game), while devices installed now
  // are acquired for the screen that is open.
  install_mouse();
  install_keyboard();
  keyboard_lowlevel_callback = on_key_event;
  install_joystick(JOY_TYPE_AUTODETECT);
  // After the graphics library, whose own handlers these replace.
  end_with_the_session(request_close);
  return true;
}

bool load_assets() {
  return load_fonts() && load_obstacles() && load_tanks() && load_shots() && load_backgrounds();
}

// The archive is looked up by its bare name, so the folder that matters is
// the working folder; saying which one it was is most of the help.
void report_archive_problem() {
  char folder[PATH_MAX];
  if (!getcwd(folder, sizeof folder)) std::snprintf(folder, sizeof folder, "%s", "the working folder");
  if (access("data.dat", F_OK) != 0) {
    fprintf(stderr,
            "armorlink: no data.dat in %s, the folder the game runs in; run the game from its build folder, "
            "where the build makes data.dat, or use the installed command armorlink\n",
            folder);
  } else {
    fprintf(stderr,
            "armorlink: %s/data.dat cannot be read or is damaged; build it again (cmake --build build) "
            "or use the installed command armorlink\n",
            folder);
  }
}

// The name confirmed on the name screen, kept for the next start. A file
// without the key gets it now, the first time a name is used.
void remember_name(const char *name) {
  if (g_settings == nullptr || name[0] == '\0') return;
  if (g_settings->has_key("name") && std::strcmp(g_settings->get_string("name"), name) == 0) return;
  if (!g_settings->set_string("name", name)) g_settings->add_string("name", name);
  g_settings->save();
}

// Everything that needs the screen and the assets: the name, the search,
// the connection and the game itself. False when the game could not start
// (the window said why).
bool play(const CommandLine &command_line, const Settings &settings, const ReplayReader *recording) {
  if (recording != nullptr) {
    g_slot_marks = recording->header.slot_marks != 0;
    play_replay(*recording, settings.fps);
    return true;
  }
  if (command_line.watch) {
    watch_game(command_line.broadcast ? nullptr : command_line.server_address, settings, false, nullptr,
               command_line.watch_big);
    return true;
  }
  Game *game = new Game();
  NetLink *link = new NetLink(*game);

  set_match_limits(*game, settings.score_limit, settings.time_limit);
  game->teams.wanted = settings.teams == 2 || command_line.practice_teams;
  game->ready.wanted = settings.ready;
  char player_name[20];
  std::snprintf(player_name, sizeof player_name, "%s", settings.name);
  bool practice = command_line.practice;
  bool watch = false;
  bool started = true;
  // Escape or the close button on the name screen: the player leaves.
  // Escape at a private game's password screen comes back here.
  for (bool again = true; again;) {
    again = false;
    if (!enter_player_name(player_name, settings.fps, &practice, &watch)) break;
    if (watch) {
      delete link;
      delete game;
      watch_game(command_line.broadcast ? nullptr : command_line.server_address, settings, false);
      return true;
    }
    // F2 with no name typed plays as "Player", which is nobody's name.
    if (!(practice && std::strcmp(player_name, "Player") == 0))
      remember_name(player_name);
    if (practice) {
      // The command line's choice, else the settings'.
      const int bots = command_line.practice_bots > 0 ? command_line.practice_bots : settings.bots;
      const int level = command_line.bot_level >= 0 ? command_line.bot_level : settings.bot_level;
      play_practice(*game, *link, player_name, bots, static_cast<BotLevel>(level), settings.fps,
                    settings.replays);
    } else {
      const char *address = command_line.broadcast ? nullptr : command_line.server_address;
      bool went_back = false;
      started = play_lan_game(*game, *link, address, settings, player_name, &went_back);
      if (went_back && !close_requested()) {
        link->renew();
        again = true;
      }
    }
  }
  // The network first, closing every connection.
  delete link;
  delete game;
  return started;
}

void create_services() {
  g_clock = new Clock();
  g_sprites = new SpriteRegistry();
  g_archive = new Archive("data.dat");
  g_fonts = new FontRegistry();
}

// Same order as created, as the services expect.
void destroy_services() {
  delete g_clock;
  g_clock = nullptr;
  delete g_sprites;
  g_sprites = nullptr;
  delete g_archive;
  g_archive = nullptr;
  delete g_fonts;
  g_fonts = nullptr;
  alfont_exit();
}

// A game on the LAN with a player at the keyboard: 0 when the player
// leaves, 1 when it cannot start (its message said why).
int run_game(const CommandLine &command_line, const Settings &settings, const ReplayReader *recording) {
  create_services();
  srand(unsigned(time(nullptr)));

  int status = 1;
  // Before the window, so that a start in the wrong folder ends with one
  // line on the terminal instead of a window that closes again.
  if (!g_archive->open()) {
    report_archive_problem();
  } else if (set_up_graphics(settings)) {
    // The screen that opened, which may be full screen though a window was
    // asked for.
    set_display_switch_mode(gfx_driver->windowed ? SWITCH_BACKGROUND : SWITCH_BACKAMNESIA);
    install_switch_in_repaint();
    install_close_button();
    // A picture or font that cannot be loaded has been named to the
    // player already; the game cannot be drawn without it.
    if (load_assets()) {
      // Sound is looked up once here; an archive without it plays silently.
      g_sounds = new SoundBank();
      g_sounds->load(*g_archive, settings.volume);
      status = play(command_line, settings, recording) ? 0 : 1;
      g_viewport.release();
      delete g_sounds;
      g_sounds = nullptr;
    }
  }
  destroy_services();
  return status;
}

// A computer player on the LAN, without a window: 0 when stopped by a
// signal, 1 when it cannot start (its message said why).
int run_headless_bot(const CommandLine &command_line, const Settings &settings) {
  create_services();
  const unsigned seed = unsigned(time(nullptr)) ^ (unsigned(getpid()) << 16);
  srand(seed);
  int status = 1;
  if (!g_archive->open()) {
    report_archive_problem();
  } else {
    const BotLevel level = static_cast<BotLevel>(command_line.bot_level);
    char name[16];
    if (command_line.bot_name[0] != '\0') {
      std::snprintf(name, sizeof name, "%s", command_line.bot_name);
    } else {
      // The level and a number tell the bots on one LAN apart.
      bot_player_name(level, rand() % 90 + 10, name);
    }
    ComputerPlayers brain(seed, level);
    HeadlessBotPlan plan{name, command_line.broadcast ? nullptr : command_line.server_address};
    status = play_headless_bot(plan, settings, brain);
  }
  destroy_services();
  return status;
}

// The newest file would not play, an older one does: the player should
// know why the game shown is not the last one.
void report_passed_over(const char *line) {
  fprintf(stderr, "armorlink: %s; playing the newest recording that plays\n", line);
}

int run(int argc, char **argv) {
  CommandLine command_line = parse_command_line(argc, argv);
  if (!command_line.ok) {
    // The usage would bury the one line that matters.
    fprintf(stderr, "armorlink: %s\n%s\n", command_line.error, command_line_help_hint());
    return 2;
  }
  if (command_line.help) {
    fputs(command_line_usage(), stdout);
    return 0;
  }
  if (command_line.version) {
    puts(program_version_line());
    return 0;
  }
  if (command_line.standings) {
    print_standings(rebuild_standings(), stdout);
    return 0;
  }
  // Looked up once, here: the searches take the dotted address.
  if (!command_line.broadcast) {
    AddressLookup lookup = resolve_server_address(command_line.server_address);
    if (!lookup.ok) {
      fprintf(stderr, "armorlink: %s\n", lookup.error);
      return 2;
    }
    std::snprintf(command_line.server_address, sizeof command_line.server_address, "%s", lookup.dotted);
  }

  // A recording that cannot be played is refused before anything opens.
  ReplayReader *recording = nullptr;
  if (command_line.replay) {
    char path[sizeof command_line.replay_file];
    recording = new ReplayReader();
    bool loaded;
    if (command_line.replay_file[0] != '\0') {
      std::snprintf(path, sizeof path, "%s", command_line.replay_file);
      loaded = recording->load_file(path);
    } else {
      loaded = replay_load_newest(*recording, path, sizeof path, report_passed_over);
      if (!loaded && path[0] == '\0') {
        fprintf(stderr, "armorlink: no recordings in %s/ to play\n", REPLAY_FOLDER);
        delete recording;
        return 2;
      }
    }
    if (!loaded) {
      fprintf(stderr, "armorlink: %s\n", recording->message);
      delete recording;
      return 2;
    }
  }

  g_settings = new IniFile();
  g_settings->load("armorlink.ini");
  Settings settings = read_settings(*g_settings);
  g_settings->save();
  g_controls = settings.controls;
  g_slot_marks = settings.marks;

  // Every copy that plays keeps the evening's events beside results.csv;
  // a replay only shows what was.
  EventLog events;
  if (recording == nullptr && events.open("events.log")) {
    g_event_log = &events;
    log_event("%s starts", program_version_line());
  }

  int status;
  if (command_line.headless_bot) {
    status = run_headless_bot(command_line, settings);
  } else if (command_line.watch && command_line.watch_headless) {
    create_services();
    status = g_archive->open() ? watch_game(command_line.broadcast ? nullptr : command_line.server_address,
                                            settings, true)
                               : (report_archive_problem(), 1);
    destroy_services();
  } else {
    status = run_game(command_line, settings, recording);
  }
  delete recording;
  log_event("%s ends", program_version_line());
  g_event_log = nullptr;

  delete g_settings;
  g_settings = nullptr;
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  settle_player_messages();
  // Before the name lookup of -s: Winsock wants starting even for that.
  SocketLibrary sockets;
  // Every screen paces its frames with sleeps, from the name entry to the
  // replay viewer and the computer player without a window.
  FineTimerPeriod fine_timer;
  const int status = run(argc, argv);
  if (status != 0) show_start_failure();
  close_player_messages();
  return status;
}
END_OF_MAIN()
