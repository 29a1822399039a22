// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Sprite drawing from signed distances: shapes are functions of a point
// (negative inside), sampled 4x4 per pixel so edges come out smooth, then
// keyed: a pixel less than half covered stays transparent.
#include <functional>

#include "image.h"

struct Vec {
  double x = 0, y = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double length(Vec a);
Vec normalise(Vec a);

double clamp01(double v);
double smoothstep(double e0, double e1, double v);

double sd_box(Vec p, Vec centre, Vec half, double radius = 0);
double sd_circle(Vec p, Vec centre, double r);
double sd_capsule(Vec p, Vec a, Vec b, double r);
double sd_ellipse(Vec p, Vec centre, Vec radii);  // approximate

using Sdf = std::function<double(Vec)>;
// Outward unit normal of a distance field at p.
Vec sdf_normal(const Sdf &f, Vec p);
// Brightness factor of a raised edge lit from `light`: 1 deep inside,
// brighter or darker within `width` of the border depending on the side.
double bevel(const Sdf &f, Vec p, Vec light, double width, double strength);

// World light: from the top left, as every picture of the game is lit.
extern const Vec kLight;

// A sprite's facing: east, south, west or north. Pictures are designed
// facing north in local coordinates and turned by quarter turns, while the
// light stays fixed in the world.
enum Facing { FACE_EAST, FACE_SOUTH, FACE_WEST, FACE_NORTH };
struct Orientation {
  Vec forward;  // world direction of local "up"
  Vec right;    // world direction of local +x
  Vec centre;   // pivot, the middle of the picture
  Vec to_local(Vec world) const;
  Vec dir_to_local(Vec world_dir) const;
};
Orientation orientation(Facing f, double size);
const char *facing_letter(Facing f);

using Shader = std::function<bool(Vec p, Rgb &out)>;
// Samples shade over a w x h picture. Opaque pixels next to a transparent
// one are pulled toward outline_colour by `outline`, giving every sprite a
// crisp silhouette on any ground.
Image rasterize(int w, int h, const Shader &shade, double outline, Rgb outline_colour);
