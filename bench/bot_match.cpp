// SPDX-License-Identifier: GPL-2.0-or-later
// The match runner: plays computer tanks against each other (and against a
// scripted drifting target and a perfect turret) offline, headless, with the
// real pictures from data.dat, at a fixed step (10 ms unless given) as fast
// as the machine goes, and prints the figures the levels are tuned by.
//
//   armorlink_bot_match [ladder|teams|drift|turret|cost|prepare|replay|all] [minutes] [seeds] [step ms]
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/sprite_registry.h"
#include "bench/bench_support.h"
#include "bots/bot_match.h"
#include "bots/bot_random.h"
#include "game/outcomes.h"
#include "net/net_state.h"
#include "support/services.h"

namespace {

// A player's fps setting decides how far apart frames come; the levels must
// hold at every pace.
uint32_t step_ms = 10;
// Goes with step_ms: main changes both together. The division drops the remainder, so a 7 ms step
// gives 8571 frames, 59.997 s of play.
int frames_per_minute = 60000 / 10;

using Clock = std::chrono::steady_clock;

// CPU time of the calling thread in microseconds; only the difference of two readings taken on the
// same thread means something.
double thread_cpu_us() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Counts the kills of a frame on their way to the victims, so a death
// without one is known to be an Invisible tank's meeting with an obstacle.
class CountingOutcomes : public RuleOutcomes {
 public:
  // Notes the kill first, then hands it to the ordinary offline outcomes, so play goes on as it
  // would without the counting.
  void hit(Game &game, int shooter, int victim, uint32_t now) override {
    killed[victim] = true;
    if (game.teammates(shooter, victim)) ++friendly;
    offline_outcomes().hit(game, shooter, victim, now);
  }
  void powerup_taken(Game &game, int slot, uint32_t now) override { offline_outcomes().powerup_taken(game, slot, now); }
  // Stays set until someone clears it; play_match does so before each step.
  bool killed[GAME_PLAYERS] = {};
  long friendly = 0;  // hits on a teammate, which the rules never let through
};

// Every 100 ms alive, where each tank is; a 3 s window of one life that
// covers less than 32 px (24 under Slug Speed) is a stuck window.
class Mobility {
 public:
  // Thirty moves of 100 ms make the 3 s, and thirty moves need 31 positions, hence the arrays of
  // WINDOW + 1.
  enum { WINDOW = 30 };
  // Keeps the last 31 positions of each tank in a ring and adds up the distances between
  // neighbours. That measures the way travelled, not the distance from start to end, so a tank
  // going back and forth counts as moving. The caller must keep the 100 ms pace.
  void sample(const Game &game) {
    for (int s = 0; s < GAME_PLAYERS; ++s) {
      if (!game.slot_in_play(s)) continue;
      const Tank &t = game.tank(s);
      Track &k = tracks[s];
      if (!(t.flags & TANK_ALIVE)) {
        // A tank seen dead starts its ring over, so the jump to its next starting place is not
        // taken for movement.
        k.count = 0;
        continue;
      }
      // The 32nd sample of a life (count 31) goes to place 0, over the oldest one.
      const int i = k.count % (WINDOW + 1);
      k.x[i] = t.x;
      k.y[i] = t.y;
      k.slug[i] = (t.flags & TANK_SLUG_SPEED) != 0;
      ++k.count;
      // The first window is judged at the 31st sample of a life. After that each sample closes
      // another window, so neighbouring windows share 29 of their 30 moves.
      if (k.count <= WINDOW) continue;
      double path = 0;
      bool slug = false;
      for (int n = 0; n < WINDOW; ++n) {
        // Walks back from the newest sample: with count 31, the first pair is places 30 and 29,
        // the last 1 and 0. The check above keeps both numbers from going below zero.
        const int a = (k.count - 1 - n) % (WINDOW + 1), b = (k.count - 2 - n) % (WINDOW + 1);
        path += std::hypot(k.x[a] - k.x[b], k.y[a] - k.y[b]);
        // One slowed sample is enough to give the whole window the lower limit.
        slug = slug || k.slug[a];
      }
      ++windows;
      if (path < (slug ? 24.0 : 32.0)) {
        ++stuck;
        // Printed only when the variable is set, and for no more than the first 39 stuck windows
        // of a match.
        if (std::getenv("BOT_MATCH_DEBUG") && stuck < 40)
          std::printf("\nstuck slot %d at %.1f,%.1f flags %x dir %d path %.1f\n", s, t.x, t.y, t.flags, t.move_dir, path);
      }
    }
  }
  long windows = 0, stuck = 0;

