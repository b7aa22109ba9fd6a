// SPDX-License-Identifier: MIT
#include "enemies/enemy.h"

#include <cmath>
#include <limits>

#include "enemies/follow_path.h"
#include "enemies/progress_bar.h"
#include "engine/engine.h"
#include "engine/sprite_renderer.h"
#include "match/counts.h"
#include "match/match_state.h"
#include "menu/audio_manager.h"

namespace enemies {

namespace {
// The animator's notion of "zero": the smallest positive float, so any speed that is
// not exactly zero (or a denormal next to it) moves the frames.
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

bool negative(float speed) { return speed < -kTiny; }
}  // namespace

ZB_DESCRIBE(Enemy, engine::Component) {
    t.field("enemyLifeCount", &Enemy::enemyLifeCount)
        .field("enemyClass", &Enemy::enemyClass)
        .field("Pb", &Enemy::Pb)
        .field("followPath", &Enemy::followPath)
        .field("enemyfreezed", &Enemy::enemyfreezed)
        .field("enemyflamed", &Enemy::enemyflamed)
        .field("flameDano", &Enemy::flameDano)
        .field("timeFlame", &Enemy::timeFlame)
        .field("deathEffect", &Enemy::deathEffect)
        .field("speed", &Enemy::speed)
        .field("isPaused", &Enemy::isPaused)
        .field("frames", &Enemy::frames)
        .field("enemySprite", &Enemy::enemySprite)
        .field("framesBope", &Enemy::framesBope)
        .field("framesMilitar", &Enemy::framesMilitar)
        .property("Frame", &Enemy::Frame, &Enemy::SetFrame)
        .property("Count", &Enemy::Count)
        .property("Visible", &Enemy::Visible, &Enemy::SetVisible)
        .op("Pause", static_cast<void (Enemy::*)()>(&Enemy::Pause))
        .op("PauseAt", static_cast<void (Enemy::*)(int)>(&Enemy::Pause))
        .op("Resume", &Enemy::Resume)
        .op("Toggle", &Enemy::Toggle)
        .op("Last", &Enemy::Last)
        .op("First", &Enemy::First)
        .op("Reverse", &Enemy::Reverse)
        .op("PlayOneShot", &Enemy::PlayOneShot)
        .op("ResetSprite", &Enemy::ResetSprite);
}

// ---- Sprite animator ----------------------------------------------------------

void Enemy::SetFrame(float value) {
    if (frames.empty() || std::isnan(value)) {
        // Nothing to clamp into (or no number at all): rest on the first frame.
        _frame = 0.0f;
    } else {
        float last = static_cast<float>(frames.size() - 1);
        _frame = value < 0.0f ? 0.0f : (value > last ? last : value);
    }
    if (myRenderer && !frames.empty()) myRenderer->sprite = frames[static_cast<std::size_t>(_frame)];
    shownIndex = -1;
}

void Enemy::SetVisible(bool value) {
    _visible = value;
    if (myRenderer) myRenderer->setEnabled(value);
}

void Enemy::Pause() { isPaused = true; }

void Enemy::Pause(int frameIndex) {
    isPaused = true;
    _frame = static_cast<float>(frameIndex);
    ShowFrame(_frame);
}

void Enemy::Resume() {
    isPaused = false;
    playOneShot = false;
}

void Enemy::Toggle() {
    if (isPaused) Resume();
    else isPaused = true;
}

void Enemy::Last() { Pause(static_cast<int>(_frames.size()) - 1); }

void Enemy::First() { Pause(0); }

void Enemy::Reverse() {
    speed = -speed;
    auto n = static_cast<float>(_frames.size());
    if (_frame < kTiny) _frame = n + speed;
    else if (_frame + speed + 0.01f > n) _frame = 0.0f;
}

void Enemy::PlayOneShot(bool _pauseOnLastFrame) {
    isPaused = false;
    playOneShot = true;
    pauseOnLastFrame = _pauseOnLastFrame;
    _frame = negative(speed) ? speed + static_cast<float>(_frames.size()) : 0.0f;
}

void Enemy::AssignFrames(const engine::SpriteList& sprites) {
    _frames.clear();
    SetCount(static_cast<int>(sprites.size()));
    if (sprites.empty()) {
        engine().log().error("Call to 'AssignFrames' with an Empty List");
        return;
    }
    _frames = sprites;
    shownIndex = -1;
    _frame = negative(speed) ? speed + static_cast<float>(_frames.size()) : 0.0f;
    ShowFrame(_frame);
}

void Enemy::ResetSprite() {
    SetVisible(oVisible);
    speed = oSpeed;
    _frame = negative(speed) ? speed + static_cast<float>(_frames.size()) : 0.0f;
}

void Enemy::ShowFrame(float frame) {
    // A speed larger than the list can leave the position outside it; show nothing then.
    if (!std::isfinite(frame)) return;
    float index = std::floor(frame);
    if (index < 0.0f || index >= static_cast<float>(_frames.size())) return;
    // Most steps show the frame already shown, and only this component sets the
    // renderer's picture once it has started: then there is nothing to touch at all.
    const int at = static_cast<int>(index);
    if (at == shownIndex || !myRenderer) return;
    const auto& shown = _frames[static_cast<std::size_t>(at)];
    if (myRenderer->sprite != shown) myRenderer->sprite = shown;
    shownIndex = at;
}

void Enemy::AnimationStep() {
    if (!_visible || isPaused || std::fabs(speed) <= kTiny || frames.size() < 2) return;
    auto n = static_cast<float>(frames.size());
    float a = _frame + speed;
    if (speed > 0.0f) {
        if (a + 0.01f < n) {
            _frame = a;
        } else if (playOneShot) {
            isPaused = true;
            if (!pauseOnLastFrame) _frame = 0.0f;
        } else {
            _frame = 0.0f;
        }
    } else {
        if (a > kTiny) {
            _frame = a;
        } else if (playOneShot) {
            isPaused = true;
            if (!pauseOnLastFrame) _frame = speed + n;
        } else {
            _frame = speed + n;
        }
    }
    // Most steps stay on the frame shown (the figure breathes slowly): then there is
    // nothing to show, as ShowFrame would find.
    if (_frame >= 0.0f && _frame < static_cast<float>(_frames.size()) && static_cast<int>(_frame) == shownIndex) return;
    ShowFrame(_frame);
}

// ---- Life, burning, death -----------------------------------------------------

void Enemy::onStart() {
    followPath = get<FollowPath>();
    auto* renderer = get<engine::SpriteRenderer>();
    if (!renderer) {
        engine().log().error(
            "Enemy: a SpriteRenderer or Image is required; a SpriteRenderer has been added by default");
        renderer = &object().add<engine::SpriteRenderer>();
    }
    myRenderer = renderer;
    // Found once: a dying soldier is told its look every frame until it is removed.
    dying_ = engine().resources().load<engine::AnimationController>("morte");
    SetVisible(renderer->enabled());
    oVisible = _visible;
    oSpeed = speed;
    AssignFrames(frames);
    if (Pb) Pb->SetTotalValue(static_cast<float>(enemyLifeCount));
}

void Enemy::ShowChild(int index, bool visible) {
    if (engine::Object* c = object().child(index)) c->setActive(visible);
}

void Enemy::onFrame() {
    ShowChild(engine::wrapSub(enemyClass, 1), true);
    // Told again only when the life or the bar changed: the same value gives the same
    // bar, and a field of hundreds of enemies would otherwise touch every bar each frame.
    if (ProgressBar* bar = Pb.get(); bar && (bar != shownBar_ || enemyLifeCount != shownLife_)) {
        bar->SetBarValue(static_cast<float>(enemyLifeCount));
        shownBar_ = bar;
        shownLife_ = enemyLifeCount;
    }
    if (enemyflamed && timeFlame > 3) {
        ShowChild(kChildFlames, true);
        // Its first tick runs now and brings timeFlame to 3, so one hit starts one routine.
        startRoutine(Chamas());
    }
    if (enemyLifeCount <= 0 && !CarExplosion && engine().timeScale() != 0.0f) DeathStep();
    AnimationStep();
}

void Enemy::DeathStep() {
    // A soldier's death step repeats until removal; it is one kill.
    if (!killCounted) {
        killCounted = true;
        match::count(engine(), match::Count::enemiesKilled);
    }
    match::MatchState* gm = match::MatchState::instance.get();
    if (gm) {
        gm->money = engine::wrapAdd(gm->money, 1);
        gm->score = engine::wrapAdd(gm->score, 1);
        paidOut = engine::wrapAdd(paidOut, 1);
    }
    if (followPath) followPath->movementSpeed = 0.0f;
    const EnemyClassRules& rules = enemyClassRules(enemyClass);
    if (rules.vehicle) {
        ShowChild(engine::wrapSub(enemyClass, 1), false);
        ShowChild(kChildExplosion, true);
        CarExplosion = true;
        CarOrSoldier = 2.0f;
        if (menu::AudioManager::instance) menu::AudioManager::instance->Play("Explosion");
        if (gm) {
            int bonus = engine::wrapMul(rules.killBonusPerRound, gm->round);
            gm->money = engine::wrapAdd(gm->money, bonus);
            gm->score = engine::wrapAdd(gm->score, bonus);
            paidOut = engine::wrapAdd(paidOut, bonus);
        }
    } else {
        // Deliberately not latched: a soldier pays again on every frame until it is
        // removed, which is how the game has always rewarded a soldier kill.
        if (engine::Object* visual = object().child(engine::wrapSub(enemyClass, 1)))
            if (auto* animator = visual->get<engine::Animator>())
                animator->setController(dying_);
        CarOrSoldier = 0.5f;
    }
    // A removal already scheduled keeps its earlier time.
    scene().destroy(object(), CarOrSoldier);
}

engine::Routine Enemy::Chamas() {
    timeFlame = engine::wrapSub(timeFlame, 1);
    enemyLifeCount = engine::wrapSub(enemyLifeCount, flameDano);
    if (timeFlame <= 1) ShowChild(kChildMolotovFire, false);
    co_await engine::wait(1.0f);
    if (timeFlame <= 0) {
        ShowChild(kChildFlames, false);
        enemyflamed = false;
        co_return;
    }
    startRoutine(Chamas());
}

}  // namespace enemies
