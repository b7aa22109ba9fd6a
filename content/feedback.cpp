// SPDX-License-Identifier: MIT
#include "content/feedback.h"

#include <algorithm>

#include "battle/game_manager.h"
#include "content/assets.h"
#include "enemies/enemy.h"
#include "engine/engine.h"
#include "engine/sprite_renderer.h"
#include "towers/upgrade_tower.h"

namespace content {

using namespace engine;

// Shows match events by polling: the components look at the enemy, the tower or the GameManager on
// each frame and change only what is drawn. Pay labels, lost lives and refused drops are new
// objects handed to a Floater, which moves, fades and finally destroys them. Notice hides its
// object instead and is used again. All timers advance by the same fixed step per frame.
ZB_DESCRIBE(KillPay, Component) {}
ZB_DESCRIBE(Floater, Component) {
    t.field("seconds", &Floater::seconds).field("drift", &Floater::drift).field("screenDrift", &Floater::screenDrift);
}
ZB_DESCRIBE(LivesFlash, Component) {}
ZB_DESCRIBE(PriceTint, Component) {
    t.field("price", &PriceTint::price).field("affordable", &PriceTint::affordable).field("tooDear", &PriceTint::tooDear);
}
ZB_DESCRIBE(Notice, Component) {}
ZB_DESCRIBE(UpgradePips, Component) {}

namespace {

const Color kGold = Color::rgba8(255, 214, 90);
const Color kLost = Color::rgba8(255, 70, 60);
constexpr float kFlashSeconds = 0.9f;

// A small world-space canvas holding one bold, outlined label.
Text& worldLabel(Engine& e, const std::string& name, Vec3 at, const std::string& text, Color color) {
    Object& o = e.scene().create(name);
    o.transform().setPosition(at);
    Canvas& canvas = o.add<Canvas>();
    canvas.worldSpace = true;
    canvas.referenceResolution = {120, 34};
    // At this scale the 120 by 34 canvas covers about 1.44 by 0.41 world units.
    canvas.worldUnitsPerPixel = 0.012f;
    canvas.sortOrder = 3;
    o.add<RectTransform>().sizeDelta = {120, 34};
    o.add<Group>().blocksPointer = false;
    // The text is a child of the canvas, so callers that want to move or remove the whole label
    // must take the parent of the returned Text.
    Object& l = e.scene().create("Text", &o);
    l.add<RectTransform>().stretch();
    Text& t = l.add<Text>();
    t.text = text;
    t.fontSize = 26;
    t.bold = true;
    t.color = color;
    t.outlineWidth = 2;
    t.align = TextAlign::MiddleCenter;
    return t;
}

// Feedback counts simulation steps, not scaled time, so it still rises and fades
// while the game is paused (at fast-forward it runs twice as fast, like the match).
constexpr float kShownSeconds = kFrameSeconds;

}  // namespace

void KillPay::onFrame() {
    // Found once: components go only with their object, and this one is on it.
    if (!enemy_) enemy_ = get<enemies::Enemy>();
    enemies::Enemy* enemy = enemy_;
    if (!enemy) return;
    const int paid = enemy->PaidOut();
    // Nothing is redrawn until the sum changes. When it grows from 5 to 10, the label already
    // floating turns from +$5 into +$10.
    if (paid <= 0 || paid == shown_) return;
    shown_ = paid;
    const std::string text = "+$" + std::to_string(paid);
    if (!popup_) {
        const Vec3 p = transform().position();
        Text& t = worldLabel(engine(), "Pay", {p.x, p.y + 0.45f, 0}, text, kGold);
        text_ = t;
        // Keeps the canvas object, not the text: the Floater added to it moves and destroys its
        // own object, and the label goes along as its child.
        popup_ = t.object().parent();
        Floater& f = popup_->add<Floater>();
        f.seconds = 1.4f;
        f.drift = {0, 0.7f, 0};
    } else if (text_) {
        text_->text = text;
    }
}

void Floater::onFrame() {
    age_ += kShownSeconds;
    // The share of the whole life that this step takes, so the steps add up to the full drift
    // whatever the duration. The lower bound avoids dividing by zero.
    const float dt = kShownSeconds / std::max(seconds, 0.01f);
    if (drift != Vec3{}) transform().setPosition(transform().position() + drift * dt);
    if (screenDrift != Vec3{})
        if (auto* rt = get<RectTransform>()) rt->anchoredPosition = rt->anchoredPosition + screenDrift.xy() * dt;
    // Full for the first half, then fading out.
    const float a = std::clamp(2.0f - 2.0f * age_ / std::max(seconds, 0.01f), 0.0f, 1.0f);
    // With seconds at 1.4, alpha is 1 up to 0.7, 0.5 at 1.05 and 0 at 1.4.
    if (auto* g = get<Group>()) g->alpha = a;
    if (auto* r = get<SpriteRenderer>()) r->color.a = a;
    if (age_ >= seconds) scene().destroy(object());
}

void LivesFlash::onFrame() {
    battle::GameManager* gm = battle::GameManager::instance.get();
    auto* text = get<Text>();
    if (!gm || !text) return;
    // The first frame only records the lives and the label's own colour, so the starting count is
    // not taken for a loss.
    if (!known_) {
        known_ = true;
        last_ = gm->lives;
        normal_ = text->color;
    }
    if (gm->lives < last_) {
        const int lost = last_ - gm->lives;
        // A further loss during the flash starts it again from full length.
        flash_ = kFlashSeconds;
        // "−N" under the counter, dropping a little as it fades.
        if (Object* box = object().parent()) {
            Object& o = scene().create("Lives lost", box);
            RectTransform& rt = o.add<RectTransform>();
            // Anchored to the box's lower left corner and hung from its own upper left one, so the
            // figure sits below the box.
            rt.anchorMin = rt.anchorMax = {0, 0};
            rt.pivot = {0, 1};
            rt.anchoredPosition = {22, -1};  // under the number, clear of the heart
            rt.sizeDelta = {60, 20};
            o.add<Group>().blocksPointer = false;
            Text& t = o.add<Text>();
            t.text = "\u2212" + std::to_string(lost);
            t.fontSize = 16;
            t.bold = true;
            t.color = kLost;
            t.outlineWidth = 1;
            t.align = TextAlign::MiddleLeft;
            Floater& f = o.add<Floater>();
            f.seconds = 1.6f;
            f.screenDrift = {0, -12, 0};
        }
    }
    // Followed on gains too: going from 10 to 12 and then 11 shows a loss of 1.
    last_ = gm->lives;
    if (flash_ > 0.0f) {
        flash_ -= kShownSeconds;
        // Red at once, then blinking three times.
        const bool on = static_cast<int>((kFlashSeconds - flash_) * 6.67f) % 2 == 0;
        // Each phase lasts about 0.15 seconds: 0.1 into the flash gives phase 0, red, and 0.2
        // gives phase 1, the normal colour.
        text->color = on ? kLost : normal_;
        // Ends on the normal colour whatever the phase, since later frames leave the colour alone.
        if (flash_ <= 0.0f) text->color = normal_;
    }
}

// Money equal to the price is enough, and without a GameManager the price shows as affordable.
void PriceTint::onFrame() {
    battle::GameManager* gm = battle::GameManager::instance.get();
    if (auto* text = get<Text>()) text->color = gm && gm->money < price ? tooDear : affordable;
}

// Calling it while a notice is up replaces the text and restarts the full time.
void Notice::Show(const std::string& text) {
    if (auto* t = object().getInChildren<Text>(true)) t->text = text;
    object().setActive(true);
    left_ = 1.6f;
}

void Notice::onFrame() {
    left_ -= kShownSeconds;
    // Fully visible until 0.4 seconds are left, then fading: 0.2 left gives 0.5.
    if (auto* g = get<Group>()) g->alpha = std::clamp(left_ / 0.4f, 0.0f, 1.0f);
    if (left_ <= 0.0f) object().setActive(false);
}

void UpgradePips::onFrame() {
    auto* up = get<towers::UpgradeTower>();
    if (!up) return;
    const auto bought = up->BoughtUpgrades();
    int mask = 0;
    // One bit for each upgrade: with the first and third bought the mask is 1 + 4 = 5.
    for (int i = 0; i < 4; ++i) mask |= bought[static_cast<std::size_t>(i)] ? 1 << i : 0;
    // Skips the child lookups while nothing changed. shown_ starts at -1, which no mask equals, so
    // the first frame draws the pips even with no upgrade bought.
    if (mask == shown_) return;
    shown_ = mask;
    // The order must match both the indexes of BoughtUpgrades and the numbers in the pip names.
    static const char* const kOn[] = {"pip_rate", "pip_range", "pip_dano", "pip_pente"};
    for (int i = 0; i < 4; ++i) {
        Object* pip = object().findChild("pip " + std::to_string(i));
        auto* r = pip ? pip->get<SpriteRenderer>() : nullptr;
        if (r) r->sprite = sprite(engine(), (mask >> i) & 1 ? kOn[i] : "pip_off");
    }
}

void showRefusedDrop(Engine& e, Vec3 where) {
    Object& o = e.scene().create("Refused drop");
    o.transform().setPosition({where.x, where.y, 0});
    SpriteRenderer& r = o.add<SpriteRenderer>();
    r.sprite = sprite(e, "refused_mark");
    r.sortingOrder = 15;
    Floater& f = o.add<Floater>();
    f.seconds = 0.9f;
    // Clears the Floater's default upward drift, so the mark stays in place and only fades.
    f.drift = {};
}

}  // namespace content