 private:
  struct Track {
    int count = 0;
    // Not initialised: read only once count has passed WINDOW, when each place has been written
    // during this life.
    double x[WINDOW + 1], y[WINDOW + 1];
    bool slug[WINDOW + 1];
  };
  Track tracks[GAME_PLAYERS];
};

// What one play_match gives back. Slots past the number of tanks keep their zeros; seconds is wall
// time, not game time.
struct Result {
  int hits[GAME_PLAYERS] = {};
  int shots[GAME_PLAYERS] = {};
  int obstacle_deaths = 0;
  long windows = 0, stuck = 0;
  double seconds = 0;
  int frames = 0;
};

// A match of the given levels on the arena a seed gives.
Result play_match(uint32_t seed, int tanks, const BotLevel *levels, int minutes) {
  // Seeded before the Game is made, so that the arena follows from the seed.
  std::srand(seed);
  auto game = std::make_unique<Game>();
  CountingOutcomes counting;
  BotMatch match(*game, seed, tanks, levels);
  game->outcomes = &counting;
  Mobility mobility;
  Result r;
  const Clock::time_point start = Clock::now();
  const int frames = minutes * frames_per_minute;
  uint32_t next_sample = match.now + 100;
  for (int f = 1; f <= frames; ++f) {
    bool invisible[GAME_PLAYERS];
    for (int s = 0; s < tanks; ++s) {
      const Tank &t = game->tank(s);
      // Noted before the step, because a death in it leaves flags at 0 and the Invisible bit can
      // no longer be read.
      invisible[s] = (t.flags & TANK_ALIVE) && (t.flags & TANK_INVISIBLE);
      counting.killed[s] = false;
    }
    match.step(step_ms);
    for (int s = 0; s < tanks; ++s)
      if (invisible[s] && game->tank(s).flags == 0 && !counting.killed[s]) ++r.obstacle_deaths;
    // The signed difference still gives the right order when the millisecond counter wraps.
    if (static_cast<int32_t>(match.now - next_sample) >= 0) {
      mobility.sample(*game);
      // Moves on from the planned time, not from now, so lateness does not add up: counted from
      // the start, 7 ms steps sample at 105, 203 and 301 ms. Steps are at most 100 ms, so one
      // check a frame keeps up.
      next_sample += 100;
    }
  }
  r.seconds = seconds_since(start);
  r.frames = frames;
  for (int s = 0; s < tanks; ++s) {
    r.hits[s] = game->tank(s).hits;
    r.shots[s] = game->tank(s).shots;
  }
  r.windows = mobility.windows;
  r.stuck = mobility.stuck;
  // counting is destroyed before game, so the game must stop pointing at it first.
  game->outcomes = &offline_outcomes();
  return r;
}

// Two against two at each level, in teams: the hits a minute the four
// make, and how many landed on a teammate (none may).
void teams(int minutes, int seeds) {
  for (BotLevel level : {BotLevel::Easy, BotLevel::Normal, BotLevel::Hard}) {
    long hits = 0, friendly = 0, shots = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
      std::srand(static_cast<unsigned>(seed));
      auto game = std::make_unique<Game>();
      // The endless game: the teams' step runs, no match ends.
      game->match.score_limit = 0;
      game->match.time_limit = 0;
      game->teams.wanted = true;
      CountingOutcomes counting;
      const BotLevel levels[4] = {level, level, level, level};
      BotMatch match(*game, static_cast<uint32_t>(seed), 4, levels);
      game->outcomes = &counting;
      // A first call with no time elapsed runs the teams' step before any tank moves; in the loop
      // it follows each step with that step's length.
      game->run_match(match.now, 0, 0);
      const int frames = minutes * frames_per_minute;
      for (int f = 1; f <= frames; ++f) {
        match.step(step_ms);
        game->run_match(match.now, step_ms, 0);
      }
      for (int s = 0; s < 4; ++s) {
        hits += game->tank(s).hits;
        shots += game->tank(s).shots;
      }
      friendly += counting.friendly;
      game->outcomes = &offline_outcomes();
    }
    // All seeds together: 600 hits in 5 matches of 10 minutes print as 12.0 a minute.
    const double total_minutes = double(minutes) * seeds;
    std::printf("teams 2 against 2, %-6s: %.1f hits/min (%ld hits, %ld shots in %d x %d min), %ld on a teammate\n",
                bot_level_name(level), hits / total_minutes, hits, shots, seeds, minutes, friendly);
    // Flushed at each level, so that a long run shows its progress through a pipe too.
    std::fflush(stdout);
  }
}

