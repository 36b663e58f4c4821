// Which parts of the UI's texture are drawn again: marked squares as a few rectangles.
#include <gtest/gtest.h>

#include "client/UiLayer.h"

namespace sc::client {
namespace {

using R = UiLayer::PixelRect;

// Compares position by position, so the order of the rectangles counts too: the same two swapped
// are not the same.
bool same(const std::vector<R>& a, const std::vector<R>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].w != b[i].w || a[i].h != b[i].h) return false;
  return true;
}

TEST(UiLayer, MarkedSquaresBecomeFewRectanglesThatCoverThemExactly) {
  struct Case {
    const char* what;
    std::vector<const char*> rows;  // '#' marked
    // The largest number of rectangles allowed. The last case has four lone squares and room for
    // three, so it expects one rectangle round them all.
    std::size_t most;
    // In squares, not pixels: x, y, width, height, listed in the order they are expected back.
    std::vector<R> want;
  };
  const Case cases[] = {
      {"nothing", {"....", "...."}, 8, {}},
      {"one square", {"....", ".#.."}, 8, {{1, 1, 1, 1}}},
      {"a run", {".###", "...."}, 8, {{1, 0, 3, 1}}},
      {"a block", {"##..", "##..", "...."}, 8, {{0, 0, 2, 2}}},
      {"two apart", {"#..#", "#..#"}, 8, {{0, 0, 1, 2}, {3, 0, 1, 2}}},
      {"an L", {"#...", "##.."}, 8, {{0, 0, 1, 1}, {0, 1, 2, 1}}},
      {"to the last row", {"....", "..##", "..##"}, 8, {{2, 1, 2, 2}}},
      {"too many: their bounds", {"#.#.", "....", ".#.#"}, 3, {{0, 0, 4, 3}}},
  };
  for (const Case& c : cases) {
    // The first row sets the width, so a case needs at least one row and all its rows equally
    // long.
    const int rows = static_cast<int>(c.rows.size()), cols = static_cast<int>(std::string(c.rows[0]).size());
    std::vector<char> marked;
    for (const char* row : c.rows)
      for (int x = 0; x < cols; ++x) marked.push_back(row[x] == '#');
    const auto got = UiLayer::rectsOf(marked, cols, rows, c.most);
    EXPECT_TRUE(same(got, c.want)) << c.what << ": " << got.size() << " rectangles";
    // Every marked square is in one of them; with room for them all, nothing else is.
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) {
        int in = 0;
        // Right and bottom edges are exclusive: {1, 0, 3, 1} holds x from 1 to 3, not 4.
        for (const R& r : got) in += x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
        const bool isMarked = marked[static_cast<std::size_t>(y * cols + x)];
        if (isMarked) {
          EXPECT_GE(in, 1) << c.what << " " << x << "," << y;
        } else if (c.most >= 8) {
          // Skipped for the case with room for three, whose 4 by 3 bounds also take in eight
          // unmarked squares.
          EXPECT_EQ(in, 0) << c.what << " " << x << "," << y;
        }
      }
  }
}

}  // namespace
}  // namespace sc::client
