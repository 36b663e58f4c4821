#include "client/Meshes.h"

#include <algorithm>
#include <cmath>

namespace sc::client {

namespace {

class Builder {
 public:
  Builder(MeshData& m, int round) : round(round), m_(m) {}
  const int round;  // segments around a round shape

  std::uint32_t vertex(Vec3 p, Vec3 n, float accent = 0) {
    m_.vertices.push_back({p, glm::normalize(n), accent});
    return static_cast<std::uint32_t>(m_.vertices.size() - 1);
  }
  // A triangle facing along `outward`: the winding is fixed so the cross product points out.
  void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 outward) {
    Vec3 pa = m_.vertices[a].pos, pb = m_.vertices[b].pos, pc = m_.vertices[c].pos;
    if (glm::dot(glm::cross(pb - pa, pc - pa), outward) < 0) std::swap(b, c);
    m_.indices.insert(m_.indices.end(), {a, b, c});
  }
  void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    Vec3 n = m_.vertices[a].normal + m_.vertices[b].normal + m_.vertices[c].normal;
    tri(a, b, c, n);
  }
  // A flat quad a b c d (in order round its edge).
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n, float accent = 0) {
    auto ia = vertex(a, n, accent), ib = vertex(b, n, accent), ic = vertex(c, n, accent), id = vertex(d, n, accent);
    tri(ia, ib, ic, n);
    tri(ia, ic, id, n);
  }
  void flatTri(Vec3 a, Vec3 b, Vec3 c, Vec3 n, float accent = 0) {
    tri(vertex(a, n, accent), vertex(b, n, accent), vertex(c, n, accent), n);
  }
  // A disc of radius r in the plane of `axis` at `centre`, facing along `facing`.
  void disc(Vec3 centre, Vec3 u, Vec3 v, float r, Vec3 facing, float accent = 0) {
    auto c = vertex(centre, facing, accent);
    for (int i = 0; i <= round; ++i) {
      float a = 2 * kPi * static_cast<float>(i) / round;
      auto k = vertex(centre + (u * std::cos(a) + v * std::sin(a)) * r, facing, accent);
      if (i > 0) tri(c, k - 1, k, facing);
    }
  }
  // A ring of quads between two circles on the Y axis (radius r0 at y0, r1 at y1), smooth normals.
  void band(float y0, float r0, float y1, float r1, float accent = 0) {
    std::uint32_t base = static_cast<std::uint32_t>(m_.vertices.size());
    float slope = (r0 - r1) / std::max(1e-6f, y1 - y0);
    for (int i = 0; i <= round; ++i) {
      float a = 2 * kPi * static_cast<float>(i) / round;
      Vec3 dir(std::sin(a), 0, std::cos(a));
      Vec3 n = glm::normalize(dir + Vec3(0, slope, 0));
      vertex(Vec3(dir.x * r0, y0, dir.z * r0), n, accent);
      vertex(Vec3(dir.x * r1, y1, dir.z * r1), n, accent);
    }
    for (int i = 0; i < round; ++i) {
      std::uint32_t a = base + 2 * i, b = a + 1, c = a + 2, d = a + 3;
      Vec3 out = m_.vertices[a].normal + m_.vertices[c].normal;
      tri(a, c, d, out);
      tri(a, d, b, out);
    }
  }
  // Latitude rings of a sphere of radius r centred at (0, cy, 0), from polar angle t0 to t1.
  void sphereZone(float cy, float r, float t0, float t1, int rings) {
    std::uint32_t base = static_cast<std::uint32_t>(m_.vertices.size());
    for (int j = 0; j <= rings; ++j) {
      float t = t0 + (t1 - t0) * static_cast<float>(j) / static_cast<float>(rings);
      for (int i = 0; i <= round; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / round;
        Vec3 n(std::sin(t) * std::sin(a), std::cos(t), std::sin(t) * std::cos(a));
        vertex(Vec3(0, cy, 0) + n * r, n);
      }
    }
    const std::uint32_t row = round + 1;
    const bool topPole = t0 <= 0, bottomPole = t1 >= kPi - 1e-4f;
    for (int j = 0; j < rings; ++j)
      for (int i = 0; i < round; ++i) {
        std::uint32_t a = base + j * row + i, b = a + 1, c = a + row, d = c + 1;
        Vec3 out = m_.vertices[a].normal + m_.vertices[d].normal;
        if (!(j == 0 && topPole)) tri(a, b, d, out);
        if (!(j == rings - 1 && bottomPole)) tri(a, d, c, out);
      }
  }

 private:
  MeshData& m_;
};

