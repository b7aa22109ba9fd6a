// SPDX-License-Identifier: MIT
#include "content/match_hints.h"

#include <string>

#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "content/assets.h"
#include "content/hud_layout.h"
#include "content/templates.h"
#include "content/ui_build.h"
#include "enemies/enemy.h"
#include "enemies/enemy_class.h"
#include "engine/engine.h"
#include "engine/texts.h"
#include "towers/shoot.h"

namespace content {

using namespace engine;

namespace {

// Builds the battle's warnings about leaks and keeps them current. buildMatchHints creates the
// card and the hint bubbles once and hands the components their references; from then on each
// onFrame polls the Rounds and GameManager and changes texts, colours and active flags. The card
// and the field marks apply the same test, an enemy's livesCost against the lives left. The hints
// instead follow the towers, the running round and a set of finished bits kept in the settings.
const Color kGold = Color::rgba8(255, 214, 90);
const Color kSoft = Color{1, 1, 1, 0.85f};
const Color kDangerText = Color::rgba8(255, 96, 80);
const Color kCard{1, 1, 1, 1};
const Color kCardDanger = Color::rgba8(255, 150, 140);

// The taller card makes room for the "Ends" line, which spans 44 to 60 below the top edge and
// would stick out of the plain 46.
constexpr float kCardHeight = 46, kCardDangerHeight = 62;

const Tag& enemyTag() {
    static const Tag tag = Tag::of("Enemy");
    return tag;
}
const Tag& canonTag() {
    static const Tag tag = Tag::of("Canon");
    return tag;
}

// The most a single enemy can take: above it no enemy ends the match.
int dearestLeak() {
    // Classes are numbered from 1, hence the inclusive upper bound.
    int most = 0;
    for (int c = 1; c <= enemies::kEnemyClasses; ++c) most = std::max(most, enemies::enemyClassRules(c).livesCost);
    return most;
}

// The picture of a class as the field shows it, standing still.
std::string figureOf(int enemyClass) {
    const enemies::EnemyClassRules& rules = enemies::enemyClassRules(enemyClass);
    // A class without a skin falls back to the skull; otherwise the skin's name gets the suffix of
    // its frame 0, "_move_0" for a vehicle and "_run_0" for the rest.
    if (!rules.skin) return "icon_skull";
    return std::string(rules.skin) + (rules.vehicle ? "_move_0" : "_run_0");
}

// Takes y as a distance down from the parent's top edge and negates it for the anchor, so
// inBox(50, 24, ...) becomes an offset of (50, -24) from the top left corner.
ui::Place inBox(float x, float y, float w, float h) { return ui::at(0, 1, x, -y, w, h); }

// Hands the same text back, so the call can be wrapped around ui::label.
Text& fitted(Text& t, int minimum) {
    t.bestFit = true;
    t.minFontSize = minimum;
    t.wrap = false;
    return t;
}

Text* textOf(Object& o, const char* child) {
    Object* c = o.findChild(child);
    return c ? c->get<Text>() : nullptr;
}

// A hint: a panel with a line or two of gold text, that takes no taps.
Object& bubble(Object& hud, const std::string& name) {
    Object& b = ui::image(hud, name, ui::at(0, 1, 0, 0, 10, 10), "ui_panel").object();
    b.get<UiImage>()->raycastTarget = false;
    // setAlpha works through this Group; without one it would leave the bubble as it is.
    b.add<Group>().blocksPointer = false;
    Text& t = ui::label(b, "Text", ui::fill(10, 3, 10, 3), "", 12, TextAlign::MiddleCenter, true, kGold);
    t.bestFit = true;
    t.minFontSize = 8;
    t.wrap = true;
    t.outlineWidth = 1;
    b.setActive(false);
    return b;
}

bool shown(const Ref<Object>& o) { return o && o->activeSelf(); }

// Hiding by alpha leaves the active flag alone, which FirstHints reads to tell whether a hint has
// been raised. An empty reference or an object without a Group is skipped.
void setAlpha(const Ref<Object>& o, float alpha) {
    if (!o) return;
    if (auto* g = o->get<Group>()) g->alpha = alpha;
}

}  // namespace

ZB_DESCRIBE(WavePreview, Component) {
    t.field("rounds", &WavePreview::rounds)
        .field("gm", &WavePreview::gm)
        .property("Round", &WavePreview::Round)
        .property("EnemyClass", &WavePreview::EnemyClass)
        .property("Lethal", &WavePreview::Lethal);
}

void WavePreview::onFrame() {
    const battle::Rounds* r = rounds.get();
    const battle::GameManager* m = gm.get();
    if (!r || !m) return;
    // Once a round runs its wave is on the road for all to see: the card looks ahead.
    const bool running = r->Generating();
    const int round = running ? wrapAdd(r->CurrentRound(), 1) : r->CurrentRound();
    // Class and round have to describe the same wave: while round 3 runs the card takes 4 and
    // NextClass, before it starts 3 and CurrentClass.
    const int enemyClass = running ? r->NextClass() : r->CurrentClass();
    auto* rt = get<RectTransform>();
    // A cost equal to the lives left is already lethal: a class costing 7 is marked at 7 lives but
    // not at 8. With no lives left nothing is.
    const bool lethal = m->lives > 0 && enemies::enemyClassRules(enemyClass).livesCost >= m->lives;
    // The layout sets the card's height back to its own whenever the screen changes.
    const float height = lethal ? kCardDangerHeight : kCardHeight;
    if (rt && rt->sizeDelta.y != height) rt->sizeDelta.y = height;
    // The rest depends on round, class and lives alone, so it runs only when one of them changes.
    // The height is set above this return because the layout can undo it in a frame where none
    // did.
    if (round == round_ && enemyClass == class_ && m->lives == lives_) return;
    round_ = round;
    class_ = enemyClass;
    lives_ = m->lives;
    lethal_ = lethal;

    const enemies::EnemyClassRules& rules = enemies::enemyClassRules(enemyClass);
    const int size = r->WaveSizeFor(round, enemyClass);
    const Tx sizeText = rules.vehicle ? (size == 1 ? Tx::WaveVehicle : Tx::WaveVehicles)
                                      : (size == 1 ? Tx::WaveSoldier : Tx::WaveSoldiers);
    // The children are found by the names buildMatchHints gives them; a renamed one would be
    // passed over silently and stop updating.
    if (Object* figure = object().findChild("Figure"))
        if (auto* image = figure->get<UiImage>()) image->sprite = sprite(engine(), figureOf(enemyClass));
    if (Object* skull = object().findChild("Danger")) skull->setActive(lethal);
    if (Text* t = textOf(object(), "Size")) t->text = tr(sizeText, {std::to_string(size)});
    if (Text* t = textOf(object(), "Cost")) {
        t->text = tr(Tx::LeakCost, {std::to_string(rules.livesCost)});
        t->color = lethal ? kDangerText : kSoft;
    }
    if (Object* ends = object().findChild("Ends")) ends->setActive(lethal);
    if (auto* image = get<UiImage>()) image->color = lethal ? kCardDanger : kCard;
}

ZB_DESCRIBE(LeakDanger, Component) {
    t.field("gm", &LeakDanger::gm).property("Marked", &LeakDanger::Marked);
}

void LeakDanger::onFrame() {
    const battle::GameManager* m = gm.get();
    if (!m) return;
    // Worked out once, on the first frame that gets here, so the class costs are taken as fixed
    // from then on.
    static const int most = dearestLeak();
    const int lives = m->lives;
    // With more lives than any enemy takes there is nothing to mark (and nothing to
    // look at in a crowd of hundreds) once the last marks are gone.
    if (lives > most && marked_ == 0) return;
    // When the lives rise above the dearest leak while marks are up, this pass still runs once: it
    // clears them and counts 0, and the early return holds from the next frame.
    int marked = 0;
    for (Object* o : scene().withTag(enemyTag())) {
        const auto* enemy = o->get<enemies::Enemy>();
        Object* mark = enemy ? o->child(kEnemyDangerChild) : nullptr;
        if (!mark) continue;
        // An enemy with no life left can still be in the scene, and it loses its mark here.
        const bool lethal = lives > 0 && enemy->enemyLifeCount > 0 &&
                            enemies::enemyClassRules(enemy->enemyClass).livesCost >= lives;
        if (mark->activeSelf() != lethal) mark->setActive(lethal);
        if (lethal) ++marked;
    }
    marked_ = marked;
}

ZB_DESCRIBE(FirstHints, Component) {
    t.field("rounds", &FirstHints::rounds)
        .field("drag", &FirstHints::drag)
        .field("start", &FirstHints::start)
        .field("leak", &FirstHints::leak)
        .field("backdrop", &FirstHints::backdrop)
        .property("Done", &FirstHints::Done);
}

// A set of bits, 1 for drag, 2 for start and 4 for leak, so 3 means that only the leak hint is
// still to come.
int FirstHints::Done() const { return engine().settings().getInt(kKey); }

void FirstHints::onStart() {
    const int done = Done();
    // Only the drag hint needs hiding here, since the two bubbles are built inactive.
    if ((done & Drag) && drag) drag->setActive(false);
}

void FirstHints::finish(Hint h, const Ref<Object>& hint) {
    if (hint) hint->setActive(false);
    // Read afresh, not taken from the caller's copy: when two hints finish in one frame the value
    // goes from 0 to 1 to 3, while a stale 0 would store 2 and lose the first.
    const int done = Done();
    if (!(done & h)) engine().settings().setInt(kKey, done | h);
}

void FirstHints::onFrame() {
    const battle::Rounds* r = rounds.get();
    if (!r) return;
    const int done = Done();
    const bool running = r->Generating();
    bool placed = false, carried = false;
    for (Object* o : scene().withTag(canonTag())) {
        const auto* shoot = o->get<towers::Shoot>();
        // A tower counts as placed once its startShooting is set; anything else with the tag is
        // treated as still being carried.
        if (shoot && shoot->startShooting) placed = true;
        else carried = true;  // on its way from the shop under the finger
    }
    const bool panelOpen = shown(backdrop);

    if (!(done & Drag)) {
        if (placed) finish(Drag, drag);
        else setAlpha(drag, panelOpen || carried ? 0.0f : 1.0f);
    }
    if (!(done & Start)) {
        // Starting a round finishes this hint even if it was never shown.
        if (running) {
            finish(Start, start);
        } else if (placed && start) {
            if (!start->activeSelf()) {
                start->setActive(true);
                if (Text* t = textOf(*start, "Text")) t->text = std::string(tr(Tx::HintStart));
            }
            setAlpha(start, panelOpen ? 0.0f : 1.0f);
        }
    }
    // A negative leakShown_ means the hint has not been up in this match; it waits for an enemy to
    // be on the field.
    if (leakShown_ < 0.0f && !(done & Leak) && running && scene().firstWithTag(enemyTag()) && leak) {
        const battle::GameManager* m = battle::GameManager::instance.get();
        leak->setActive(true);
        if (Text* t = textOf(*leak, "Text"))
            t->text = tr(Tx::HintLeak, {std::to_string(enemies::enemyClassRules(1).livesCost),
                                        std::to_string(enemies::enemyClassRules(3).livesCost),
                                        std::to_string(dearestLeak()), std::to_string(m ? m->lives : 0)});
        leakShown_ = 0.0f;
        // Seen once is enough: a match left with the hint up does not bring it back.
        finish(Leak, nullptr);
    }
    // The hint is already stored as done, so the timer alone keeps it up. Hiding it at 9 seconds
    // makes shown(leak) false, which also stops the count.
    if (leakShown_ >= 0.0f && shown(leak)) {
        leakShown_ += engine().time().deltaTime;
        setAlpha(leak, panelOpen ? 0.0f : 1.0f);
        if (leakShown_ >= kLeakSeconds) leak->setActive(false);
    }
}

void buildMatchHints(Object& hud, battle::GameManager& gm, battle::Rounds& rounds, HudLayout& layout) {
    // The next wave: the class's figure, how many and what each takes.
    Object& card = ui::image(hud, "NextWave", ui::at(0, 1, 0, 0, 214, kCardHeight), "ui_panel").object();
    card.add<Cover>();  // a HUD part: no tower stands under it
    UiImage& figure = ui::image(card, "Figure", inBox(5, 3, 40, 40), figureOf(1));
    figure.preserveAspect = true;
    figure.raycastTarget = false;
    UiImage& skull = ui::image(card, "Danger", inBox(28, 24, 20, 20), "icon_skull");
    skull.raycastTarget = false;
    skull.object().setActive(false);
    fitted(ui::label(card, "Caption", inBox(50, 3, 66, 20), std::string(tr(Tx::NextWave)), 11, TextAlign::MiddleLeft,
                     true, kGold),
           7);
    // Size and Cost stay empty until the first WavePreview update fills them.
    fitted(ui::label(card, "Size", inBox(116, 3, 92, 20), "", 13, TextAlign::MiddleRight), 7);
    fitted(ui::label(card, "Cost", inBox(50, 24, 158, 19), "", 12, TextAlign::MiddleLeft, true, kSoft), 7);
    Text& ends = fitted(ui::label(card, "Ends", inBox(8, 44, 200, 16), std::string(tr(Tx::LeakEndsMatch)), 11,
                                  TextAlign::MiddleCenter, true, kDangerText),
                        7);
    ends.outlineWidth = 1;
    ends.object().setActive(false);
    auto& preview = card.add<WavePreview>();
    preview.rounds = rounds;
    preview.gm = gm;
    layout.nextWave = card;

    hud.add<LeakDanger>().gm = gm;

    Object& startHint = bubble(hud, "HintStart");
    Object& leakHint = bubble(hud, "HintLeak");
    layout.hintStart = startHint;
    layout.hintLeak = leakHint;
    auto& hints = hud.add<FirstHints>();
    hints.rounds = rounds;
    // Taken over at this moment, so gm.arrasta and gm.bgMenu must be set before this function is
    // called.
    hints.drag = gm.arrasta;
    hints.start = startHint;
    hints.leak = leakHint;
    hints.backdrop = gm.bgMenu;
}

}  // namespace content