// Summed over all of ladder's matches and printed by main once ladder returns.
double simulated_minutes_total = 0, wall_seconds_total = 0;
long windows_total = 0, stuck_total = 0;
int obstacle_deaths_total = 0;

void ladder(int minutes, int seeds) {
  // The stronger level stands first, so a ratio above 1 means the levels are in the right order.
  const BotLevel pairs[3][2] = {
      {BotLevel::Hard, BotLevel::Easy}, {BotLevel::Hard, BotLevel::Normal}, {BotLevel::Normal, BotLevel::Easy}};
  for (const auto &pair : pairs) {
    long a_total = 0, b_total = 0;
    // Higher than a match's ratio will come, so the first match replaces it.
    double worst = 1e9;
    std::printf("ladder %s over %s, %d min each:", bot_level_name(pair[0]), bot_level_name(pair[1]), minutes);
    for (int seed = 1; seed <= seeds; ++seed) {
      // Each seed plays both ways round, so neither slot's spawn luck counts.
      const BotLevel levels[2] = {pair[0], pair[1]};
      Result r = play_match(static_cast<uint32_t>(seed), 2, levels, minutes);
      a_total += r.hits[0];
      b_total += r.hits[1];
      // With no hits on the other side the ratio is the first tank's own count, as if the other
      // had made one: 7:0 counts as 7, 0:0 as 0.
      const double ratio = r.hits[1] > 0 ? double(r.hits[0]) / r.hits[1] : r.hits[0];
      if (ratio < worst) worst = ratio;
      std::printf(" %d:%d", r.hits[0], r.hits[1]);
      simulated_minutes_total += minutes;
      wall_seconds_total += r.seconds;
      windows_total += r.windows;
      stuck_total += r.stuck;
      obstacle_deaths_total += r.obstacle_deaths;
    }
    // The overall figure divides the sums and does not average the matches: 10:5 and 10:10 give 20
    // / 15 = 1.33x, with 1.00x as the worst.
    std::printf("  overall %.2fx, worst match %.2fx\n", b_total > 0 ? double(a_total) / b_total : double(a_total),
                worst);
    std::fflush(stdout);
  }
}

