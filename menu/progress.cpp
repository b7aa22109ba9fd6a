// SPDX-License-Identifier: MIT
#include "menu/progress.h"

#include <string>

#include "engine/settings.h"

namespace menu {

namespace {
// Keeps each map's results in the settings, under the scene name with a suffix joined straight on.
// The public functions turn an empty scene name away before a key is built, and both Record
// functions write only when the stored value would change.
std::string key(std::string_view sceneName, std::string_view what) {
    std::string k(sceneName);
    k += what;
    return k;
}

void raise(engine::Settings& settings, const std::string& k, int value) {
    if (value > settings.getInt(k)) settings.setInt(k, value);
}
}  // namespace

MapProgress ReadProgress(const engine::Settings& settings, std::string_view sceneName) {
    if (sceneName.empty()) return {};
    return {settings.getInt(key(sceneName, "HighScore")), settings.getInt(key(sceneName, "MaxRound"))};
}

int ReadMedals(const engine::Settings& settings, std::string_view sceneName) {
    if (sceneName.empty()) return 0;
    // Only the three medal bits count: a stored 12 reads as 4.
    return settings.getInt(key(sceneName, "Medals")) & 7;
}

void RecordMedals(engine::Settings& settings, std::string_view sceneName, int round) {
    if (sceneName.empty()) return;
    int won = 0;
    // Round 25 passes 10 and 20 but not 30, so won is 1 | 2 = 3.
    for (int i = 0; i < 3; ++i)
        if (round >= kMedalRounds[i]) won |= 1 << i;
    const std::string k = key(sceneName, "Medals");
    const int stored = settings.getInt(k);
    // Medals of earlier matches stay: stored 3 with won 1 is still 3, and nothing is written.
    if ((stored | won) != stored) settings.setInt(k, stored | won);
}

void RecordProgress(engine::Settings& settings, std::string_view sceneName, int displayedScore, int round) {
    if (sceneName.empty()) return;
    raise(settings, key(sceneName, "HighScore"), displayedScore);
    raise(settings, key(sceneName, "MaxRound"), round);
}

}  // namespace menu