void box(Builder& b) {
  const float h = 0.5f;
  b.quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
  b.quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
  b.quad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
  b.quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
  b.quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
  b.quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
}

void plane(Builder& b, int cells) {
  std::vector<std::uint32_t> idx;
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i)
      idx.push_back(b.vertex({-0.5f + static_cast<float>(i) / static_cast<float>(cells), 0,
                              -0.5f + static_cast<float>(j) / static_cast<float>(cells)},
                             {0, 1, 0}));
  const int row = cells + 1;
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      std::uint32_t a = idx[static_cast<std::size_t>(j * row + i)], c = a + 1, d = a + static_cast<std::uint32_t>(row),
                    e = d + 1;
      b.tri(a, c, e, {0, 1, 0});
      b.tri(a, e, d, {0, 1, 0});
    }
}

void wedge(Builder& b) {
  const float h = 0.5f;
  b.quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});  // base
  b.quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});       // tall side
  Vec3 slope = glm::normalize(Vec3(0, 1, -1));
  b.quad({-h, -h, -h}, {h, -h, -h}, {h, h, h}, {-h, h, h}, slope);
  b.flatTri({h, -h, -h}, {h, -h, h}, {h, h, h}, {1, 0, 0});
  b.flatTri({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-1, 0, 0});
}

void cylinder(Builder& b) {
  b.band(-0.5f, 0.5f, 0.5f, 0.5f);
  b.disc({0, 0.5f, 0}, {0, 0, 1}, {1, 0, 0}, 0.5f, {0, 1, 0});
  b.disc({0, -0.5f, 0}, {0, 0, 1}, {1, 0, 0}, 0.5f, {0, -1, 0});
}

void cone(Builder& b) {
  b.band(-0.5f, 0.5f, 0.5f, 0.0005f);
  b.disc({0, -0.5f, 0}, {0, 0, 1}, {1, 0, 0}, 0.5f, {0, -1, 0});
}

void capsule(Builder& b, int rings) {
  const float r = 0.25f;
  b.sphereZone(0.25f, r, 0, kPi / 2, rings / 2);
  b.band(-0.25f, r, 0.25f, r);
  b.sphereZone(-0.25f, r, kPi / 2, kPi, rings / 2);
}

