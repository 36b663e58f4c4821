#include "gameplay/RoadGraph.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/Log.h"
#include "platform/PortableMath.h"

namespace sc {

void RoadGraph::describe(Describe<RoadGraph>& d) {
  d.field("nodes", &RoadGraph::nodes);
  d.field("from", &RoadGraph::from);
  d.field("to", &RoadGraph::to);
  d.field("areaLow", &RoadGraph::areaLow);
  d.field("areaHigh", &RoadGraph::areaHigh);
  d.field("areaGate", &RoadGraph::areaGate);
  d.field("lane", &RoadGraph::lane);
  d.field("turnCost", &RoadGraph::turnCost);
  d.field("uTurnCost", &RoadGraph::uTurnCost);
}

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Metres an edge square across the vehicle's heading counts as further away than it is.
constexpr float kAcross = 6;

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }
float groundLength(Vec3 v) { return pmath::hypot(v.x, v.z); }

// Going on from direction `in` to direction `out`: straight on (0), a turn (1) or turning round
// (2). A direction too short to tell goes straight on.
int turnKind(Vec3 in, Vec3 out) {
  const float a = groundLength(in), b = groundLength(out);
  if (a < 1e-3f || b < 1e-3f) return 0;
  const float cos = (in.x * out.x + in.z * out.z) / (a * b);
  if (cos > 0.7071f) return 0;
  return cos > -0.7071f ? 1 : 2;
}
float turnCostOf(int kind, float turn, float uTurn) { return kind == 0 ? 0.0f : kind == 1 ? turn : uTurn; }
// What going on from `in` to `out` costs: nothing straight on, a turn, or turning round.
float turning(Vec3 in, Vec3 out, float turn, float uTurn) { return turnCostOf(turnKind(in, out), turn, uTurn); }

// The point of segment a-b nearest p, as the fraction t along it.
float nearestOn(Vec3 a, Vec3 b, Vec3 p) {
  const Vec3 ab = b - a;
  const float len2 = ab.x * ab.x + ab.z * ab.z;
  if (len2 < 1e-9f) return 0;
  return std::clamp(((p.x - a.x) * ab.x + (p.z - a.z) * ab.z) / len2, 0.0f, 1.0f);
}

}  // namespace

int RoadGraph::areaOf(Vec3 p) const {
  for (int k : graph().areas) {
    const Vec3 lo = areaLow[static_cast<std::size_t>(k)], hi = areaHigh[static_cast<std::size_t>(k)];
    if (p.x >= lo.x && p.x <= hi.x && p.z >= lo.z && p.z <= hi.z) return k;
  }
  return -1;
}

const RoadGraph::Graph& RoadGraph::graph() const {
  if (graph_.built) return graph_;
  Graph& g = graph_;
  g.built = true;
  const int n = static_cast<int>(nodes.size());
  g.at = nodes.items();
  g.links.assign(static_cast<std::size_t>(n), {});
  g.gate.assign(static_cast<std::size_t>(n), false);
  int dropped = 0;
  const std::size_t edges = std::min(from.size(), to.size());
  dropped += static_cast<int>(std::max(from.size(), to.size()) - edges);
  for (std::size_t k = 0; k < edges; ++k) {
    const int a = from[k], b = to[k];
    if (a < 0 || b < 0 || a >= n || b >= n || a == b) {
      ++dropped;
      continue;
    }
    const float len = groundLength(nodes[static_cast<std::size_t>(b)] - nodes[static_cast<std::size_t>(a)]);
    auto& la = g.links[static_cast<std::size_t>(a)];
    auto& lb = g.links[static_cast<std::size_t>(b)];
    la.push_back({b, len, lb.size()});
    lb.push_back({a, len, la.size() - 1});
    g.edgeA.push_back(a);
    g.edgeB.push_back(b);
    g.edgeLength.push_back(groundLength(nodes[static_cast<std::size_t>(b)] - nodes[static_cast<std::size_t>(a)]));
  }
  // Two edges joining the same nodes: the way back is the first link back to the node it left,
  // as the search has always taken it.
  for (std::size_t v = 0; v < g.links.size(); ++v)
    for (Link& l : g.links[v]) {
      const auto& other = g.links[static_cast<std::size_t>(l.node)];
      std::size_t slot = 0;
      while (slot < other.size() && other[slot].node != static_cast<int>(v)) ++slot;
      l.back = slot;
    }
  const std::size_t count = static_cast<std::size_t>(n);
  g.base.assign(count + 1, 0);
  for (std::size_t i = 0; i < count; ++i) g.base[i + 1] = g.base[i] + 1 + g.links[i].size();
  g.stateNode.assign(g.base[count], 0);
  g.turnBase.assign(g.base[count] + 1, 0);
  for (std::size_t v = 0; v < count; ++v) {
    for (std::size_t st = g.base[v]; st < g.base[v + 1]; ++st) g.stateNode[st] = static_cast<int>(v);
    for (std::size_t j = 0; j < g.links[v].size(); ++j) {
      const Vec3 in = g.at[v] - g.at[static_cast<std::size_t>(g.links[v][j].node)];
      for (const Link& out : g.links[v])
        g.turn.push_back(static_cast<unsigned char>(turnKind(in, g.at[static_cast<std::size_t>(out.node)] - g.at[v])));
    }
  }
  for (std::size_t v = 0, at = 0; v < count; ++v) {
    g.turnBase[g.base[v]] = 0;  // slot 0 turns from the start's own way, found per route
    for (std::size_t j = 0; j < g.links[v].size(); ++j, at += g.links[v].size()) g.turnBase[g.base[v] + 1 + j] = at;
  }
  const std::size_t areas = std::min({areaLow.size(), areaHigh.size(), areaGate.size()});
  dropped += static_cast<int>(std::max({areaLow.size(), areaHigh.size(), areaGate.size()}) - areas);
  for (std::size_t k = 0; k < areas; ++k) {
    const int gate = areaGate[k];
    if (gate < 0 || gate >= n) {
      ++dropped;
      continue;
    }
    g.gate[static_cast<std::size_t>(gate)] = true;
    g.areas.push_back(static_cast<int>(k));
  }
  if (dropped > 0)
    log().warn("RoadGraph on '" + gameObject().name() + "': " + std::to_string(dropped) +
               " edges or fenced places name no node of its list and are left out");
  return g;
}

