// SPDX-License-Identifier: GPL-2.0-or-later
#include <cmath>

#include "art.h"
#include "noise.h"

namespace {

// Draws the nine obstacles, each as a shader handed to rasterize with a size and a dark colour. A
// shader returns false where the picture is empty; otherwise it sets the colour and returns true.
// Shapes are signed distances, negative inside, so most shaders test the sign first, then pick a
// base colour from noise and scale it by a light factor k. Where parts overlap, the first one
// tested wins, which makes loop order the stacking order. draw_obstacle picks the picture by
// number.
Rgb rgb(double r, double g, double b) { return {r, g, b}; }
Vec L() { return normalise(kLight); }

// A rounded lump with a noisy border, for rocks and foliage.
double blob(Vec p, Vec c, double r, double rough, uint32_t seed) {
  // The border noise is sampled along a circle rather than by the angle itself, so it joins up
  // where atan2 jumps from pi to -pi. With r 12.5 and rough 0.45 the radius runs from about 9.7 to
  // 15.3. The result is only roughly a distance, but its sign is right.
  Vec d = p - c;
  double a = std::atan2(d.y, d.x);
  double wobble = value_noise(std::cos(a) * 2.2 + 5, std::sin(a) * 2.2 + 5, seed) - 0.5;
  return length(d) - r * (1.0 + rough * wobble);
}

// Light on a dome of radius r centred at c.
double dome(Vec p, Vec c, double r, double strength) {
  // Brightness changes evenly across the lump: 1.0 at the centre, 1 + strength at distance r
  // towards the light and 1 - strength opposite.
  Vec n = (p - c) * (1.0 / r);
  return 1.0 + strength * dot(n, L());
}

Image rocks() {
  struct Stone { Vec c; double r; uint32_t seed; };
  const Stone stones[] = {{{17, 22}, 12.5, 11}, {{33, 15}, 9.5, 12}, {{32, 30}, 8.0, 13}, {{8, 33}, 5.0, 14}};
  // Captures the local stones by reference, so the shader may only be called before this function
  // returns; rasterize runs inside it.
  Shader shade = [&](Vec p, Rgb &out) {
    for (int i = 3; i >= 0; --i) {  // smaller stones lie on top
      const Stone &s = stones[i];
      auto f = [&](Vec q) { return blob(q, s.c, s.r, 0.45, s.seed); };
      if (f(p) >= 0) continue;
      double grain = fbm(p.x * 0.45, p.y * 0.45, 3, 40 + s.seed);
      Rgb base = mix(rgb(118, 112, 104), rgb(150, 144, 132), grain);
      double k = dome(p, s.c, s.r, 0.45) * bevel(f, p, kLight, 2.0, 0.3);
      // Noise close to its middle value forms thin winding lines, which serve as the cracks.
      if (std::fabs(value_noise(p.x * 0.35, p.y * 0.35, s.seed * 7) - 0.5) < 0.025) k *= 0.6;  // cracks
      if (fbm(p.x * 0.3, p.y * 0.3, 2, 90 + s.seed) > 0.68) base = mix(base, rgb(96, 120, 70), 0.5);  // moss
      out = scale(base, k);
      return true;
    }
    return false;
  };
  return rasterize(46, 42, shade, 0.5, rgb(30, 28, 26));
}

Image crate() {
  auto box = [](Vec q) { return sd_box(q, {16, 16}, {15, 15}, 1.0); };
  Shader shade = [=](Vec p, Rgb &out) {
    if (box(p) >= 0) return false;
    double grain = fbm(p.x * 0.25, p.y * 2.2, 3, 71);
    Rgb wood = mix(rgb(150, 104, 56), rgb(188, 138, 78), grain);
    double k = 1.0;
    // The frame is the band within 3.2 units of the outline. It is left out of the brace test
    // below, so the brace ends at the frame.
    bool frame = box(p) > -3.2;
    // Diagonal brace from the lower left to the upper right.
    bool brace = std::fabs((p.x - 16) + (p.y - 16)) < 3.0 && !frame;
    if (frame || brace) {
      wood = mix(rgb(132, 88, 46), rgb(170, 120, 66), fbm(p.x * 1.8, p.y * 0.3, 2, 72));
      k = frame ? bevel(box, p, kLight, 3.2, 0.35) : 1.08;
    } else {
      // Dark gaps start at y 9.6, 16 and 22.4; the ones at 3.2 and 28.8 fall under the frame.
      double plank = std::fmod(p.y - 3.2, 6.4);
      if (plank < 0.7) k = 0.6;
    }
    // Darkens both long edges of the brace, setting it off from the planks.
    if (brace && std::fabs((p.x - 16) + (p.y - 16)) > 2.3) k *= 0.75;
    const Vec nails[] = {{4.6, 4.6}, {27.4, 4.6}, {4.6, 27.4}, {27.4, 27.4}};
    for (Vec n : nails)
      if (length(p - n) < 0.9) return out = rgb(70, 70, 76), true;
    out = scale(wood, k);
    return true;
  };
  return rasterize(32, 32, shade, 0.5, rgb(48, 30, 14));
}

Image concrete_wall() {
  // Three jersey barriers side by side.
  auto seg = [](Vec q, int i) { return sd_box(q, {10.5 + 21.5 * i, 11}, {10.0, 9.5}, 1.6); };
  // The segments span x 0.5 to 20.5, 22 to 42 and 43.5 to 63.5, leaving gaps of 1.5 units that
  // stay empty.
  Shader shade = [=](Vec p, Rgb &out) {
    for (int i = 0; i < 3; ++i) {
      auto f = [=](Vec q) { return seg(q, i); };
      if (f(p) >= 0) continue;
      double stain = fbm(p.x * 0.18, p.y * 0.18, 4, 300 + i);
      Rgb c = mix(rgb(172, 170, 160), rgb(138, 136, 128), stain);
      double k = 1.0;
      double dy = p.y - 11;
      // The flat top takes all small dy, so the division in the other branch never meets zero.
      // There the north face gets 1.22 and the south face 0.78.
      if (std::fabs(dy) < 2.4) k = 1.12;  // flat top
      else k = 1.0 - 0.22 * (dy / std::fabs(dy)) * 1.0;  // sloped faces
      k *= bevel(f, p, kLight, 1.6, 0.3);
      if (std::fabs(std::fabs(dy) - 2.4) < 0.35) k *= 0.85;
      double hx = 10.5 + 21.5 * i;
      if (std::fabs(p.x - hx + 6.0) < 0.9 && std::fabs(dy) < 1.2) k *= 0.5;  // lifting holes
      if (std::fabs(p.x - hx - 6.0) < 0.9 && std::fabs(dy) < 1.2) k *= 0.5;
      out = scale(c, k);
      return true;
    }
    return false;
  };
  return rasterize(64, 22, shade, 0.5, rgb(40, 40, 38));
}

Image bush() {
  struct Clump { Vec c; double r; };
  const Clump clumps[] = {{{13, 14}, 9.0}, {{26, 12}, 8.5}, {{27, 26}, 9.5}, {{14, 27}, 8.5}, {{20, 19}, 9.0}};
  Shader shade = [&](Vec p, Rgb &out) {
    // Counts down so that the middle clump, last in the table, covers the inner edges of the
    // others.
    for (int i = 4; i >= 0; --i) {
      const Clump &c = clumps[i];
      double d = blob(p, c.c, c.r, 0.55, 500 + i);
      if (d >= 0) continue;
      double leaf = fbm(p.x * 0.8, p.y * 0.8, 3, 520 + i);
      Rgb g = mix(rgb(44, 98, 34), rgb(96, 156, 52), leaf);
      double k = dome(p, c.c, c.r, 0.55);
      if (leaf > 0.66) k *= 1.15;
      if (leaf < 0.32) k *= 0.75;
      out = scale(g, k);
      return true;
    }
    return false;
  };
  return rasterize(40, 40, shade, 0.5, rgb(16, 36, 12));
}

Image barrels() {
  struct Drum { Vec c; Rgb paint; };
  const Drum drums[] = {{{10.5, 10.5}, rgb(178, 42, 32)}, {{27.5, 11.5}, rgb(40, 88, 160)}, {{18.5, 25.5}, rgb(178, 42, 32)}};
  Shader shade = [&](Vec p, Rgb &out) {
    // Centres lie 16.6 to 17 units apart, less than two radii (17.2), so neighbours overlap by a
    // sliver and the earlier drum wins it.
    for (const Drum &d : drums) {
      double r = length(p - d.c);
      if (r >= 8.6) continue;
      Rgb c = d.paint;
      double k = 1.0;
      // The rim adds the light term while the lid subtracts it, so the lid looks hollow.
      if (r > 7.4) k = 1.0 + 0.5 * dot(normalise(p - d.c), L());  // rolled rim
      else if (r > 6.6) k = 0.7;
      else if (std::fabs(r - 4.2) < 0.45) k = 0.82;  // lid ring
      else k = 1.0 - 0.18 * dot(normalise(p - d.c), L());  // dished lid
      if (length(p - (d.c + Vec{2.6, -2.6})) < 1.3) c = rgb(150, 150, 150), k = 1.0;  // bung
      // Comes after the bung so that rust can spread over it as well.
      if (fbm(p.x * 0.5, p.y * 0.5, 3, 610) > 0.64) c = mix(c, rgb(110, 66, 36), 0.6);  // rust
      out = scale(c, k);
      return true;
    }
    return false;
  };
  return rasterize(38, 36, shade, 0.5, rgb(24, 20, 20));
}

Image sandbags() {
  // Two staggered rows of bags on a gentle arc, opening to the south.
  Shader shade = [](Vec p, Rgb &out) {
    // The inner row, radius 21, is tested first and so lies over the outer one, radius 30.
    for (int row = 1; row >= 0; --row) {
      int n = row == 0 ? 6 : 5;
      for (int i = 0; i < n; ++i) {
        // Six outer bags sit at 0.5/6 to 5.5/6 and five inner ones at 1/6 to 5/6, so each inner
        // bag faces a joint between two outer ones.
        double t = (i + (row == 0 ? 0.5 : 1.0)) / 6.0;  // 0..1 along the arc
        double ang = (t - 0.5) * 1.9;
        double radius = 30 - row * 9;
        Vec c = {27 + std::sin(ang) * radius, 40 - std::cos(ang) * radius};
        Vec dir = {std::cos(ang), std::sin(ang)};
        Vec d = p - c;
        // Turns the offset into the bag's own axes, x along the arc and y across it, so that the
        // ellipse follows the curve.
        Vec local = {dot(d, dir), dot(d, Vec{-dir.y, dir.x})};
        double e = sd_ellipse(local, {0, 0}, {5.4, 4.2});
        if (e >= 0) continue;
        double weave = fbm(p.x * 1.3, p.y * 1.3, 2, 700 + i);
        Rgb c0 = mix(rgb(170, 150, 104), rgb(196, 178, 128), weave);
        // The light term is full at the bag's edge and fades to nothing where e reaches -2.4,
        // leaving the middle flat.
        double k = 1.0 + 0.45 * dot(normalise(d), L()) * clamp01(1 + e / 2.4);
        if (std::fabs(local.x) > 3.9) k *= 0.82;  // tied ends
        out = scale(c0, k);
        return true;
      }
    }
    return false;
  };
  return rasterize(54, 32, shade, 0.5, rgb(60, 48, 26));
}

Image hedgehog() {
  // Three steel beams welded across each other.
  Vec c = {17, 17};
  auto beam = [c](Vec q, double ang, double len) {
    Vec d = {std::cos(ang), std::sin(ang)};
    return sd_box({dot(q - c, d), dot(q - c, Vec{-d.y, d.x})}, {0, 0}, {len, 2.9}, 0.5);
  };
  Shader shade = [=](Vec p, Rgb &out) {
    const double angles[] = {0.2, 0.2 + M_PI / 3, 0.2 + 2 * M_PI / 3};
    const double lens[] = {15.0, 15.0, 15.0};
    for (int i = 2; i >= 0; --i) {
      auto f = [&](Vec q) { return beam(q, angles[i], lens[i]); };
      if (f(p) >= 0) continue;
      Vec d = {std::cos(angles[i]), std::sin(angles[i])};
      double across = dot(p - c, Vec{-d.y, d.x});
      // Stretches the noise for contrast: below 0.3125 the steel is plain grey, above 0.9375 fully
      // rusted.
      Rgb steel = mix(rgb(104, 100, 96), rgb(150, 82, 44), clamp01(fbm(p.x * 0.4, p.y * 0.4, 3, 800) * 1.6 - 0.5));
      // A dark line runs along the middle of the beam, and its two sides take opposite light, like
      // a ridge.
      double k = std::fabs(across) < 0.5 ? 0.7 : 1.0 + 0.35 * (across > 0 ? 1 : -1) * dot(Vec{-d.y, d.x}, L());
      k *= bevel(f, p, kLight, 0.9, 0.3);
      // Testing only the topmost beam is enough: its half width of 2.9 contains the whole weld of
      // radius 2.2.
      if (i == 2 && length(p - c) < 2.2) return out = rgb(70, 66, 62), true;  // weld
      out = scale(steel, k);
      return true;
    }
    return false;
  };
  return rasterize(34, 34, shade, 0.5, rgb(22, 18, 16));
}

Image tree() {
  Vec c = {25, 25};
  auto canopy = [c](Vec q) { return blob(q, c, 21.5, 0.32, 900); };
  Shader shade = [=](Vec p, Rgb &out) {
    if (canopy(p) >= 0) return false;
    // Leaf clusters: a cell pattern of small domes.
    double best = 1e9;
    Vec bc;
    // Each 7-unit cell holds one randomly placed site. Neighbouring cells are searched too,
    // because the closest site often lies across a cell border; looking in one cell alone would
    // show the grid.
    int cx = static_cast<int>(std::floor(p.x / 7)), cy = static_cast<int>(std::floor(p.y / 7));
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) {
        Vec site = {(cx + i + cell_random(cx + i, cy + j, 901)) * 7, (cy + j + cell_random(cx + i, cy + j, 902)) * 7};
        double d = length(p - site);
        if (d < best) best = d, bc = site;
      }
    // The cluster's light fades to zero at its site, where the direction from it has no meaning.
    double k = dome(p, c, 22, 0.5) * (1.0 + 0.35 * dot(normalise(p - bc), L()) * clamp01(best / 4.5));
    Rgb g = mix(rgb(34, 84, 30), rgb(70, 128, 40), fbm(p.x * 0.6, p.y * 0.6, 3, 903));
    if (best > 4.6) k *= 0.8;
    out = scale(g, k * bevel(canopy, p, kLight, 2.5, 0.2));
    return true;
  };
  return rasterize(50, 50, shade, 0.5, rgb(12, 30, 10));
}

