#pragma once
// The bonus jobs: six jobs of their own beside the twelve levels, on the level list's BONUS page.
// They keep their own best results and never touch the levels' progress: "Level" and
// "jeepLevelCompleted" mean what they always did. Bonus job n opens once the level before it in
// the main list is done (bonus 1 after level 2, and so on).
#include <string>

namespace sc {

class Prefs;

namespace BonusJobs {

inline constexpr int kCount = 6;

// The main level whose completion opens bonus job n.
constexpr int levelBefore(int n) { return n + 1; }
// Open for a stored count of open levels ("jeepLevelCompleted"): level n+1 is done once n+2 is open.
constexpr bool isOpen(int n, int openLevels) { return n >= 1 && n <= kCount && openLevels > levelBefore(n); }

// The bonus job the gameplay scene plays, 1..kCount, or 0 for the level under "Level" (anything
// stored outside 1..kCount is no bonus job).
int stored(Prefs& prefs);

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