RoadGraph::Route RoadGraph::route(Vec3 at, Vec3 heading, Vec3 goal) const {
  at = flat(at);
  goal = flat(goal);
  heading = flat(heading);
  const Graph& g = graph();
  auto straight = [&] {
    Route r;
    r.points = {at, goal};
    r.onRoad = {0, 0};
    r.length = groundLength(goal - at);
    return r;
  };
  const int fromArea = areaOf(at), goalArea = areaOf(goal);
  if (g.edgeA.empty() || (fromArea >= 0 && fromArea == goalArea)) return straight();
  auto node = [&](int i) { return g.at[static_cast<std::size_t>(i)]; };

  // Where a point meets the roads: the gate of its fenced place, or the nearest point of the
  // nearest edge. With a heading, an edge across it counts as a few metres further: in a
  // junction, where two roads are about as near, the one the vehicle drives along is its road.
  struct Meet {
    int edge = -1;  // -1: at the gate `gate`
    int gate = -1;
    float t = 0;
    Vec3 p;
  };
  auto meet = [&](Vec3 p, int area, Vec3 along) {
    Meet m;
    if (area >= 0) {
      m.gate = areaGate[static_cast<std::size_t>(area)];
      m.p = node(m.gate);
      return m;
    }
    float best = kInf;
    const float la = groundLength(along);
    for (std::size_t k = 0; k < g.edgeA.size(); ++k) {
      const Vec3 a = node(g.edgeA[k]), b = node(g.edgeB[k]);
      const float t = nearestOn(a, b, p);
      const Vec3 q = a + (b - a) * t;
      // An edge whose nearest point is already further than the best cannot be nearer with the
      // heading's extra: it needs no exact length.
      const float dx = p.x - q.x, dz = p.z - q.z, reach = best + 0.01f;
      if (best < kInf && dx * dx + dz * dz > reach * reach) continue;
      float d = groundLength(p - q);
      const Vec3 e = b - a;
      const float le = g.edgeLength[k];
      if (le > 1e-3f && la > 1e-3f) d += kAcross * std::abs(e.x * along.z - e.z * along.x) / (le * la);
      if (d < best - 1e-4f) {
        best = d;
        m.edge = static_cast<int>(k);
        m.t = t;
        m.p = q;
      }
    }
    return m;
  };
  const Meet start = meet(at, fromArea, heading), end = meet(goal, goalArea, Vec3(0, 0, 0));

  // Dijkstra over (node, the node it was reached from): a turn's cost depends on the way in.
  // Slot 0 of a node is "reached from the start", slot 1 + i from its i-th neighbour.
  const std::vector<std::size_t>& base = g.base;
  std::vector<float>& cost = cost_;
  std::vector<int>& back = back_;  // the state it was reached from; -1 the start
  cost.assign(base.back(), kInf);
  back.assign(base.back(), -1);
  using Item = std::pair<float, int>;
  std::vector<Item>& open = open_;
  open.clear();
  // The nodes the way leaves the graph at for the goal, and what is left from each. Once every
  // state still open costs more than the best way off found, the rest cannot change the way (a
  // step never costs less than nothing).
  int endNode[2] = {-1, -1};
  float endExtra[2] = {0, 0};
  if (end.edge < 0) {
    endNode[0] = end.gate;
  } else {
    const std::size_t k = static_cast<std::size_t>(end.edge);
    endNode[0] = g.edgeA[k];
    endNode[1] = g.edgeB[k];
    for (int e = 0; e < 2; ++e) endExtra[e] = groundLength(end.p - node(endNode[e]));
  }
  const bool canStopEarly = turnCost >= 0 && uTurnCost >= 0;
  float bestOff = kInf;
  auto arrive = [&](std::size_t state, float c, int prev) {
    if (c >= cost[state]) return;
    cost[state] = c;
    back[state] = prev;
    for (int e = 0; e < 2; ++e)
      if (g.stateNode[state] == endNode[e]) bestOff = std::min(bestOff, c + endExtra[e]);
    open.push_back({c, static_cast<int>(state)});
    std::push_heap(open.begin(), open.end(), std::greater<>{});
  };
  auto nodeOf = [&](std::size_t state) { return g.stateNode[state]; };
  const Vec3 startAt = start.edge < 0 ? at : start.p;
  auto firstLeg = [&](int v) {
    const Vec3 d = node(v) - startAt;
    return groundLength(d) < 1e-3f ? heading : d;  // standing on the node: the way it faces
  };
  if (start.edge < 0) {
    arrive(base[static_cast<std::size_t>(start.gate)], groundLength(start.p - at), -1);
  } else {
    const std::size_t k = static_cast<std::size_t>(start.edge);
    for (int v : {g.edgeA[k], g.edgeB[k]})
      arrive(base[static_cast<std::size_t>(v)],
             groundLength(node(v) - start.p) + turning(heading, node(v) - start.p, turnCost, uTurnCost), -1);
  }
  while (!open.empty()) {
    std::pop_heap(open.begin(), open.end(), std::greater<>{});
    const auto [c, s] = open.back();
    open.pop_back();
    const std::size_t state = static_cast<std::size_t>(s);
    if (c > cost[state]) continue;
    if (canStopEarly && c > bestOff) break;
    const int v = nodeOf(state);
    const auto& links = g.links[static_cast<std::size_t>(v)];
    const bool fromStart = state == base[static_cast<std::size_t>(v)];
    const Vec3 in = fromStart ? firstLeg(v) : Vec3(0);
    const unsigned char* kinds = fromStart ? nullptr : &g.turn[g.turnBase[state]];
    for (std::size_t i = 0; i < links.size(); ++i) {
      const int w = links[i].node;
      const int kind = kinds ? kinds[i] : turnKind(in, node(w) - node(v));
      const float step = links[i].length + turnCostOf(kind, turnCost, uTurnCost);
      // w's slot for "reached from v".
      arrive(base[static_cast<std::size_t>(w)] + 1 + links[i].back, c + step, s);
    }
  }

  // The best way off the graph to the goal: through its gate, or onto its edge.
  float best = kInf;
  int bestState = -1;
  auto consider = [&](int v, float extra) {
    for (std::size_t st = base[static_cast<std::size_t>(v)]; st < base[static_cast<std::size_t>(v) + 1]; ++st)
      if (cost[st] + extra < best) {
        best = cost[st] + extra;
        bestState = static_cast<int>(st);
      }
  };
  for (int e = 0; e < 2; ++e)
    if (endNode[e] >= 0) consider(endNode[e], endExtra[e]);
  // Both on one edge: along it, without a node.
  bool direct = false;
  if (start.edge >= 0 && start.edge == end.edge) {
    const float c = groundLength(end.p - start.p) + turning(heading, end.p - start.p, turnCost, uTurnCost);
    if (c <= best) {
      best = c;
      direct = true;
    }
  }
  if (!direct && bestState < 0) return straight();  // the goal is cut off from the vehicle

  Route r;
  auto add = [&](Vec3 p, float road) {
    if (!r.points.empty() && groundLength(p - r.points.back()) < 1e-3f) {
      r.onRoad.back() = std::min(r.onRoad.back(), road);
      return;
    }
    r.points.push_back(p);
    r.onRoad.push_back(road);
  };
  // From inside a fenced place the way starts at the vehicle itself, then its gate.
  add(startAt, start.edge >= 0 ? 1.0f : 0.0f);
  if (!direct) {
    std::vector<int> path;
    for (int st = bestState; st >= 0; st = back[static_cast<std::size_t>(st)])
      path.push_back(nodeOf(static_cast<std::size_t>(st)));
    for (auto it = path.rbegin(); it != path.rend(); ++it)
      add(node(*it), g.gate[static_cast<std::size_t>(*it)] ? 0.0f : 1.0f);
  }
  if (end.edge >= 0) add(end.p, 1);
  add(goal, 0);
  r.length = groundLength(r.points.front() - at);
  for (std::size_t i = 1; i < r.points.size(); ++i) r.length += groundLength(r.points[i] - r.points[i - 1]);
  return r;
}

}  // namespace sc
