// SPDX-License-Identifier: MIT
// zamborel-balance: the balance of the shipped weapons, measured rather than guessed.
//
// The weapon table: each of the nine towers alone beside a straight lane, against the
// wave of each enemy class as the first map sends it in the second cycle of classes
// (class c in round c + 7: its real size, pace and life). A tower's damage counts only
// the life it actually took (a 200 hit on a soldier with 40 left counts 40), over the
// time from the wave's first spawn until its last enemy is gone. "per $1000" divides
// by the tower's price. The tower has long spent its first magazine (it holds what a
// reload gives). The smoke does no damage; its column is enemy-seconds frozen.
//
// The bot table: the seeded bot (pointer events only) plays each map until its lives
// first reach 0 or below, and reports the round of its first lost life and that round.
//
// Each measurement plays in an engine of its own, a few at a time on threads of one
// process: every engine keeps its own match, and all of them share one copy of the
// data and of the art, made once.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "battle/enemy_generator.h"
#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "bot/bot.h"
#include "content/assets.h"
#include "content/content.h"
#include "content/map_data.h"
#include "content/match_record.h"
#include "content/scenes.h"
#include "content/templates.h"
#include "content/weapons.h"
#include "enemies/draw_path.h"
#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "towers/shoot.h"

namespace {

using namespace engine;

struct Options {
    int firstSeed = 1, lastSeed = 10;
    int jobs = 4;
    int laneRuns = 3;
    int maxFrames = 60 * 60 * 60;  // an hour of game time
    bool lane = true, bot = true;
    bool check = false;
    std::string gameData;  // another data folder (a retuned weapons.json to try)
};

// ---- running the measurements ---------------------------------------------------------

// Runs every task, at most `jobs` at once, each on a thread of its own; each gives one
// line of numbers. Returns the lines in task order (empty for a task that threw).
std::vector<std::string> runAll(const std::vector<std::function<std::string()>>& tasks, int jobs) {
    std::vector<std::string> out(tasks.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t t; (t = next.fetch_add(1)) < tasks.size();) {
            try {
                out[t] = tasks[t]();
            } catch (const std::exception& e) {
                std::cerr << "zamborel-balance: " << e.what() << "\n";
            }
        }
    };
    std::vector<std::thread> workers;
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(1, jobs)), tasks.size());
    for (std::size_t i = 0; i < count; ++i) workers.emplace_back(work);
    for (std::thread& w : workers) w.join();
    return out;
}

EngineOptions quietEngine(std::uint64_t seed) {
    EngineOptions o;
    o.echoLog = false;
    o.seed = seed;
    return o;
}

// ---- the lane --------------------------------------------------------------------------

constexpr float kLaneHalf = 7.0f;
constexpr float kTowerOffLane = 1.0f;

struct LaneResult {
    double damage = 0;        // life taken, capped at what each enemy had
    double frozenSeconds = 0; // enemy-seconds spent frozen
    double seconds = 0;       // first spawn to the last enemy gone
};

