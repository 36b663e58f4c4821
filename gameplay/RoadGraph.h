#pragma once
// The city's roads as a graph for finding the way: junctions, road ends and gates are nodes, the
// stretches of road between them are edges, and each fenced place is entered only through its
// gate, a node joined by a short edge to the road in front of it. The scene generator writes it
// from the same data it lays the roads with, so the two cannot drift apart.
//
// route() is the way a driver would take from a vehicle to a point: from where the vehicle is on
// the roads (or from inside a fenced place, out through its gate) along the centre lines to the
// goal (into its fenced place through the gate). A turn costs `turnCost` metres and turning
// round `uTurnCost`, so of two ways about as long the one with fewer turns wins and the choice
// does not flip between them as the vehicle moves; the length given is the plain distance.
//
// The lists are trusted as far as they go: an edge or a gate naming a node that is not there is
// left out, once, with a warning in the log, and the rest still routes. With no usable edge the
// route is the straight line to the goal.
#include <vector>

#include "platform/Behaviour.h"

namespace sc {

class RoadGraph : public Behaviour {
  SC_BEHAVIOUR(RoadGraph)

 public:
  static void describe(Describe<RoadGraph>& d);

  List<Vec3> nodes;              // world (x, 0, z)
  List<int> from, to;            // edge k joins nodes from[k] and to[k]
  List<Vec3> areaLow, areaHigh;  // the corners (x, z) of each fenced place
  List<int> areaGate;            // the node at each place's gate
  float lane = 3.5f;             // a lane's middle, from the centre line (driving on the right)
  float turnCost = 30;           // metres a turn counts for when choosing
  float uTurnCost = 100;         // and turning round

  struct Route {
    // From where the vehicle joins the way to the goal itself.
    std::vector<Vec3> points;
    // Per point, 1 where it lies on a road's centre line (a lane's width to its right is where to
    // drive), 0 where it does not (a gate, the goal, a point inside a fenced place).
    std::vector<float> onRoad;
    float length = 0;  // metres: from the vehicle to the first point, then along the points
  };
  // The way from `at`, heading `heading` (ground plane; zero when unknown), to `goal`. Heights
  // are ignored: the points lie at y 0.
  Route route(Vec3 at, Vec3 heading, Vec3 goal) const;
  // The fenced place that holds p, -1 for none.
  int areaOf(Vec3 p) const;

 private:
  struct Link {
    int node;
    float length;
    std::size_t back;  // the slot of this link's way back in the other node's links
  };
  struct Graph {
    std::vector<Vec3> at;                  // per node, read without the list's checks
    std::vector<std::vector<Link>> links;  // per node
    std::vector<bool> gate;                // per node: a fenced place's gate
    std::vector<int> edgeA, edgeB;         // the usable edges
    std::vector<float> edgeLength;         // per usable edge, on the ground
    std::vector<int> areas;                // usable fenced places (index into the lists)
    // The search's states: node v's are base[v] (reached from the start) and base[v] + 1 + i
    // (from its i-th neighbour); per state its node, and per state past slot 0 and link out of
    // its node the kind of turn (0 straight on, 1 a turn, 2 turning round) from base[state].
    std::vector<std::size_t> base;
    std::vector<int> stateNode;
    std::vector<std::size_t> turnBase;
    std::vector<unsigned char> turn;
    bool built = false;
  };
  const Graph& graph() const;
  mutable Graph graph_;
  // The search's lists, kept from call to call so a route allocates little.
  mutable std::vector<float> cost_;
  mutable std::vector<int> back_;
  mutable std::vector<std::pair<float, int>> open_;
};

}  // namespace sc
