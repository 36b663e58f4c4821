#pragma once
// The bonus jobs: six jobs of their own beside the twelve levels, on the level list's BONUS page.
// They keep their own best results and never touch the levels' progress: "Level" and
// "jeepLevelCompleted" mean what they always did. Bonus job n opens once the level before it in
// the main list is done (bonus 1 after level 2, and so on).
#include <string>

namespace sc {

class Engine;
class Prefs;

namespace BonusJobs {

inline constexpr int kCount = 6;

// The gameplay scene of the bonus jobs: the same city as the levels' scene (made by the same
// generator), with the jobs' yards, the roads to them and their machines. The levels' scene is
// left as the twelve levels know it.
inline constexpr const char* kScene = "Bonus_Scene";

// The main level whose completion opens bonus job n.
constexpr int levelBefore(int n) { return n + 1; }
// Open for a stored count of open levels ("jeepLevelCompleted"): level n+1 is done once n+2 is open.
constexpr bool isOpen(int n, int openLevels) { return n >= 1 && n <= kCount && openLevels > levelBefore(n); }

// The bonus job the gameplay scene plays, 1..kCount, or 0 for the level under "Level" (anything
// stored outside 1..kCount is no bonus job).
int stored(Prefs& prefs);
// The bonus job being played: the stored one, in the bonus jobs' scene; 0 in any other scene.
int played(Engine& engine);

// Keys of a bonus job's best result (every key of this game's own starts with "sc.").
std::string bestTimeKey(int n);
std::string starsKey(int n);

// Demos and bots name a bonus job by this number, past every level's.
inline constexpr int kDemoBase = 100;
constexpr int demoId(int n) { return kDemoBase + n; }
constexpr bool isBonusDemo(int id) { return id > kDemoBase && id <= kDemoBase + kCount; }

// What the game's labels call it: "BONUS 3".
std::string title(int n);

}  // namespace BonusJobs
}  // namespace sc
