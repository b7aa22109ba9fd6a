// SPDX-License-Identifier: MIT
#include "battle/rounds.h"

#include <array>
#include <charconv>
#include <optional>

#include "battle/enemy_generator.h"
#include "battle/game_manager.h"
#include "battle/pause_hold.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "match/counts.h"
#include "match/match_journal.h"
#include "menu/audio_manager.h"
#include "menu/menu_manager.h"

namespace battle {

namespace {
const engine::Tag& enemyTag() {
    static const engine::Tag tag = engine::Tag::of("Enemy");
    return tag;
}
const engine::Tag& canonTag() {
    static const engine::Tag tag = engine::Tag::of("Canon");
    return tag;
}
const engine::Tag& generatorTag() {
    static const engine::Tag tag = engine::Tag::of("EnemyGenerator");
    return tag;
}

const engine::Color kFastColour = engine::Color::rgba8(28, 155, 15, 255);
const engine::Color kNormalColour = engine::Color::rgba8(238, 238, 238, 255);

// "Voz1".."Voz7" made once; any other class number (only reachable by a broken table
// of classes) is spelled out when it happens.
std::string voiceName(int enemyClass) {
    static const std::array<std::string, 7> names{"Voz1", "Voz2", "Voz3", "Voz4", "Voz5", "Voz6", "Voz7"};
    if (enemyClass >= 1 && enemyClass <= 7) return names[static_cast<std::size_t>(enemyClass - 1)];
    return "Voz" + std::to_string(enemyClass);
}

std::string bareNumber(float value) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

void show(const engine::Ref<engine::Object>& o, bool visible) {
    if (o) o->setActive(visible);
}

bool shown(const engine::Ref<engine::Object>& o) { return o && o->activeSelf(); }

// A whole decimal integer, or nothing.
std::optional<int> decimal(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return value;
}

// Destroys every object with the tag; `found` keeps the search's result.
void destroyAll(engine::Scene& scene, const engine::Tag& tag, std::vector<engine::Ref<engine::Object>>& found) {
    found.clear();
    for (engine::Object* o : scene.withTag(tag)) found.emplace_back(o);
    for (auto& o : found) scene.destroy(o.get());
}

// A player's action on the match (see match::MatchJournal): true when it is to be done now.
bool admitted(engine::Component& c, match::ActionKind kind, std::function<void()> redo) {
    match::MatchJournal* journal = match::MatchJournal::of(c.engine());
    return !journal || journal->admit({0, kind}, std::move(redo));
}

void bindClick(const engine::Ref<engine::Object>& o, engine::Component& owner, std::function<void()> fn) {
    if (!o) return;
    if (auto* button = o->get<engine::Button>()) button->addListener(engine::Ref<engine::Component>(owner), std::move(fn));
}
}  // namespace

ZB_DESCRIBE(Rounds, engine::Component) {
    t.field("maxEnemycount", &Rounds::maxEnemycount)
        .field("maxGenerationRate", &Rounds::maxGenerationRate)
        .field("counterSpeed", &Rounds::counterSpeed)
        .field("start", &Rounds::start)
        .field("pause", &Rounds::pause)
        .field("speed", &Rounds::speed)
        .field("newGamePanel", &Rounds::newGamePanel)
        .field("rewardPanel", &Rounds::rewardPanel)
        .field("rewBtn", &Rounds::rewBtn)
        .field("fullContinuePanel", &Rounds::fullContinuePanel)
        .field("roundGameOver", &Rounds::roundGameOver)
        .field("scoreGameOver", &Rounds::scoreGameOver)
        .field("scoreSaveRanking", &Rounds::scoreSaveRanking)
        .computed("roundValues",
                  [](const Rounds& r) {
                      std::string out;
                      for (const RoundsValues& v : r.roundValues)
                          out += (out.empty() ? "(" : ", (") + std::to_string(v.maxEnemyCount) + ", " +
                                 engine::formatValue(v.maxGenerationRate) + ")";
                      return out;
                  })
        .field("rewardRounds", &Rounds::rewardRounds)
        .field("fullContinueUsed", &Rounds::fullContinueUsed)
        .field("gameOverKey", &Rounds::gameOverKey)
        .field("newScorePanel", &Rounds::newScorePanel)
        .property("CurrentRound", &Rounds::CurrentRound)
        .property("CurrentClass", &Rounds::CurrentClass)
        .property("RoundTimer", &Rounds::RoundTimer)
        .property("Generating", &Rounds::Generating)
        .property("WaveReleased", &Rounds::WaveReleased)
        .op("StartRound", &Rounds::StartRound)
        .op("PauseRound", &Rounds::PauseRound)
        .op("SpeedRound", &Rounds::SpeedRound)
        .op("NextRound", &Rounds::NextRound)
        .op("Restart", &Rounds::Restart)
        .op("RewardLives", &Rounds::RewardLives)
        .op("CancelReward", &Rounds::CancelReward);
}

int Rounds::WaveSize(int rowMaxEnemyCount, int round) {
    return rowMaxEnemyCount > 1 ? engine::wrapAdd(rowMaxEnemyCount, round) : 1;
}

void Rounds::onStart() {
    GameManager* gm = GameManager::instance.get();
    if (gm) gm->DefinedRounds = static_cast<int>(roundValues.size());
    if (engine::Object* o = scene().firstWithTag(generatorTag())) enemyGenerator = o->get<EnemyGenerator>();
    if (gm) {
        money = gm->money;
        lives = gm->lives;
    }
    bindClick(start, *this, [this] { StartRound(); });
    bindClick(pause, *this, [this] { PauseRound(); });
    bindClick(speed, *this, [this] { SpeedRound(); });
    gameOverKey = false;
    if (engine::Object* o = scene().find("SpeedRound")) speedImage_ = o->get<engine::UiImage>();
    hold_ = get<PauseHold>();
}

// The round buttons' time scale goes through the hold while the match is held (the
// menu open, the player away), so what they choose is what comes back after it.
float Rounds::matchScale() const {
    const PauseHold* hold = hold_.get();
    return hold ? hold->Scale() : engine().timeScale();
}

void Rounds::setMatchScale(float scale) {
    if (PauseHold* hold = hold_.get()) hold->SetScale(scale);
    else engine().setTimeScale(scale);
}

void Rounds::StartRound() {
    if (!admitted(*this, match::ActionKind::Start, [this] { StartRound(); })) return;
    startGenerating = true;
    setMatchScale(1.0f);
    show(start, false);
    show(pause, true);
}

void Rounds::PauseRound() {
    if (!admitted(*this, match::ActionKind::Pause, [this] { PauseRound(); })) return;
    setMatchScale(0.0f);
    show(pause, false);
    show(start, true);
}

void Rounds::SpeedRound() {
    const float ts = matchScale();
    if (ts == 0.0f) return;
    if (!admitted(*this, match::ActionKind::FastForward, [this] { SpeedRound(); })) return;
    setMatchScale(ts == 1.0f ? 2.0f : 1.0f);
}

void Rounds::NextRound() {
    EnemyGenerator* gen = enemyGenerator.get();
    engine().log().info(std::to_string(gen ? gen->generatedEnemyCount : 0));
    engine().log().info(bareNumber(maxGenerationRate));
    engine().log().info(bareNumber(timer));
    if (gen) {
        gen->generatedEnemyCount = 0;
        gen->startGenerating = startGenerating;
    }
    round = engine::wrapAdd(round, 1);
}

const RoundsValues& Rounds::RowFor(int enemyClass) const {
    // The table is scene data with at least seven rows; a shorter one serves its last
    // row to the classes beyond it, and an empty one a single enemy with no pause.
    static const RoundsValues empty{};
    if (roundValues.empty()) return empty;
    int index = enemyClass - 1;
    if (index < 0) index = 0;
    if (index >= static_cast<int>(roundValues.size())) index = static_cast<int>(roundValues.size()) - 1;
    return roundValues[static_cast<std::size_t>(index)];
}

void Rounds::onFrame() {
    GameManager* gm = GameManager::instance.get();
    EnemyGenerator* gen = enemyGenerator.get();
    if (gm) gm->round = round;
    const RoundsValues& row = RowFor(enemyCcount);
    maxEnemycount = WaveSize(row.maxEnemyCount, round);
    maxGenerationRate = row.maxGenerationRate;
    if (gen) gen->startGenerating = startGenerating;

    const float ts = engine().timeScale();
    if (engine::UiImage* image = speedImage_.get()) {
        if (ts == 2.0f) image->color = kFastColour;
        else if (ts <= 1.0f) image->color = kNormalColour;
    }

    if (!startGenerating) return;
    timer += engine().time().deltaTime;
    if (timer > maxGenerationRate + 1.0f) {
        // A field emptied between two releases is no end of the wave: the round closes
        // only once the spawner has let the whole wave out and the last of it is gone.
        // The timer is not reset at a close, so without this every frame between two
        // spawns of a late round closed one more round, bonus and all. Under the
        // game-over panel the same rule holds: the wave that ended the match may
        // still close, which is what counts a round toward the video continue.
        // Only whether one is left: a late round holds hundreds, and this runs every frame.
        if (WaveReleased() && !scene().firstWithTag(enemyTag())) CloseRound();
        if (round > 0 && gm) {
            if (completedKeyFor_ != gm->sceneName || completedKey_.empty()) {
                completedKeyFor_ = gm->sceneName;
                completedKey_ = gm->sceneName + "Completed";
            }
            engine().settings().setInt(completedKey_, 1);
        }
    }
    gameOverStep();
}

int Rounds::WaveSizeFor(int aRound, int enemyClass) const {
    return WaveSize(RowFor(enemyClass).maxEnemyCount, aRound);
}

int Rounds::NextClass() const { return enemyCcount >= 7 ? 1 : enemyCcount + 1; }

bool Rounds::WaveReleased() const {
    // A scene without a spawner has no wave to wait for.
    const EnemyGenerator* gen = enemyGenerator.get();
    return !gen || gen->generatedEnemyCount >= maxEnemycount;
}

void Rounds::CloseRound() {
    match::count(engine(), match::Count::roundsClosed);
    GameManager* gm = GameManager::instance.get();
    if (EnemyGenerator* gen = enemyGenerator.get()) {
        gen->generatedEnemyCount = 0;
        gen->startGenerating = startGenerating;
    }
    // The bonus is for the round being closed, before the number moves on.
    if (gm) gm->money = engine::wrapAdd(gm->money, engine::wrapMul(round, 51));
    round = engine::wrapAdd(round, 1);
    ++enemyCcount;
    if (gm) gm->enemyCcount = engine::wrapAdd(gm->enemyCcount, 1);
    rewardRounds = engine::wrapAdd(rewardRounds, 1);
    if (menu::AudioManager::instance) menu::AudioManager::instance->Play(voiceName(enemyCcount - 1));
    if (enemyCcount > 7) {
        enemyCcount = 1;
        if (gm) gm->enemyCcount = 1;
    }
}

void Rounds::gameOverStep() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || gm->lives > 0 || gameOverKey) return;
    gameOverKey = true;
    match::count(engine(), match::Count::gameOvers);
    if (roundGameOver) roundGameOver->text = std::to_string(gm->round);
    // The displayed total the HUD shows, counted afresh: the HUD's own text may be a
    // frame old when a kill landed earlier in this frame.
    const std::string finalScore = std::to_string(GameManager::displayedTotal(gm->score, gm->round));
    if (scoreGameOver) scoreGameOver->text = finalScore;
    gm->SaveProgress();
    // A fresh threshold for the next game over: the answer comes in a later frame.
    if (menu::MenuManager::instance) menu::MenuManager::instance->GetRanking();

    show(newGamePanel, true);
    // A score sent at an earlier game over is that match's news.
    if (gm->sentScoreNote) gm->sentScoreNote->object().setActive(false);
    if (rewardRounds >= 2) {
        if (rewBtn) rewBtn->interactable = true;
        rewardRounds = 0;
    }

    // The threshold is the one stored by an earlier ranking read; the refresh asked
    // for above answers in a later frame.
    const int s = decimal(scoreGameOver ? scoreGameOver->text : finalScore).value_or(0);
    const int t = menu::storedThreshold(engine().settings(), gm->sceneName);
    const bool good = s >= t;
    // A replay's score is not the watcher's to send.
    if (good && !match::MatchJournal::watching(engine())) {
        show(newScorePanel, true);
        if (scoreSaveRanking) scoreSaveRanking->text = scoreGameOver ? scoreGameOver->text : finalScore;
    }
    engine().log().info(std::to_string(t));
    engine().log().info(std::to_string(s));
    engine().log().info(good ? "True" : "False");
    engine().setTimeScale(0.0f);
}

