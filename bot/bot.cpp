// SPDX-License-Identifier: MIT
#include "bot/bot.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "battle/game_manager.h"
#include "content/game_data.h"
#include "enemies/draw_path.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/portable_math.h"
#include "engine/ui.h"
#include "towers/drag_towers_to_play_ground.h"
#include "towers/shoot.h"
#include "towers/upgrade_tower.h"

namespace bot {

using namespace engine;

namespace {

// What to buy, in order; the tail repeats once the list runs out. Cheap guns and
// fire bombs for the crowds of the first rounds, rifles for the lone vehicles, one
// smoke to hold a crowd in the others' fire, heavy guns for the late rounds.
const char* const kPlan[] = {"pistola", "pistola", "molotov", "uzi",     "granada", "pistola", "molotov",
                             "ak47",    "g3",      "fumaca",  "granada", "molotov", "ak47",    "g3",
                             "granada", "ponto50", "molotov", "g3",      "bazuca",  "ak47",    "ponto50",
                             "granada", "bazuca",  "g3"};
constexpr std::size_t kPlanSize = sizeof(kPlan) / sizeof(kPlan[0]);
// The plan has 24 entries, so the repeating tail is indices 18 to 23. The plan must keep at least
// six entries or this unsigned subtraction wraps.
constexpr std::size_t kRepeatFrom = kPlanSize - 6;

// Upgrades in the order that pays best: damage, then fire rate, range, magazine.
struct UpgradeChoice {
    // Doubles as the key stored in upgrades_, so it must be unique within the table.
    const char* name;
    const char* button;
    // A pointer to member, so the price is read from each tower at the moment of choosing.
    int towers::UpgradeTower::*price;
};
const UpgradeChoice kUpgrades[] = {
    {"dano", "Upgarde Fire Dano", &towers::UpgradeTower::towerUpgradeDanoPrice},
    {"rate", "Upgarde Fire Rate", &towers::UpgradeTower::towerUpgradeRatePrice},
    {"range", "Upgarde Fire Range", &towers::UpgradeTower::towerUpgradeRangePrice},
    {"pente", "Upgarde Fire Pente", &towers::UpgradeTower::towerUpgradePentePrice},
};

// The firing range a tower of the weapon is placed with: its data's values set on a
// Shoot of the bot's own, then read as the tower's. Data that sets no range leaves
// the bot's guess of 2.
float placedRange(const content::WeaponData& weapon) {
    towers::Shoot shoot;
    shoot.fireRange = 2.0f;
    for (const content::ComponentValues& cv : weapon.values)
        if (cv.type == &towers::Shoot::staticType())
            for (const auto& [field, value] : cv.fields) field->set(shoot, value);
    return shoot.fireRange;
}

const Tag& canonTag() {
    static const Tag t = Tag::of("Canon");
    return t;
}

}  // namespace

Bot::Bot(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

void Bot::attach() {
    // The hook holds a bare `this`, so the bot must outlive every call the engine makes to it.
    engine_.addInputHook([this](Engine&) { onInput(); });
}

void Bot::tap(Vec2 screen) {
    steps_.push_back({Step::Kind::Down, screen, {}});
    steps_.push_back({Step::Kind::Up, screen, {}});
}

void Bot::tapWidget(const std::string& name) {
    // Only the name is queued. The centre is looked up when each step runs, so a widget that
    // appears or moves in the meantime is still hit.
    steps_.push_back({Step::Kind::Down, {}, name});
    steps_.push_back({Step::Kind::Up, {}, name});
}

void Bot::drag(Vec2 from, Vec2 to, int steps) {
    steps_.push_back({Step::Kind::Down, from, {}});
    // Counts from 1 so the last move lands exactly on `to` before the release: 12 steps give moves
    // at 1/12, 2/12 up to 12/12, 14 queued steps in all.
    for (int i = 1; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        steps_.push_back({Step::Kind::Move, from + (to - from) * t, {}});
    }
    steps_.push_back({Step::Kind::Up, to, {}});
}

void Bot::type(const std::string& text) {
    // One character a frame, as a keyboard delivers them.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        steps_.push_back({Step::Kind::Type, {}, text.substr(i, n)});
        i += n;
    }
}

void Bot::wait(int frames) {
    for (int i = 0; i < frames; ++i) steps_.push_back({Step::Kind::Wait, {}, {}});
}

Vec2 Bot::centreOf(const std::string& objectName) const {
    Object* o = engine_.scene().find(objectName);
    // (-1, -1) stands for "not found", and also for an object without a RectTransform; it lies
    // outside the screen.
    if (!o) return {-1, -1};
    if (auto* rt = o->get<RectTransform>()) return rt->screenRect().centre();
    return {-1, -1};
}

void Bot::onInput() {
    if (!steps_.empty()) {
        // Copied, since pop_front destroys the element.
        Step s = steps_.front();
        steps_.pop_front();
        // For a Type step the target is the text itself; the position this gives is then not used.
        Vec2 at = s.target.empty() ? s.at : centreOf(s.target);
        Input& in = engine_.input();
        switch (s.kind) {
            case Step::Kind::Down: in.pointerDown(at); break;
            case Step::Kind::Move: in.pointerMove(at); break;
            case Step::Kind::Up: in.pointerUp(at); break;
            case Step::Kind::Wait: break;
            case Step::Kind::Type: in.textInput(s.target); break;
        }
        return;
    }
    // Counts down only once the queue is empty, so a cooldown set together with queued steps
    // begins after the last of them.
    if (cooldown_ > 0) {
        --cooldown_;
        return;
    }
    decide();
}

void Bot::decide() {
    Scene& scene = engine_.scene();
    if (!scene.findFirst<battle::GameManager>()) {
        // In the menu: into the first map.
        if (scene.find("Play")) tapWidget("Play");
        cooldown_ = 30;
        return;
    }
    if (plannedScene_ != engine_.sceneName()) {
        plannedScene_ = engine_.sceneName();
        planSpots();
        bought_ = 0;
        pendingSpot_ = -1;
        upgrades_.clear();
    }
    int towersNow = scene.countWithTag(canonTag());
    if (pendingSpot_ >= 0) {
        Spot& s = spots_[static_cast<std::size_t>(pendingSpot_)];
        if (towersNow > lastTowerCount_) {
            s.taken = true;
            for (auto& other : spots_)
                if ((other.world - s.world).length() < 0.95f) other.taken = true;
            ++bought_;
        } else {
            s.refused = true;
        }
        pendingSpot_ = -1;
    }
    if (tryAdvert() || tryGameOver() || tryStart() || tryBuy() || tryUpgrade()) return;
    cooldown_ = 20;
}

bool Bot::tryAdvert() {
    // An advert over the game (the one after a restart, in a window or a page) takes
    // every tap: the bot closes it as a player would, with its close control.
    if (!engine_.ads().overlayOpen()) return false;
    Object* advert = engine_.scene().find("Interstitial");
    Object* close = advert ? advert->findChild("Card/Close") : nullptr;
    if (!close) return false;  // a video: it plays out by itself
    auto* rt = close->get<RectTransform>();
    if (!rt) return false;
    tap(rt->screenRect().centre());
    wait(3);
    return true;
}

bool Bot::tryGameOver() {
    if (!engine_.scene().find("GameOverPanel")) return false;
    // A score good enough for the ranking opens its panel over the game over. With a
    // name the bot sends it once; without one it sends none (its matches would fill the
    // ranking) and closes the panel, as it does when a send left the panel open.
    if (engine_.scene().find("NewScorePanel")) {
        if (!name_.empty() && !nameSent_) {
            tapWidget("NameInput");
            wait(2);
            type(name_);
            wait(2);
            tapWidget("Send");
            wait(3);
            nameSent_ = true;
        } else {
            tapWidget("NewScoreClose");
            wait(2);
        }
        return true;
    }
    tapWidget("Restart");
    wait(3);
    ++gameOversDone_;
    nameSent_ = false;
    // Every tower is gone: the ground is free again and the purchase plan starts over.
    plannedScene_.clear();
    return true;
}

bool Bot::tryStart() {
    Object* start = engine_.scene().find("StartButton");
    if (!start) return false;
    tapWidget("StartButton");
    wait(2);
    return true;
}

std::string Bot::nextWeapon() const {
    // With 24 entries, bought_ 23 gives the last one, 24 goes back to index 18, 29 reaches 23 and
    // 30 is at 18 again.
    std::size_t i = bought_ < kPlanSize ? bought_ : kRepeatFrom + (bought_ - kPlanSize) % (kPlanSize - kRepeatFrom);
    return kPlan[i];
}

bool Bot::tryBuy() {
    auto* gm = battle::GameManager::instance.get();
    if (!gm) return false;
    std::string weapon = nextWeapon();
    Object* button = engine_.scene().find(weapon);
    auto* shop = button ? button->get<towers::DragTowersToPlayGround>() : nullptr;
    if (!shop || gm->money < shop->towerPrice) return false;

    const float range = placedRange(content::weapon(engine_, weapon));

    Camera* camera = mainCamera(engine_);
    if (!camera) return false;
    // The best free spot, as a scan that looks up every spot would find it, but the UI
    // is asked only about spots in order of their score until one is free: asking it
    // is dear once many enemies carry life bars, and most spots are free.
    std::vector<std::pair<float, int>> ranked;
    for (std::size_t i = 0; i < spots_.size(); ++i) {
        const Spot& s = spots_[i];
        if (s.taken || s.refused) continue;
        float score = coverage(s.world, range);
        if (score > 0.0f) ranked.emplace_back(-score, static_cast<int>(i));
    }
    std::sort(ranked.begin(), ranked.end());  // best first; among equals the first spot
    int best = -1;
    for (const auto& [negScore, i] : ranked) {
        const Spot& s = spots_[static_cast<std::size_t>(i)];
        Vec3 screen = camera->worldToScreen(Vec3{s.world.x, s.world.y, 0} - shop->offset);
        Vec3 dropScreen = camera->worldToScreen({s.world.x, s.world.y, 0});
        if (screenPointFree(screen.xy()) && screenPointFree(dropScreen.xy())) {
            best = i;
            break;
        }
    }
    if (best < 0) return false;
    Spot& s = spots_[static_cast<std::size_t>(best)];
    Vec3 to = camera->worldToScreen(Vec3{s.world.x, s.world.y, 0} - shop->offset);
    lastTowerCount_ = engine_.scene().countWithTag(canonTag());
    pendingSpot_ = best;
    ++dragsTried_;
    drag(centreOf(weapon), to.xy(), 12);
    wait(3);
    return true;
}

bool Bot::tryUpgrade() {
    auto* gm = battle::GameManager::instance.get();
    Camera* camera = mainCamera(engine_);
    if (!gm || !camera) return false;
    // Keep saving for the next tower unless it is far off.
    Object* nextButton = engine_.scene().find(nextWeapon());
    auto* nextShop = nextButton ? nextButton->get<towers::DragTowersToPlayGround>() : nullptr;
    // Early on every coin goes to the next tower; later an upgrade may wait less.
    int reserve = 0;
    // With a next tower at 90, the reserve is 90 for the first five purchases and 30 after them,
    // so an upgrade at 50 then needs 80 in hand.
    if (nextShop) reserve = bought_ < 5 ? nextShop->towerPrice : nextShop->towerPrice / 3;

    towers::UpgradeTower* bestTower = nullptr;
    const UpgradeChoice* bestChoice = nullptr;
    int bestValue = -1;
    for (Object* o : engine_.scene().withTag(canonTag())) {
        auto* up = o->get<towers::UpgradeTower>();
        if (!up || up->towerPrice <= 0) continue;
        auto& done = upgrades_[o->serial()];
        for (const UpgradeChoice& c : kUpgrades) {
            if (done.count(c.name)) continue;
            int price = up->*c.price;
            // Moves on to the next kind when this one is too dear, so a cheaper upgrade further
            // down the table can still be picked.
            if (price + reserve > gm->money) continue;
            // The dearest tower gains the most from an upgrade.
            if (up->towerPrice > bestValue) {
                bestValue = up->towerPrice;
                bestTower = up;
                bestChoice = &c;
            }
            // Each tower offers only its first affordable upgrade not yet tried.
            break;
        }
    }
    if (!bestTower) return false;
    Vec3 at = camera->worldToScreen(bestTower->transform().position());
    // Noted when queued, without looking at the outcome, so each upgrade is tried once per tower
    // until the spots are replanned.
    upgrades_[bestTower->object().serial()].insert(bestChoice->name);
    tap(at.xy());
    wait(2);
    tapWidget(bestChoice->button);
    wait(2);
    tapWidget("CloseUpPanel");
    wait(2);
    return true;
}

bool Bot::screenPointFree(Vec2 screen) const {
    Platform& p = engine_.platform();
    if (screen.x < 0 || screen.y < 0 || screen.x >= static_cast<float>(p.screenWidth()) ||
        screen.y >= static_cast<float>(p.screenHeight()))
        return false;
    return !engine_.ui().pointerOverUi(screen);
}

void Bot::planSpots() {
    spots_.clear();
    routes_.clear();
    Scene& scene = engine_.scene();
    Object* spawner = scene.firstWithTag(Tag::of("EnemyGenerator"));
    for (auto* path : scene.findAll<enemies::DrawPath>()) {
        std::vector<Vec2> line;
        if (spawner) line.push_back(spawner->transform().position().xy());
        for (auto& node : path->pathNodes)
            if (node) line.push_back(node->transform().position().xy());
        routes_.push_back(std::move(line));
    }
    Camera* camera = mainCamera(engine_);
    if (!camera) return;
    Vec2 size = camera->visibleSize();
    Vec3 c = camera->transform().position();
    PhysicsWorld& physics = engine_.physics();
    for (float y = c.y - size.y * 0.5f + 0.4f; y < c.y + size.y * 0.5f - 0.4f; y += 0.45f)
        for (float x = c.x - size.x * 0.5f + 0.4f; x < c.x + size.x * 0.5f - 0.4f; x += 0.45f) {
            // Clear ground all round, so the tower does not stand on the road's edge.
            bool clear = true;
            for (int k = 0; k < 7 && clear; ++k) {
                float a = static_cast<float>(k) * 1.0471976f;
                Vec2 probe = k == 6 ? Vec2{x, y} : Vec2{x + 0.45f * engine::portable::cos(a), y + 0.45f * engine::portable::sin(a)};
                clear = physics.overlapPointAll(probe).empty();
            }
            if (clear) spots_.push_back({{x, y}});
        }
}

float Bot::coverage(Vec2 p, float range) const {
    // Route length within reach, sampled every 0.25 units; later legs weigh a little
    // more, since an enemy there is closer to costing lives.
    float total = 0.0f;
    for (auto& line : routes_) {
        float walked = 0.0f;
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            Vec2 a = line[i], b = line[i + 1];
            float len = (b - a).length();
            // A leg of length 1 gets 4 samples, at 0, 0.25, 0.5 and 0.75; its end is left to the
            // next leg. Very short legs still get one.
            int n = std::max(1, static_cast<int>(len / 0.25f));
            for (int k = 0; k < n; ++k) {
                Vec2 q = a + (b - a) * (static_cast<float>(k) / static_cast<float>(n));
                // After 100 units walked, a sample in reach counts 1.2 instead of 1.
                if ((q - p).length() <= range) total += 1.0f + walked * 0.002f;
            }
            walked += len;
        }
    }
    return total;
}

}  // namespace bot
