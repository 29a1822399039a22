// SPDX-License-Identifier: GPL-2.0-or-later
#include "bots/aim.h"

#include <cmath>

#include "game/game.h"

namespace {

constexpr double NO_SHOT = 1e9;

// Unit vector of a direction.
void unit(int dir, double &ux, double &uy) {
  ux = dir == DIR_EAST ? 1 : dir == DIR_WEST ? -1 : 0;
  uy = dir == DIR_SOUTH ? 1 : dir == DIR_NORTH ? -1 : 0;
}

}  // namespace

double aim_distance(const AimInput &in) {
  double ux, uy;
  unit(in.dir, ux, uy);
  return (in.target_x - in.shooter_x) * ux + (in.target_y - in.shooter_y) * uy;
}

double aim_miss(const AimInput &in) {
  double ux, uy;
  unit(in.dir, ux, uy);
  if (ux == 0 && uy == 0) return NO_SHOT;
  const double dx = in.target_x - in.shooter_x;
  const double dy = in.target_y - in.shooter_y;
  const double v_along = (in.target_vx * ux + in.target_vy * uy) * in.lead;
  // Across a column of fire that is x, across a row it is y.
  const double across = uy != 0 ? dx : dy;
  const double across_v = (uy != 0 ? in.target_vx : in.target_vy) * in.lead;
  // Bring the sighting up to now, then find when the shot meets it.
  const double along_now = dx * ux + dy * uy + v_along * in.age_ms;
  if (along_now <= 0) return NO_SHOT;
  const double closing = in.shot_speed - v_along;
  if (closing <= 0) return NO_SHOT;
  double travel = (along_now - AIM_REACH) / closing;
  if (travel < 0) travel = 0;
  return across + across_v * (in.age_ms + travel);
}

int aim_direction(double dx, double dy) {
  if (std::fabs(dx) >= std::fabs(dy)) return dx >= 0 ? DIR_EAST : DIR_WEST;
  return dy >= 0 ? DIR_SOUTH : DIR_NORTH;
}