void Rounds::ClearTheField() {
    // The upgrade panel goes the way a tower closes it, scale 0 included: left at
    // full size with a transparent group it would still swallow the taps on its part
    // of the field, over towers that may be gone.
    if (engine::Object* panel = scene().find("UpgradeTowerPanel")) {
        panel->transform().setLocalScale({0, 0, 0});
        if (auto* group = panel->get<engine::Group>()) {
            group->alpha = 0.0f;
            group->interactable = false;
        }
        if (GameManager* gm = GameManager::instance.get())
            if (!shown(gm->menuPanelX) && !shown(gm->towerDescriptionPanel)) show(gm->bgMenu, false);
    }
    destroyAll(scene(), enemyTag(), enemyInScene);
}

void Rounds::Restart() {
    if (!admitted(*this, match::ActionKind::Restart, [this] { Restart(); })) return;
    GameManager* gm = GameManager::instance.get();
    EnemyGenerator* gen = enemyGenerator.get();
    startGenerating = false;
    gameOverKey = false;
    if (gen) gen->startGenerating = false;
    // The match that ends here keeps its best before its counters go back.
    if (gm) gm->SaveProgress();
    if (gm) gm->score = 0;
    engine().setTimeScale(1.0f);
    counterSpeed = 0;
    round = 1;
    timer = 0.0f;
    if (gen) gen->generatedEnemyCount = 0;
    ClearTheField();
    destroyAll(scene(), canonTag(), canons);
    show(start, true);
    show(pause, false);
    show(newGamePanel, false);
    // Every tower is gone and the money goes back to its start value, so nothing
    // spent on towers is lost.
    if (gm) {
        gm->money = money;
        gm->lives = lives;
    }
    fullContinueUsed = false;
    show(fullContinuePanel, true);
    enemyCcount = 1;
    if (gm) gm->enemyCcount = 1;
    match::count(engine(), match::Count::restarts);
    // The restart is complete before the advert shows; nothing waits for it.
    engine().ads().showInterstitial();
}