void wheel(Builder& b, MeshData& m) {
  const int round = b.round;
  // Built along Y, then turned so the axle is X.
  const std::size_t start = m.vertices.size();
  const float hub = 0.3f, rim = 0.36f;
  b.band(-0.42f, 0.5f, 0.42f, 0.5f);  // tread
  b.band(0.42f, 0.5f, 0.5f, 0.44f);   // shoulder
  b.band(-0.5f, 0.44f, -0.42f, 0.5f);
  for (float side : {1.0f, -1.0f}) {
    Vec3 n(0, side, 0);
    float y = 0.5f * side;
    // Sidewall ring from the rim to the shoulder.
    std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
    for (int i = 0; i <= round; ++i) {
      float a = 2 * kPi * static_cast<float>(i) / round;
      Vec3 d(std::sin(a), 0, std::cos(a));
      b.vertex(Vec3(d.x * rim, y, d.z * rim), n);
      b.vertex(Vec3(d.x * 0.44f, y, d.z * 0.44f), n);
    }
    for (int i = 0; i < round; ++i) {
      std::uint32_t a = base + 2 * i;
      b.tri(a, a + 2, a + 3, n);
      b.tri(a, a + 3, a + 1, n);
    }
    // Metal rim ring and hub disc, set a little into the wheel.
    float yi = y - 0.06f * side;
    base = static_cast<std::uint32_t>(m.vertices.size());
    for (int i = 0; i <= round; ++i) {
      float a = 2 * kPi * static_cast<float>(i) / round;
      Vec3 d(std::sin(a), 0, std::cos(a));
      b.vertex(Vec3(d.x * hub, yi, d.z * hub), n, 0.85f);
      b.vertex(Vec3(d.x * rim, y, d.z * rim), glm::normalize(n + d * 0.6f), 0.85f);
    }
    for (int i = 0; i < round; ++i) {
      std::uint32_t a = base + 2 * i;
      b.tri(a, a + 2, a + 3, n);
      b.tri(a, a + 3, a + 1, n);
    }
    b.disc({0, yi, 0}, {0, 0, 1}, {1, 0, 0}, hub, n, 0.65f);
  }
  // Axle Y to X: (x, y, z) -> (y, -x, z).
  for (std::size_t i = start; i < m.vertices.size(); ++i) {
    auto& v = m.vertices[i];
    v.pos = Vec3(v.pos.y, -v.pos.x, v.pos.z);
    v.normal = Vec3(v.normal.y, -v.normal.x, v.normal.z);
  }
}

void arrow(Builder& b) {
  // Outline in XZ, counter-clockwise seen from above, pointing +Z.
  const Vec2 pts[] = {{-0.2f, -0.5f}, {0.2f, -0.5f},  {0.2f, 0.05f}, {0.5f, 0.05f},
                      {0, 0.5f},      {-0.5f, 0.05f}, {-0.2f, 0.05f}};
  const int n = 7;
  const float t = 0.1f;
  for (float side : {1.0f, -1.0f}) {
    Vec3 nn(0, side, 0);
    auto p = [&](int i) { return Vec3(pts[i].x, t * side, pts[i].y); };
    b.quad(p(0), p(1), p(2), p(6), nn);  // shaft
    b.flatTri(p(3), p(4), p(5), nn);     // head
  }
  for (int i = 0; i < n; ++i) {
    Vec2 a = pts[i], c = pts[(i + 1) % n];
    Vec2 e = c - a;
    // The outline runs counter-clockwise in (x, z), so (e.z, -e.x) points out of it.
    Vec3 out = glm::normalize(Vec3(e.y, 0, -e.x));
    b.quad(Vec3(a.x, -t, a.y), Vec3(c.x, -t, c.y), Vec3(c.x, t, c.y), Vec3(a.x, t, a.y), out);
  }
}

}  // namespace

MeshData buildMesh(MeshShape shape, int detail) {
  // Round shapes are cut coarser for the far copy: a software rasteriser shades every vertex on
  // one thread, so vertices are what a city costs.
  const int round = detail > 0 ? (shape == MeshShape::Sphere ? 14 : 16) : 6;
  const int rings = detail > 0 ? 8 : 4;
  MeshData m;
  Builder b(m, round);
  switch (shape) {
    case MeshShape::Box: box(b); break;
    case MeshShape::Plane: plane(b, 1); break;
    case MeshShape::Cylinder: cylinder(b); break;
    case MeshShape::Sphere: b.sphereZone(0, 0.5f, 0, kPi, rings); break;
    case MeshShape::Capsule: capsule(b, rings); break;
    case MeshShape::Cone: cone(b); break;
    case MeshShape::Wedge: wedge(b); break;
    case MeshShape::Wheel: wheel(b, m); break;
    case MeshShape::Arrow: arrow(b); break;
  }
  if (!m.vertices.empty()) {
    m.boundsMin = m.boundsMax = m.vertices[0].pos;
    for (auto& v : m.vertices) {
      m.boundsMin = glm::min(m.boundsMin, v.pos);
      m.boundsMax = glm::max(m.boundsMax, v.pos);
    }
  }
  return m;
}

}  // namespace sc::client
