#pragma once
// Geometry of skin items: rectangles, sizes and points of 32-bit floats. Descriptions give
// rectangles from the top left of their pane with y downwards; items keep them in view coordinates
// with the origin at the bottom left.

namespace skin {

struct Skin_Size {
  float width = 0, height = 0;
  bool operator==(const Skin_Size&) const = default;
};

struct Skin_Point {
  float x = 0, y = 0;
  bool operator==(const Skin_Point&) const = default;
};

struct Skin_Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Skin_Rect&) const = default;
  Skin_Size size() const { return {width, height}; }
  bool isZero() const { return x == 0 && y == 0 && width == 0 && height == 0; }
  // The rect grown by `d` on every side (redraw areas use d = 1).
  Skin_Rect grown(float d) const { return {x - d, y - d, width + 2 * d, height + 2 * d}; }
};

}  // namespace skin