// A target that wanders: a new way (or a pause) every 0.8 to 2 s, a new way
// at once when it is stopped; never fires.
struct Drifter {
  // A generator of its own, so its draws do not shift the rand() sequence the game was seeded
  // with.
  BotRandom dice;
  int dir = DIR_EAST;
  // 0 makes the first call to drive choose a way at once.
  uint32_t until = 0;
  // Spreads the seeds out, so that the drifter does not start from the same number as the BotMatch
  // beside it: seed 1 becomes 7932.
  explicit Drifter(uint32_t seed) : dice(seed * 7919u + 13u) {}
  void drive(const Tank &t, uint32_t now, TankInput &in) {
    in = TankInput{};
    // A tank standing still while a way is chosen was stopped by something. The second half keeps
    // a chosen pause from being taken for that, which would end it on the next frame.
    if (now >= until || (t.move_dir == DIR_NONE && dir != DIR_NONE)) {
      dir = dice.chance(0.1) ? DIR_NONE : dice.range(DIR_NORTH, DIR_SOUTH);
      until = now + static_cast<uint32_t>(dice.range(800, 2000));
    }
    switch (dir) {
      case DIR_NORTH: in.move.up = true; break;
      case DIR_EAST: in.move.right = true; break;
      case DIR_SOUTH: in.move.down = true; break;
      case DIR_WEST: in.move.left = true; break;
      default: in.move.stop = true; break;
    }
  }
};

// Slot 0 is the bot being measured, slot 1 the target. Both get a level because BotMatch takes one
// for each tank, but the target's decisions are thrown away each frame.
void drift(int minutes, int seeds) {
  for (BotLevel level : {BotLevel::Easy, BotLevel::Normal, BotLevel::Hard}) {
    long hits = 0, shots = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
      std::srand(static_cast<unsigned>(seed));
      auto game = std::make_unique<Game>();
      const BotLevel levels[2] = {level, level};
      BotMatch match(*game, static_cast<uint32_t>(seed), 2, levels);
      Drifter drifter(static_cast<uint32_t>(seed));
      for (int f = 0; f < minutes * frames_per_minute; ++f) {
        match.prepare_inputs(step_ms);
        // Must stand between the two halves of the step: prepare_inputs fills in the inputs, this
        // writes over slot 1's, and finish_step plays them.
        drifter.drive(game->tank(1), match.now, match.inputs[1]);
        match.finish_step();
      }
      hits += game->tank(0).hits;
      shots += game->tank(0).shots;
    }
    const double per_minute = double(hits) / (minutes * seeds);
    // A bot that never fired is shown with 0 % accuracy, which also avoids dividing by zero.
    std::printf("drifting target, %-6s: %.2f hits/min, accuracy %.0f %% (%ld of %ld shots)\n", bot_level_name(level),
                per_minute, shots ? 100.0 * hits / shots : 0.0, hits, shots);
    std::fflush(stdout);
  }
}