// One tower of `weapon` beside the lane; the wave of `enemyClass` in `round` as the
// first map's table makes it.
LaneResult runLane(const content::ContentOptions& shared, const std::string& weapon, int enemyClass, int round,
                   std::uint64_t seed) {
    Engine e(quietEngine(seed));
    content::installContent(e, shared);
    const content::MapData& map = content::gameData(e).maps.front();
    const auto& row = map.waves[static_cast<std::size_t>(enemyClass - 1)];
    const int count = battle::Rounds::WaveSize(row.maxEnemyCount, round);
    const int life = battle::EnemyGenerator::LifeFor(round, enemyClass);

    e.registerScene("Lane", [&](Engine& en) {
        Scene& s = en.scene();
        s.create("Main Camera").add<Camera>().orthographicSize = 4.5f;
        Object& gmObject = s.create("GameManager");
        auto& gm = gmObject.add<battle::GameManager>();
        gm.money = 0;
        gm.lives = 1000000;
        gm.round = round;
        Object& path = s.create("Lane");
        auto& draw = path.add<enemies::DrawPath>();
        for (float x : {-kLaneHalf, kLaneHalf, kLaneHalf + 1.0f})
            s.create("node", &path).transform().setPosition({x, 0, 0});
        draw.CollectNodes();
    });
    e.loadSceneNow("Lane");
    e.frame();
    auto* path = e.scene().findFirst<enemies::DrawPath>();
    auto* gm = e.scene().findFirst<battle::GameManager>();

    Object& tower = e.scene().instantiate(content::towerTemplate(e, weapon), {0, kTowerOffLane, 0});
    // A tower long in play: its first, larger magazine is long spent, so it holds what
    // every reload gives.
    tower.get<towers::Shoot>()->startShooting = true;
    tower.get<towers::Shoot>()->firePente = 7;
    if (Object* circle = tower.findChild("canon_range")) circle->setActive(false);

    struct Tracked {
        Ref<enemies::Enemy> enemy;
        Ref<enemies::FollowPath> follow;
        int start;
        int last;
    };
    std::vector<Tracked> tracked;
    LaneResult r;
    int spawned = 0;
    float untilNext = 0.0f;
    const int cap = 60 * 240;
    int frames = 0;
    for (; frames < cap; ++frames) {
        if (spawned < count) {
            untilNext -= kFrameSeconds;
            if (untilNext <= 0.0f) {
                Object& o = e.scene().instantiate(content::enemyTemplate(), {-kLaneHalf, 0, 0});
                auto* en = o.get<enemies::Enemy>();
                en->enemyLifeCount = life;
                en->enemyClass = enemyClass;
                auto* fp = o.get<enemies::FollowPath>();
                fp->path = *path;
                tracked.push_back({*en, *fp, life, life});
                ++spawned;
                untilNext = e.random().range(0.0f, row.maxGenerationRate);
            }
        }
        gm->round = round;
        e.frame();
        bool anyLeft = spawned < count;
        for (Tracked& t : tracked) {
            if (!t.enemy) continue;
            anyLeft = true;
            t.last = t.enemy->enemyLifeCount;
            if (t.follow && t.follow->isMoving <= 0 && t.enemy->enemyLifeCount > 0) r.frozenSeconds += kFrameSeconds;
        }
        if (!anyLeft) break;
    }
    r.seconds = static_cast<double>(frames + 1) * kFrameSeconds;
    for (const Tracked& t : tracked) r.damage += t.start - std::max(0, t.last);
    return r;
}

struct WeaponRow {
    std::string name;
    int price = 0;
    bool support = false;  // no damage of its own
    double dps[7] = {};
    double perThousand[7] = {};
};

std::vector<WeaponRow> weaponTable(const Options& o, const content::ContentOptions& shared) {
    const auto& names = content::weaponNames();
    std::vector<std::function<std::string()>> tasks;
    for (const std::string& w : names)
        for (int c = 1; c <= 7; ++c)
            for (int run = 0; run < o.laneRuns; ++run)
                tasks.push_back([&shared, w, c, run] {
                    LaneResult r = runLane(shared, w, c, c + 7, 1000u + static_cast<std::uint64_t>(run) * 7919u);
                    char line[128];
                    std::snprintf(line, sizeof line, "%.3f %.3f %.3f", r.damage, r.frozenSeconds, r.seconds);
                    return std::string(line);
                });
    std::vector<std::string> lines = runAll(tasks, o.jobs);
    std::vector<WeaponRow> rows;
    std::size_t k = 0;
    for (const std::string& w : names) {
        WeaponRow row;
        row.name = w;
        row.price = shared.data->weapon(w).price;
        row.support = shared.data->weapon(w).fumaca;
        for (int c = 0; c < 7; ++c) {
            double sum = 0;
            for (int run = 0; run < o.laneRuns; ++run, ++k) {
                double damage = 0, frozen = 0, seconds = 1;
                if (std::sscanf(lines[k].c_str(), "%lf %lf %lf", &damage, &frozen, &seconds) != 3) {
                    std::cerr << "zamborel-balance: the lane run of " << w << " against class " << c + 1
                              << " failed\n";
                    std::exit(1);
                }
                sum += (row.support ? frozen : damage) / seconds;
            }
            row.dps[c] = sum / o.laneRuns;
            row.perThousand[c] = row.price > 0 ? row.dps[c] * 1000.0 / row.price : 0.0;
        }
        rows.push_back(row);
    }
    return rows;
}

