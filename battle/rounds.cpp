#include "battle/rounds.h"

#include <array>
#include <charconv>

#include "battle/enemy_generator.h"
#include "battle/game_manager.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "menu/audio_manager.h"

namespace battle {

namespace {
const engine::Tag& enemyTag() {
    static const engine::Tag tag = engine::Tag::of("Enemy");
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
        .field("rewardRounds", &Rounds::rewardRounds)
        .field("fullContinueUsed", &Rounds::fullContinueUsed)
        .field("gameOverKey", &Rounds::gameOverKey)
        .field("newScorePanel", &Rounds::newScorePanel)
        .property("CurrentRound", &Rounds::CurrentRound)
        .property("CurrentClass", &Rounds::CurrentClass)
        .property("RoundTimer", &Rounds::RoundTimer)
        .property("Generating", &Rounds::Generating)
        .op("StartRound", &Rounds::StartRound)
        .op("PauseRound", &Rounds::PauseRound)
        .op("SpeedRound", &Rounds::SpeedRound)
        .op("NextRound", &Rounds::NextRound);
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
}

void Rounds::StartRound() {
    startGenerating = true;
    engine().setTimeScale(1.0f);
    show(start, false);
    show(pause, true);
}

void Rounds::PauseRound() {
    engine().setTimeScale(0.0f);
    show(pause, false);
    show(start, true);
}

void Rounds::SpeedRound() {
    const float ts = engine().timeScale();
    if (ts == 0.0f) return;
    engine().setTimeScale(ts == 1.0f ? 2.0f : 1.0f);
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

const RoundsValues& Rounds::CurrentRow() const {
    // The table is scene data with at least seven rows; a shorter one serves its last
    // row to the classes beyond it, and an empty one a single enemy with no pause.
    static const RoundsValues empty{};
    if (roundValues.empty()) return empty;
    int index = enemyCcount - 1;
    if (index < 0) index = 0;
    if (index >= static_cast<int>(roundValues.size())) index = static_cast<int>(roundValues.size()) - 1;
    return roundValues[static_cast<std::size_t>(index)];
}

void Rounds::onFrame() {
    GameManager* gm = GameManager::instance.get();
    EnemyGenerator* gen = enemyGenerator.get();
    if (gm) gm->round = round;
    const RoundsValues& row = CurrentRow();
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
        enemyInScene.clear();
        for (engine::Object* o : scene().withTag(enemyTag())) enemyInScene.emplace_back(o);
        if (enemyInScene.empty()) CloseRound();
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

void Rounds::CloseRound() {
    engine().counters().add("roundsClosed");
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
    // The game-over panel (lives at 0 or below) lands with the game-over work.
}

}  // namespace battle
