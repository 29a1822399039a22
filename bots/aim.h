// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The geometry of a shot: tanks and shots move only along rows and columns,
// so a shot can hit only a target on or crossing the shooter's line.

// Across the line of fire, how far from a target's centre a shot may pass
// and still touch it; along the line, how far before the centre it touches.
constexpr double AIM_HIT_WINDOW = 15.0;
constexpr double AIM_REACH = 14.0;

struct AimInput {
  double shooter_x, shooter_y;
  int dir;                       // DIR_ the shot will fly
  double target_x, target_y;     // where the target was seen
  double target_vx, target_vy;   // its speed then, pixels per ms
  double age_ms;                 // how old that sighting is
  double shot_speed;             // pixels per ms
  double lead;                   // share of the target's travel allowed for
};

// Distance along the line of fire to the target's centre (negative when
// behind the shooter).
double aim_distance(const AimInput &in);
// Where, across the line, the target's centre is expected to be when the
// shot gets there, relative to the line; a huge value when the shot cannot
// catch it.
double aim_miss(const AimInput &in);
// The direction along which a target at (dx, dy) lies nearest the line.
int aim_direction(double dx, double dy);
