// SPDX-License-Identifier: MIT
#pragma once
// What a leak costs, said before it happens. A new player loses a match to a single
// vehicle without knowing why: 7 of the 10 lives go with one soldier, all of them with
// one vehicle. So the battle shows:
//   - the next wave on a card under the readouts: its class's figure, how many, and the
//     lives each one takes if it gets through, marked when one alone ends the match;
//   - on the field, a skull over every enemy that alone would end the match;
//   - in the first match on a fresh data folder, three hints at the moments they
//     matter (drag a weapon onto the ground; press start; what a leak costs), each
//     once, kept with the progress so that they never come back.
// They only watch the match; nothing here changes it.

#include "engine/component.h"
#include "engine/ui.h"

namespace battle {
class GameManager;
class Rounds;
}  // namespace battle

namespace content {

class HudLayout;

// On the "NextWave" card: before a round the wave its start sends, while one runs the
// wave after it.
class WavePreview final : public engine::Component {
    ZB_COMPONENT(WavePreview)
public:
    engine::Ref<battle::Rounds> rounds;
    engine::Ref<battle::GameManager> gm;

    // What the card announces: the round and class of that wave.
    int Round() const { return round_; }
    int EnemyClass() const { return class_; }
    bool Lethal() const { return lethal_; }

private:
    void onFrame() override;
    int round_ = 0, class_ = 0, lives_ = 0;
    bool lethal_ = false;
};

// Marks each enemy on the field that would end the match if it got through (its
// child "danger", the last of the enemy template's).
class LeakDanger final : public engine::Component {
    ZB_COMPONENT(LeakDanger)
public:
    engine::Ref<battle::GameManager> gm;
    int Marked() const { return marked_; }

private:
    void onFrame() override;
    int marked_ = 0;
};

// The first match's three hints. Each shows when its moment comes and goes when it has
// been acted on (the drag hint once a tower stands, the start hint once a round runs,
// the leak hint after a while of play); the stored setting "FirstHints" keeps which
// ones are done, so the next match shows none of them. A hint steps aside (transparent)
// while a panel is open.
class FirstHints final : public engine::Component {
    ZB_COMPONENT(FirstHints)
public:
    static constexpr const char* kKey = "FirstHints";
    enum Hint { Drag = 1, Start = 2, Leak = 4 };
    static constexpr float kLeakSeconds = 9.0f;  // of match time

    engine::Ref<battle::Rounds> rounds;
    engine::Ref<engine::Object> drag, start, leak, backdrop;

    int Done() const;

private:
    void onStart() override;
    void onFrame() override;
    void finish(Hint h, const engine::Ref<engine::Object>& bubble);
    float leakShown_ = -1.0f;  // seconds the leak hint has been up, -1 before it shows
};

// Builds the card, the field marks and the two hints beyond the drag hint (`arrasta`,
// the shop's) onto the HUD canvas, and hands them to the layout.
void buildMatchHints(engine::Object& hud, battle::GameManager& gm, battle::Rounds& rounds, HudLayout& layout);

}  // namespace content
