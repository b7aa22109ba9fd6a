// SPDX-License-Identifier: MIT
#pragma once
// A player for headless matches (`zamborel --bot`). It plays as a person would: it
// looks at the screen state (what a player can see: money, the shop, where the
// roads and towers are) and acts only through pointer events — taps and drags fed to
// the engine's input — and typed text, never by writing the game's fields. At a game
// over it restarts and plays on.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace bot {

class Bot {
public:
    // `name`: what it types on the new-score panel and sends; empty: it sends no score.
    explicit Bot(engine::Engine& engine, std::string name = {});
    // Registers the bot's input hook; it then acts once per frame.
    void attach();

    int dragsTried() const { return dragsTried_; }
    // Game overs the bot is done with: its score sent or its panel closed, the restart
    // pressed next (the press lands in a later frame, so the match is still on screen).
    int gameOversDone() const { return gameOversDone_; }

private:
    struct Step {
        enum class Kind { Down, Move, Up, Wait, Type } kind;
        engine::Vec2 at;
        std::string target;  // a widget whose centre is looked up when the step runs; Type: the text
    };
    struct Spot {
        engine::Vec2 world;
        bool taken = false;
        bool refused = false;
    };

    void onInput();
    void decide();
    bool tryAdvert();
    bool tryGameOver();
    bool tryStart();
    bool tryBuy();
    bool tryUpgrade();
    void planSpots();
    float coverage(engine::Vec2 p, float range) const;
    bool screenPointFree(engine::Vec2 screen) const;
    void tap(engine::Vec2 screen);
    void tapWidget(const std::string& name);
    void drag(engine::Vec2 from, engine::Vec2 to, int steps);
    void wait(int frames);
    engine::Vec2 centreOf(const std::string& objectName) const;
    std::string nextWeapon() const;

    void type(const std::string& text);

    engine::Engine& engine_;
    std::string name_;
    bool nameSent_ = false;  // for the game over on screen
    std::deque<Step> steps_;
    std::vector<Spot> spots_;
    std::vector<std::vector<engine::Vec2>> routes_;
    std::string plannedScene_;
    std::size_t bought_ = 0;  // position in the purchase plan
    int lastTowerCount_ = 0;
    int pendingSpot_ = -1;
    int dragsTried_ = 0;
    int gameOversDone_ = 0;
    int cooldown_ = 0;
    std::map<std::uint64_t, std::set<std::string>> upgrades_;  // tower serial -> upgrades bought
};

}  // namespace bot