// ---- the bot ---------------------------------------------------------------------------

struct BotResult {
    std::string map;
    int seed = 0;
    int firstLifeLost = 0;
    int matchEnd = 0;
    int towers = 0;
};

std::string runBot(const content::ContentOptions& shared, const std::string& map, int seed, int maxFrames) {
    Engine e(quietEngine(static_cast<std::uint64_t>(seed)));
    content::installContent(e, shared);
    bot::Bot player(e);
    player.attach();
    e.loadSceneNow(map);
    int first = 0, end = 0;
    for (int f = 0; f < maxFrames; ++f) {
        e.frame();
        auto* gm = e.scene().findFirst<battle::GameManager>();
        auto* record = gm ? gm->object().get<content::MatchRecord>() : nullptr;
        if (!record) continue;
        first = record->firstLifeLostRound;
        end = record->livesOutRound;
        if (end > 0) break;
    }
    char line[64];
    std::snprintf(line, sizeof line, "%d %d %d", first, end, e.counters().get("towersPlaced"));
    return line;
}

std::vector<BotResult> botTable(const Options& o, const content::ContentOptions& shared) {
    std::vector<std::function<std::string()>> tasks;
    std::vector<BotResult> results;
    for (const char* map : {"Scene01", "Scene02"})
        for (int s = o.firstSeed; s <= o.lastSeed; ++s) {
            results.push_back({map, s});
            tasks.push_back([&shared, map, s, frames = o.maxFrames] { return runBot(shared, map, s, frames); });
        }
    std::vector<std::string> lines = runAll(tasks, o.jobs);
    for (std::size_t i = 0; i < results.size(); ++i)
        if (std::sscanf(lines[i].c_str(), "%d %d %d", &results[i].firstLifeLost, &results[i].matchEnd,
                        &results[i].towers) != 3) {
            std::cerr << "zamborel-balance: the bot match on " << results[i].map << " seed " << results[i].seed
                      << " failed\n";
            std::exit(1);
        }
    return results;
}

// ---- printing and targets ------------------------------------------------------------

bool printWeapons(const std::vector<WeaponRow>& rows) {
    std::printf("Weapons beside a straight lane, against the wave of each class in round class + 7\n");
    std::printf("(damage per second of the wave's passage / the same per $1000 of price;\n");
    std::printf(" smoke: enemy-seconds frozen per second)\n\n");
    std::printf("| weapon  | price |");
    for (int c = 1; c <= 7; ++c) std::printf(" class %d (r%d)  |", c, c + 7);
    std::printf("\n|---------|------:|");
    for (int c = 1; c <= 7; ++c) std::printf("--------------:|");
    std::printf("\n");
    for (const WeaponRow& r : rows) {
        std::printf("| %-7s | %5d |", r.name.c_str(), r.price);
        for (int c = 0; c < 7; ++c) std::printf(" %6.1f / %5.1f |", r.dps[c], r.perThousand[c]);
        std::printf("\n");
    }
    // No damage weapon may be worse value than another against every class.
    bool ok = true;
    for (const WeaponRow& a : rows) {
        if (a.support) continue;
        for (const WeaponRow& b : rows) {
            if (b.support || &a == &b) continue;
            bool somewhereAsGood = false;
            for (int c = 0; c < 7; ++c) somewhereAsGood = somewhereAsGood || a.perThousand[c] >= b.perThousand[c];
            if (!somewhereAsGood) {
                std::printf("TARGET MISSED: %s is worse value than %s against every class\n", a.name.c_str(),
                            b.name.c_str());
                ok = false;
            }
        }
    }
    std::printf("\n");
    return ok;
}

