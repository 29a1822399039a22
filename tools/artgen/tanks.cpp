// SPDX-License-Identifier: GPL-2.0-or-later
#include <cmath>

#include "art.h"

namespace {

// Local layout, facing north in a 32x32 box; symmetric about x = 16 so
// quarter turns land on whole pixels.
const Vec kTurretCentre = {16, 18.0};

double barrel_sdf(Vec q) {
  double tube = sd_capsule(q, {16, 12.5}, {16, 2.4}, 1.45);
  double brake = sd_box(q, {16, 1.9}, {2.1, 1.3}, 0.4);
  double mantlet = sd_box(q, {16, 12.2}, {2.9, 1.5}, 0.6);
  return std::fmin(tube, std::fmin(brake, mantlet));
}

double turret_sdf(Vec q) {
  double dome = sd_circle(q, kTurretCentre, 6.0);
  double bustle = sd_box(q, {16, 21.8}, {4.6, 3.2}, 2.0);
  return std::fmin(dome, bustle);
}

double hull_sdf(Vec q) { return sd_box(q, {16, 17.3}, {7.6, 11.4}, 1.3); }

double track_sdf(Vec q) {
  double left = sd_box(q, {6.3, 16.5}, {3.6, 13.2}, 2.2);
  double right = sd_box(q, {25.7, 16.5}, {3.6, 13.2}, 2.2);
  return std::fmin(left, right);
}

struct TankShader {
  Orientation o;
  int frame;
  Vec light;       // in local coordinates
  Vec shadow_off;  // where shadows fall, in local coordinates

  double shadow_at(Vec q, bool from_turret) const {
    Vec s = q - shadow_off;
    double k = 1.0;
    if (barrel_sdf(s) < 0) k = 0.62;
    if (from_turret && turret_sdf(s) < 0) k = 0.62;
    return k;
  }

  double barrel(Vec q) const {
    double v = 92;
    if (sd_box(q, {16, 1.9}, {2.1, 1.3}, 0.4) < 0) {
      v = 74 * bevel(barrel_sdf, q, light, 0.9, 0.5);
      if (std::fabs(q.x - 16) < 0.7 && q.y < 1.4) v = 20;  // bore
      return v;
    }
    if (sd_box(q, {16, 12.2}, {2.9, 1.5}, 0.6) < 0) return 96 * bevel(barrel_sdf, q, light, 1.0, 0.45);
    // A round tube: light falls across its width.
    double nx = std::fmax(-1.0, std::fmin(1.0, (q.x - 16) / 1.45));
    Vec n = {nx, 0};
    v *= 1.0 + 0.55 * dot(n, normalise(light));
    if (std::fabs(q.x - 16 + 0.5 * light.x) < 0.35) v += 40;  // glint
    return v;
  }

  double turret(Vec q) const {
    double v = 150;
    Vec d = q - kTurretCentre;
    double r = length(d);
    if (r < 6.0) v *= 1.0 + 0.38 * dot(d * (1.0 / 6.0), normalise(light));
    v *= bevel(turret_sdf, q, light, 1.2, 0.35);
    // Commander's cupola and the loader's hatch.
    double cup = sd_circle(q, {18.9, 20.6}, 2.2);
    if (cup < 0) {
      if (cup > -0.8) return 88 * bevel([](Vec p) { return sd_circle(p, {18.9, 20.6}, 2.2); }, q, light, 0.8, 0.6);
      return 138 * (1.0 - 0.25 * dot(normalise(q - Vec{18.9, 20.6}), normalise(light)));
    }
    double hatch = sd_circle(q, {12.9, 21.2}, 1.5);
    if (hatch < 0) return hatch > -0.6 ? 92 : 122;
    if (sd_box(q, {13.4, 15.2}, {0.9, 0.6}) < 0) return 50;  // periscope
    if (sd_circle(q, {20.2, 24.2}, 0.7) < 0) return 40;      // aerial mount
    return v;
  }

  double hull(Vec q) const {
    double v = 116;
    if (q.y < 9.6) {  // sloped front plate
      v *= 1.0 + 0.45 * dot(Vec{0, -1}, normalise(light));
      if (q.y > 9.0) v *= 0.7;
    }
    v *= bevel(hull_sdf, q, light, 1.6, 0.4);
    if (sd_circle(q, {10.4, 7.3}, 0.9) < 0 || sd_circle(q, {21.6, 7.3}, 0.9) < 0) return 225;
    if (sd_box(q, {16, 26.4}, {5.4, 2.2}) < 0) {  // engine grille
      double s = std::fmod(q.y - 24.2, 1.6);
      v *= s < 0.6 ? 0.62 : 0.98;
      if (std::fabs(q.x - 16) < 0.3) v *= 0.7;
    }
    if (sd_circle(q, {10.6, 27.6}, 1.0) < 0 || sd_circle(q, {21.4, 27.6}, 1.0) < 0) return 34;
    if (std::fabs(q.x - 16) > 6.6) v *= 0.86;  // side skirts
    return v;
  }

  double track(Vec q) const {
    // Links 4 px long; every other one carries a guide horn, so the
    // pattern repeats after 8 px and each of the 8 frames is distinct.
    double s = std::fmod(q.y + frame + 800.0, 8.0);
    double link = std::fmod(s, 4.0);
    double centre = q.x < 16 ? 6.3 : 25.7;
    double v;
    if (link < 1.3) v = 96;
    else if (link < 1.8) v = 24;
    else v = 60;
    if (s >= 2.0 && s < 3.6 && std::fabs(q.x - centre) < 0.9) v = 104;
    if (std::fabs(q.x - centre) > 2.8) v *= 0.78;  // link ends
    v *= bevel(track_sdf, q, light, 1.2, 0.35);
    return v;
  }

  bool operator()(Vec p, Rgb &out) const {
    Vec q = o.to_local(p);
    double v;
    // A dark seam where the gun and the turret meet what lies below them
    // keeps the silhouette readable once the picture is tinted.
    double gun = barrel_sdf(q), top = turret_sdf(q);
    if (gun < 0) v = gun > -0.45 ? barrel(q) * 0.55 : barrel(q);
    else if (top < 0) v = (top > -0.55 ? 0.55 : 1.0) * turret(q) * shadow_at(q, false);
    else if (hull_sdf(q) < 0) v = hull(q) * shadow_at(q, true);
    else if (track_sdf(q) < 0) v = track(q) * shadow_at(q, true);
    else return false;
    out = grey(v);
    return true;
  }
};

}  // namespace

Shader tank_shader(Facing facing, int frame) {
  TankShader s;
  s.o = orientation(facing, 32);
  s.frame = frame;
  s.light = s.o.dir_to_local(kLight);
  s.shadow_off = s.o.dir_to_local(Vec{1.3, 1.3});
  return s;
}

double tank_silhouette(Vec p) {
  return std::fmin(std::fmin(barrel_sdf(p), turret_sdf(p)), std::fmin(hull_sdf(p), track_sdf(p)));
}

Image draw_tank(Facing facing, int frame) { return rasterize(32, 32, tank_shader(facing, frame), 0.6, grey(12)); }