Image brick_wall() {
  // A broken brick wall standing north-south, its top end ragged.
  auto wall = [](Vec q) {
    // Cuts the box, x 2 to 22 and y 1.5 to 56.5, with a ragged line: fmax keeps only what is
    // inside both. The bite depends on x alone and puts the top between y 4 and 11.
    double w = sd_box(q, {12, 29}, {10, 27.5}, 0.6);
    double bite = value_noise(q.x * 0.22, 3, 950) * 7.0;
    return std::fmax(w, (4.0 + bite) - q.y);
  };
  Shader shade = [=](Vec p, Rgb &out) {
    if (wall(p) >= 0) return false;
    int course = static_cast<int>(std::floor(p.y / 4.0));
    // Odd courses shift by half a brick. At (10, 5) the course is 1, x becomes 13.5 and the brick
    // is 1; the remainders 1 and 6.5 both exceed 0.9, so this is brick, not mortar.
    double x = p.x + (course % 2 ? 3.5 : 0.0);
    int brick = static_cast<int>(std::floor(x / 7.0));
    bool mortar = std::fmod(p.y, 4.0) < 0.9 || std::fmod(x, 7.0) < 0.9;
    Rgb c = mortar ? rgb(150, 144, 130)
                   : mix(rgb(140, 58, 40), rgb(176, 84, 56), cell_random(brick, course, 951));
    double k = bevel(wall, p, kLight, 2.0, 0.35);
    if (!mortar) k *= 1.0 + 0.12 * (fbm(p.x * 0.9, p.y * 0.9, 2, 952) - 0.5);
    out = scale(c, k);
    return true;
  };
  return rasterize(24, 58, shade, 0.5, rgb(40, 20, 14));
}

}  // namespace

// Any number outside 1 to 8 gives the brick wall, so 9 does, and so would 0 or 12.
Image draw_obstacle(int number) {
  switch (number) {
    case 1: return rocks();
    case 2: return crate();
    case 3: return concrete_wall();
    case 4: return bush();
    case 5: return barrels();
    case 6: return sandbags();
    case 7: return hedgehog();
    case 8: return tree();
    default: break;
  }
  return brick_wall();
}