bool printBot(const std::vector<BotResult>& results) {
    std::printf("The seeded bot until its lives first reach 0 or below\n\n");
    std::printf("| map     | seed | first life lost (round) | match ends (round) | towers placed |\n");
    std::printf("|---------|-----:|------------------------:|-------------------:|--------------:|\n");
    bool ok = true;
    int outside = 0;
    for (const BotResult& r : results) {
        const bool in = r.firstLifeLost >= 5 && r.firstLifeLost <= 15 && r.matchEnd >= 10 && r.matchEnd <= 35;
        std::printf("| %-7s | %4d | %23d | %18d | %13d |%s\n", r.map.c_str(), r.seed, r.firstLifeLost, r.matchEnd,
                    r.towers, in ? "" : " outside");
        if (!in) ++outside;
    }
    for (const char* map : {"Scene01", "Scene02"}) {
        std::vector<int> first, end;
        for (const BotResult& r : results)
            if (r.map == map) {
                first.push_back(r.firstLifeLost);
                end.push_back(r.matchEnd);
            }
        if (first.empty()) continue;
        std::sort(first.begin(), first.end());
        std::sort(end.begin(), end.end());
        // The lower median: with ten seeds, the fifth of them in order.
        const int firstMedian = first[(first.size() - 1) / 2], endMedian = end[(end.size() - 1) / 2];
        std::printf("| %-7s | all  | %9d to %2d, median %2d | %4d to %2d, med %2d |               |\n", map,
                    first.front(), first.back(), firstMedian, end.front(), end.back(), endMedian);
        if (firstMedian < 5 || firstMedian > 15 || endMedian < 10 || endMedian > 35) {
            std::printf("TARGET MISSED on %s: the median first lost life must be in rounds 5-15 and the median "
                        "match end in rounds 10-35\n",
                        map);
            ok = false;
        }
    }
    std::printf("%d of %zu matches outside the target rounds (marked)\n", outside, results.size());
    std::printf("\n");
    return ok;
}

int usage() {
    std::fprintf(stderr,
                 "usage: zamborel-balance [--seeds A-B] [--jobs N] [--lane-runs N] [--max-frames N]\n"
                 "                        [--no-lane] [--no-bot] [--check] [--game-data DIR]\n"
                 "  --check      exit 1 when a target is missed\n"
                 "  --game-data  measure the maps and weapons.json of DIR instead of the shipped ones\n");
    return 2;
}

bool parseInt(const char* s, int& out, int lo, int hi) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!end || *end || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--no-lane") o.lane = false;
        else if (a == "--no-bot") o.bot = false;
        else if (a == "--check") o.check = true;
        else if (a == "--game-data") {
            const char* v = value();
            if (!v) return usage();
            o.gameData = v;
        }
        else if (a == "--jobs") {
            const char* v = value();
            if (!v || !parseInt(v, o.jobs, 1, 64)) return usage();
        } else if (a == "--lane-runs") {
            const char* v = value();
            if (!v || !parseInt(v, o.laneRuns, 1, 100)) return usage();
        } else if (a == "--max-frames") {
            const char* v = value();
            if (!v || !parseInt(v, o.maxFrames, 1, 1 << 30)) return usage();
        } else if (a == "--seeds") {
            const char* v = value();
            if (!v) return usage();
            std::string s = v;
            std::size_t dash = s.find('-');
            if (dash == std::string::npos || !parseInt(s.substr(0, dash).c_str(), o.firstSeed, 0, 1 << 30) ||
                !parseInt(s.substr(dash + 1).c_str(), o.lastSeed, o.firstSeed, 1 << 30))
                return usage();
        } else {
            return usage();
        }
    }
    try {
        content::ContentOptions shared;
        shared.data = content::loadGameData(o.gameData);  // a broken data file stops here, with its message
        shared.art = content::makeArt();
        bool ok = true;
        if (o.lane) ok = printWeapons(weaponTable(o, shared)) && ok;
        if (o.bot) ok = printBot(botTable(o, shared)) && ok;
        return o.check && !ok ? 1 : 0;
    } catch (const content::DataError& e) {
        std::cerr << "zamborel-balance: " << e.what() << "\n";
        return 1;
    }
}
