// SPDX-License-Identifier: GPL-2.0-or-later
#include <cmath>

#include "art.h"

namespace {

// Draws a bullet, a rocket and a power-up token, each as a shader lambda passed to rasterize. The
// bullet and the rocket are designed facing north, so their shaders first turn the world point
// into local coordinates and shade with a light turned the same way. The token has no facing and
// uses world coordinates and the world light directly. In each shader the first shape that
// contains the point decides its colour, so the order of the tests is the stacking order.
Rgb rgb(double r, double g, double b) { return {r, g, b}; }

}  // namespace

Image draw_bullet(Facing facing) {
  Orientation o = orientation(facing, 8);
  Vec light = o.dir_to_local(kLight);
  // A tracer shell: hot white tip, brass body, glowing base.
  auto body = [](Vec q) { return sd_capsule(q, {4, 2.3}, {4, 6.0}, 1.75); };
  Shader shade = [=](Vec p, Rgb &out) {
    Vec q = o.to_local(p);
    if (body(q) >= 0) return false;
    // t runs from 0 at y = 1 to 1 at y = 7. Both mixes give the same colour at t = 0.3, so no step
    // shows there.
    double t = clamp01((q.y - 1.0) / 6.0);  // 0 at the tip
    Rgb c = t < 0.3 ? mix(rgb(255, 250, 225), rgb(255, 214, 90), t / 0.3)
                    : mix(rgb(255, 214, 90), rgb(214, 110, 30), (t - 0.3) / 0.7);
    // Position across the body, from -1 at x = 2.25 to 1 at x = 5.75, stands in for the normal of
    // a round shell.
    double nx = clamp01((q.x - 4 + 1.75) / 3.5) * 2 - 1;
    c = scale(c, 1.0 + 0.3 * dot(Vec{nx, 0}, normalise(light)));
    out = c;
    return true;
  };
  return rasterize(8, 8, shade, 0.45, rgb(90, 30, 5));
}

Image draw_rocket(Facing facing) {
  Orientation o = orientation(facing, 16);
  Vec light = o.dir_to_local(kLight);
  auto tube = [](Vec q) { return sd_capsule(q, {8, 2.6}, {8, 10.2}, 2.2); };
  auto fins = [](Vec q) {
    double span = sd_box(q, {8, 10.8}, {5.0, 1.3}, 0.5);
    double slant = sd_box(q, {8, 9.6}, {3.6, 2.0}, 0.8);
    // The smaller distance joins both boxes into one shape, so bevel follows the common outline
    // and not the seam between them.
    return std::fmin(span, slant);
  };
  auto flame = [](Vec q) { return sd_ellipse(q, {8, 13.2}, {2.0, 2.8}); };
  Shader shade = [=](Vec p, Rgb &out) {
    Vec q = o.to_local(p);
    if (tube(q) < 0) {
      double nx = std::fmax(-1.0, std::fmin(1.0, (q.x - 8) / 2.2));
      double k = 1.0 + 0.4 * dot(Vec{nx, 0}, normalise(light));
      Rgb c = rgb(222, 224, 214);
      if (q.y < 4.4) c = rgb(214, 44, 32);                       // warhead
      else if (q.y > 5.8 && q.y < 6.9) c = rgb(40, 40, 44);      // band
      // Must come after the warhead test, which also matches these points and would paint over the
      // glint.
      if (q.y < 1.6) c = rgb(255, 120, 90);                      // nose glint
      out = scale(c, k);
      return true;
    }
    if (fins(q) < 0) {
      out = scale(rgb(70, 78, 66), bevel(fins, q, light, 0.8, 0.5));
      return true;
    }
    if (flame(q) < 0) {
      double t = clamp01((q.y - 11.0) / 4.8);
      out = mix(rgb(255, 250, 200), rgb(255, 120, 20), t);
      return true;
    }
    return false;
  };
  return rasterize(16, 16, shade, 0.5, rgb(25, 22, 20));
}

Image draw_powerup() {
  // A glowing supply token: gold rim, deep blue face, white star.
  Vec c = {8, 8};
  auto disc = [c](Vec q) { return sd_circle(q, c, 7.4); };
  Shader shade = [=](Vec p, Rgb &out) {
    double d = disc(p);
    if (d >= 0) return false;
    // The rim covers radii 5.7 to 7.4, so the star's points, at radius 5, stay clear of it.
    if (d > -1.7) {
      out = scale(rgb(236, 182, 40), bevel(disc, p, kLight, 1.7, 0.55));
      return true;
    }
    // Five-pointed star by angle: radius swings between inner and outer.
    Vec v = p - c;
    // With these arguments the angle is 0 straight up, so one point of the star stands upright.
    double a = std::atan2(v.x, -v.y);
    const double sector = 2 * M_PI / 5;
    // m is 0 on a point of the star and 1 midway between two. Adding a full turn keeps the fmod
    // argument positive. At a = 0 the edge is 5.0; at 36 degrees m is 1 and the edge is 2.3.
    double m = std::fabs(std::fmod(a + 2 * M_PI + sector / 2, sector) - sector / 2) / (sector / 2);
    double edge = 2.3 + (5.0 - 2.3) * (1 - m);
    if (length(v) < edge) {
      out = mix(rgb(255, 255, 240), rgb(255, 226, 120), clamp01(length(v) / 5.0));
      return true;
    }
    // The offset moves the brightest spot to (6, 6), up and left toward the light.
    out = mix(rgb(40, 80, 200), rgb(14, 24, 90), clamp01(length(v + Vec{2, 2}) / 7.0));
    return true;
  };
  return rasterize(16, 16, shade, 0.5, rgb(60, 36, 0));
}