void Rounds::RewardLives(bool fullContinue) {
    if (!admitted(*this, fullContinue ? match::ActionKind::ContinueFull : match::ActionKind::ContinueVideo,
                  [this, fullContinue] { RewardLives(fullContinue); }))
        return;
    if (!fullContinue) {
        // Granted below whatever the video's outcome: the callback only reports it.
        engine::Ref<Rounds> self(*this);
        engine().ads().showRewardedVideo([self](bool completed, const std::string& advertiser) {
            if (Rounds* r = self.get()) r->CompleteMethod(completed, advertiser);
        });
    }
    GameManager* gm = GameManager::instance.get();
    EnemyGenerator* gen = enemyGenerator.get();
    counterSpeed = 0;
    timer = 0.0f;
    startGenerating = false;
    if (gen) {
        gen->startGenerating = false;
        gen->generatedEnemyCount = 0;
    }
    ClearTheField();
    show(start, true);
    show(pause, false);
    show(newGamePanel, false);
    if (fullContinue) {
        if (gm) {
            gm->lives = 100;
            gm->money = engine::wrapAdd(gm->money, 10000);
        }
        fullContinueUsed = true;
        show(fullContinuePanel, false);
    } else {
        if (gm) {
            gm->lives = 20;
            gm->money = engine::wrapAdd(gm->money, 1000);
        }
        if (rewBtn) rewBtn->interactable = false;
    }
    gameOverKey = false;
    match::count(engine(), match::Count::continuesUsed);
}

void Rounds::CompleteMethod(bool completed, const std::string& advertiser) {
    engine::Ads& ads = engine().ads();
    if (!ads.debug) return;
    std::string line = "Closed rewarded from: " + advertiser + " -> Completed " + (completed ? "True" : "False");
    engine().log().info(line);
    ads.debugText = std::move(line);
}

void Rounds::CancelReward() { show(rewardPanel, false); }

}  // namespace battle