// A turret on the bot's row, Bulletproof, fires 200 single shots at a
// random moment 0.3 to 1 s after the bot is put back in place; how many
// hit.
int turret_trials(BotLevel level, int gap, int trials) {
  std::srand(1);
  auto game = std::make_unique<Game>();
  // An empty arena: nothing stands between the turret and the bot.
  for (Obstacle &o : game->obstacles) o = Obstacle{};
  const BotLevel levels[2] = {level, level};
  BotMatch match(*game, 11, 2, levels);
  // A fixed seed and two draws in each trial, so each level and distance meets the same facings
  // and the same delays.
  BotRandom dice(99);
  int hits = 0;
  for (int trial = 0; trial < trials; ++trial) {
    Tank &bot = game->tank(0);
    // The whole tank is replaced, so no shot, effect or score of the last trial reaches this one.
    bot = Tank{};
    bot.flags = TANK_ALIVE;
    bot.effect_time = match.now;
    bot.x = 150;
    bot.y = 250;
    bot.facing = static_cast<int8_t>(dice.range(DIR_NORTH, DIR_SOUTH));
    Tank &turret = game->tank(1);
    // To the right of the bot and on its row, so that a shot fired west runs straight at it.
    turret.x = 150 + gap;
    turret.y = 250;
    turret.move_dir = DIR_NONE;
    turret.facing = DIR_WEST;
    const uint32_t fire_at = match.now + static_cast<uint32_t>(dice.range(300, 1000));
    bool fired = false;
    // Six seconds of game time at most; normally the trial ends sooner, when the shot is gone.
    for (uint32_t t = 0; t < 6000; t += step_ms) {
      match.prepare_inputs(step_ms);
      // Taken away in each step, so that no power-up is there to change the bot or the turret
      // while the trial runs.
      game->powerup_kind = POWERUP_NONE;
      // Renewed each step: the turret stays alive whatever the bot fires at it, and its shield
      // does not age.
      turret.flags = TANK_ALIVE | TANK_BULLETPROOF;
      turret.effect_time = match.now;
      // Replaces what the bot in slot 1 decided, so the turret stands still and fires only when
      // told to.
      match.inputs[1] = TankInput{};
      match.inputs[1].move.stop = true;
      // Waits for an earlier shot to end as well, since a tank has one shot at a time and the
      // order to fire would be spent for nothing.
      if (!fired && match.now >= fire_at && turret.shot_kind == SHOT_NONE) {
        match.inputs[1].fire = true;
        fired = true;
        match.finish_step();
        // Leaves out the check below for this step, so the trial's end is first looked for one
        // step after the order to fire.
        continue;
      }
      match.finish_step();
      if (fired && turret.shot_kind == SHOT_NONE) break;
    }
    // A hit is read from the bot being dead when the loop ends.
    if (!(game->tank(0).flags & TANK_ALIVE)) ++hits;
  }
  return hits;
}

