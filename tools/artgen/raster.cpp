// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster.h"

#include <algorithm>
#include <cmath>

// Supplies the distance functions, lighting and quarter turns that shaders are built from, and the
// sampler that turns a shader into pixels. A shader maps a world point to local coordinates, tests
// distances there and shades by the angle between a normal and the light. The y axis points down,
// so this unit vector points up and left, toward the light. rasterize averages the samples first
// and outlines afterwards.
const Vec kLight = {-0.6, -0.8};

double length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }
Vec normalise(Vec a) {
  double l = length(a);
  // A vector with almost no length becomes zero, so a later dot product adds no light instead of
  // dividing by zero.
  return l > 1e-12 ? a * (1.0 / l) : Vec{0, 0};
}
double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
double smoothstep(double e0, double e1, double v) {
  double t = clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// The box is shrunk by r and the result grown by r, which rounds the corners. With half 5 by 5 and
// r 1, a point 7 right of the centre has dx = 3 and dy = -4, giving 3 + 0 - 1 = 2.
double sd_box(Vec p, Vec c, Vec half, double r) {
  double dx = std::fabs(p.x - c.x) - (half.x - r);
  double dy = std::fabs(p.y - c.y) - (half.y - r);
  double ox = std::max(dx, 0.0), oy = std::max(dy, 0.0);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0) - r;
}

double sd_circle(Vec p, Vec c, double r) { return length(p - c) - r; }

double sd_capsule(Vec p, Vec a, Vec b, double r) {
  Vec pa = p - a, ba = b - a;
  // Clamping h keeps the nearest point on the segment, which makes the round ends. a and b must
  // differ, as their squared distance is the divisor.
  double h = clamp01(dot(pa, ba) / dot(ba, ba));
  return length(pa - ba * h) - r;
}

// The sign is right but the distance is not exact: with radii 2 and 4, a point 6 below the centre
// has k = 1.5 and yields 1, not 2.
double sd_ellipse(Vec p, Vec c, Vec rad) {
  Vec q = {(p.x - c.x) / rad.x, (p.y - c.y) / rad.y};
  double k = length(q);
  return (k - 1.0) * std::min(rad.x, rad.y);
}

Vec sdf_normal(const Sdf &f, Vec p) {
  const double e = 0.2;
  return normalise({f({p.x + e, p.y}) - f({p.x - e, p.y}),
                    f({p.x, p.y + e}) - f({p.x, p.y - e})});
}

double bevel(const Sdf &f, Vec p, Vec light, double width, double strength) {
  double d = f(p);
  // Rises from 0 at depth width to 1 on the border: width 2 and d = -0.5 give 0.75.
  double edge = clamp01(1.0 + d / width);
  if (edge <= 0) return 1.0;
  return 1.0 + strength * dot(sdf_normal(f, p), normalise(light)) * edge;
}

// forward is subtracted because local y grows downward. Facing east at size 8, world (7, 4)
// becomes local (4, 1), near the top.
Vec Orientation::to_local(Vec w) const {
  Vec d = w - centre;
  return {centre.x + dot(d, right), centre.y - dot(d, forward)};
}
Vec Orientation::dir_to_local(Vec w) const { return {dot(w, right), -dot(w, forward)}; }

Orientation orientation(Facing f, double size) {
  Vec c = {size / 2, size / 2};
  switch (f) {
    case FACE_EAST: return {{1, 0}, {0, 1}, c};
    case FACE_SOUTH: return {{0, 1}, {-1, 0}, c};
    case FACE_WEST: return {{-1, 0}, {0, -1}, c};
    case FACE_NORTH: break;
  }
  return {{0, -1}, {1, 0}, c};
}

const char *facing_letter(Facing f) {
  switch (f) {
    case FACE_EAST: return "e";
    case FACE_SOUTH: return "s";
    case FACE_WEST: return "w";
    case FACE_NORTH: break;
  }
  return "n";
}

Image rasterize(int w, int h, const Shader &shade, double outline, Rgb outline_colour) {
  Image img(w, h, true);
  const int n = 4;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Rgb sum;
      int hits = 0;
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          Rgb c;
          if (shade({x + (i + 0.5) / n, y + (j + 0.5) / n}, c)) {
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
            ++hits;
          }
        }
      }
      // Eight of the 16 samples are enough. Dividing by hits rather than 16 keeps the empty
      // samples from darkening the edge.
      if (hits * 2 >= n * n) img.set(x, y, scale(sum, 1.0 / hits));
    }
  }
  if (outline > 0) {
    Image out = img;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!img.is_opaque(x, y)) continue;
        bool edge = !img.is_opaque(x - 1, y) || !img.is_opaque(x + 1, y) ||
                    !img.is_opaque(x, y - 1) || !img.is_opaque(x, y + 1);
        if (edge) out.at(x, y) = mix(img.at(x, y), outline_colour, outline);
      }
    }
    return out;
  }
  return img;
}