void turret(int trials) {
  for (int gap : {300, 80}) {
    std::printf("turret at %d px, %d shots:", gap, trials);
    for (BotLevel level : {BotLevel::Easy, BotLevel::Normal, BotLevel::Hard}) {
      const int hits = turret_trials(level, gap, trials);
      std::printf("  %s hit %.0f %%", bot_level_name(level), 100.0 * hits / trials);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
}

void cost(int minutes) {
  std::srand(3);
  auto game = std::make_unique<Game>();
  BotLevel levels[GAME_PLAYERS];
  for (BotLevel &l : levels) l = BotLevel::Hard;
  BotMatch match(*game, 3, GAME_PLAYERS, levels);
  // A thousand frames go by unmeasured, so that what is built or allocated at the start does not
  // count as the running cost.
  for (int f = 0; f < 1000; ++f) match.step(step_ms);
  const long allocations = bench_allocations();
  double total = 0, worst = 0;
  const int frames = minutes * frames_per_minute;
  for (int f = 0; f < frames; ++f) {
    // The parts of a frame are run one by one here instead of through match.step, so that the
    // clock can be read right before and after decide. The time and dt come first, as the rest of
    // the frame works from them.
    match.now += step_ms;
    match.dt = step_ms;
    g_sprites->advance_animations(step_ms);
    game->begin_frame_rules(match.now);
    for (TankInput &in : match.inputs) in = TankInput{};
    // Thread CPU time: on a shared machine a preempted frame is not the
    // bots' cost.
    const double start = thread_cpu_us();
    match.bots.decide(*game, match.now, match.inputs);
    const double us = thread_cpu_us() - start;
    total += us;
    if (us > worst) worst = us;
    match.finish_step();
  }
  // Unlike the time, this covers the whole loop: animations, rules and finish_step as well as
  // decide.
  const long made = bench_allocations() - allocations;
  // The total is divided by frames and then by tanks: 48000 us over 6000 frames is 8 us a frame, 1
  // us for each of 8 bots.
  std::printf("cost (thread CPU time), 8 hard bots, %d simulated min: %.2f us per bot per frame on average, worst frame %.1f us "
              "(%.1f us per bot); %.3f allocations per frame; %d distance fields built\n",
              minutes, total / frames / GAME_PLAYERS, worst, worst / GAME_PLAYERS, double(made) / frames,
              match.bots.map().fields_built);
}

// Times prepare_arena alone, on the wall clock. Each round has its own seed and a new
// ComputerPlayers, so nothing kept from the last arena can make the next one cheaper.
void prepare(int arenas) {
  double total = 0, worst = 0;
  for (int i = 0; i < arenas; ++i) {
    std::srand(static_cast<unsigned>(1000 + i));
    auto game = std::make_unique<Game>();
    ComputerPlayers bots(1);
    const Clock::time_point t = Clock::now();
    bots.prepare_arena(*game);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    total += ms;
    if (ms > worst) worst = ms;
  }
  std::printf("arena preparation, %d random arenas: %.2f ms on average, %.2f ms at worst\n", arenas, total / arenas,
              worst);
}

// Plays the same match twice from the same seeds and compares the hashes taken on the way.
// Different hashes mean the game or the bots depend on something besides the seed and the step.
void replay() {
  std::vector<uint64_t> runs[2];
  for (auto &hashes : runs) {
    std::srand(42);
    auto game = std::make_unique<Game>();
    BotLevel levels[4] = {BotLevel::Hard, BotLevel::Normal, BotLevel::Easy, BotLevel::Hard};
    BotMatch match(*game, 42, 4, levels);
    for (int f = 1; f <= 60000; ++f) {
      match.step(step_ms);
      // 600 hashes a run. Comparing them all also catches runs that part and later meet again. A
      // hundred frames are one second at the default 10 ms step.
      if (f % 100 == 0) hashes.push_back(match.state_hash());
    }
  }
  std::printf("replay, seed 42, 60000 frames twice: per-second hashes %s (last %016llx)\n",
              runs[0] == runs[1] ? "identical" : "DIFFER", static_cast<unsigned long long>(runs[0].back()));
}

}  // namespace

int main(int argc, char **argv) {
  const char *what = argc > 1 ? argv[1] : "all";
  const int minutes = argc > 2 ? std::atoi(argv[2]) : 10;
  const int seeds = argc > 3 ? std::atoi(argv[3]) : 5;
  if (argc > 4) {
    const int step = std::atoi(argv[4]);
    // 0, which atoi also gives for text that is no number, would divide by zero below; above 100
    // ms the mobility sampling could not keep its pace.
    if (step < 1 || step > 100) {
      std::fprintf(stderr, "armorlink_bot_match: the step is 1 to 100 ms\n");
      return 2;
    }
    step_ms = static_cast<uint32_t>(step);
    frames_per_minute = static_cast<int>(60000 / step_ms);
  }
  std::printf("frames %u ms apart\n", step_ms);
  // Comes before any match is played, since the matches use the loaded pictures; cost, for one,
  // reaches straight for g_sprites.
  if (!bench_assets()) return 1;
  const bool all = std::strcmp(what, "all") == 0;
  if (all || std::strcmp(what, "ladder") == 0) {
    ladder(minutes, seeds);
    // These totals are ladder's alone, so they are printed inside its branch.
    std::printf("never stuck: %ld of %ld three-second windows alive moved too little; %d invisible deaths on "
                "obstacles\n",
                stuck_total, windows_total, obstacle_deaths_total);
    std::printf("match runner: %.0f simulated minutes per second (2 tanks)\n",
                simulated_minutes_total / wall_seconds_total);
  }
  if (all || std::strcmp(what, "teams") == 0) teams(minutes, seeds);
  if (all || std::strcmp(what, "drift") == 0) drift(minutes, seeds);
  // A fixed number of trials: minutes and seeds do not apply here, nor to prepare and replay.
  if (all || std::strcmp(what, "turret") == 0) turret(200);
  if (all || std::strcmp(what, "cost") == 0) cost(minutes);
  if (all || std::strcmp(what, "prepare") == 0) prepare(100);
  if (all || std::strcmp(what, "replay") == 0) replay();
  return 0;
}
