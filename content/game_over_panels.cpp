// SPDX-License-Identifier: MIT
#include "content/game_over_panels.h"

#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "content/ui_build.h"
#include "engine/texts.h"

namespace content {

using namespace engine;
using ui::at;
using ui::fill;

namespace {

const Color kGold = Color::rgba8(255, 214, 90);
const Color kSoft = Color{1, 1, 1, 0.8f};

// Keeps the reward panel telling the truth about the two offers: the video continue
// fades with a note while its button is not interactable, and the place of the full
// continue says it was used once its panel is gone.
class ContinueOffers final : public Component {
    ZB_COMPONENT(ContinueOffers)
public:
    Ref<Button> video;
    Ref<Group> videoGroup;
    Ref<Text> videoNote;
    Ref<Object> fullPanel;
    Ref<Object> fullUsedNote;

private:
    void onFrame() override {
        const bool videoReady = video && video->interactable;
        if (videoGroup) videoGroup->alpha = videoReady ? 1.0f : 0.45f;
        if (videoNote)
            videoNote->text = tr(videoReady ? Tx::ContinueVideoReady : Tx::ContinueVideoLater);
        if (fullUsedNote) fullUsedNote->setActive(!(fullPanel && fullPanel->activeSelf()));
    }
};

ZB_DESCRIBE(ContinueOffers, Component) {
    t.field("video", &ContinueOffers::video)
        .field("videoNote", &ContinueOffers::videoNote)
        .field("fullPanel", &ContinueOffers::fullPanel)
        .field("fullUsedNote", &ContinueOffers::fullUsedNote);
}

// A panel card that hides what lies under it: the panel sprite is slightly see-through,
// and a second copy beneath makes it opaque, corners still round.
Object& opaqueCard(Object& parent, float w, float h) {
    ui::image(parent, "Underlay", at(0.5f, 0.5f, 0, 0, w, h), "ui_panel").raycastTarget = false;
    return ui::image(parent, "Card", at(0.5f, 0.5f, 0, 0, w, h), "ui_panel").object();
}

// A tall button with a headline and the gain under it.
Button& offerButton(Object& parent, const std::string& name, const ui::Place& place, const std::string& sprite,
                    const std::string& headline, const std::string& gain) {
    Button& b = ui::button(parent, name, place, sprite);
    ui::label(b.object(), "Headline", at(0.5f, 1, 0, -10, place.size.x - 24, 48), headline, 36);
    ui::label(b.object(), "Gain", at(0.5f, 0, 0, 12, place.size.x - 24, 36), gain, 26, TextAlign::MiddleCenter, true,
              kGold);
    return b;
}

// A caption over a big number.
Text& stat(Object& card, const std::string& name, float x, const std::string& caption, const std::string& iconName) {
    Object& box = ui::image(card, name, at(0.5f, 1, x, -98, 270, 128), "ui_panel").object();
    box.get<UiImage>()->raycastTarget = false;
    ui::icon(box, "Icon", iconName, 40).object().get<RectTransform>()->anchoredPosition = {-96, 34};
    ui::label(box, "Caption", at(0.5f, 1, 22, -8, 170, 40), caption, 26, TextAlign::MiddleLeft, true, kSoft);
    Text& value = ui::label(box, "Value", at(0.5f, 0, 0, 10, 250, 70), "0", 54);
    value.outlineWidth = 2;
    return value;
}

void buildRewardPanel(Object& gameOver, battle::Rounds& rounds) {
    // Over the game-over card, dimming it; closing it goes back to the card.
    Object& reward = ui::image(gameOver, "RewardPanel", fill(), "", Color{0, 0, 0, 0.45f}).object();
    const float w = 620, h = 450;
    Object& card = opaqueCard(reward, w, h);
    ui::label(card, "Title", at(0.5f, 1, 0, -16, w - 140, 56), std::string(tr(Tx::ContinueTitle)), 42,
              TextAlign::MiddleCenter, true, kGold);
    Button& close = ui::button(card, "Close", at(1, 1, -12, -12, 60, 60), "ui_round_button");
    ui::icon(close.object(), "Icon", "icon_close", 34);
    close.bind(rounds, "CancelReward");

    // Each offer also closes this panel, so the next game over opens on the card.
    Button& video = offerButton(card, "VideoContinue", at(0.5f, 1, 0, -86, w - 80, 116), "ui_button_green",
                                std::string(tr(Tx::ContinueVideo)), std::string(tr(Tx::ContinueVideoGain)));
    video.bind(rounds, "RewardLives", false);
    video.bind(rounds, "CancelReward");
    Group& videoGroup = video.object().add<Group>();
    videoGroup.blocksPointer = true;
    Text& videoNote = ui::label(card, "VideoNote", at(0.5f, 1, 0, -206, w - 60, 34), "", 24, TextAlign::MiddleCenter,
                                false, kSoft);
    rounds.rewBtn = video;

    Object& usedNote = ui::label(card, "FullContinueUsed", at(0.5f, 1, 0, -282, w - 60, 90),
                                 std::string(tr(Tx::ContinueFullUsed)), 26, TextAlign::MiddleCenter, false, kSoft)
                           .object();
    Object& full = ui::node(card, "FullContinuePanel", at(0.5f, 1, 0, -250, w - 80, 160));
    Button& fullButton = offerButton(full, "FullContinue", at(0.5f, 1, 0, 0, w - 80, 116), "ui_button",
                                     std::string(tr(Tx::ContinueFull)), std::string(tr(Tx::ContinueFullGain)));
    fullButton.bind(rounds, "RewardLives", true);
    fullButton.bind(rounds, "CancelReward");
    ui::label(full, "Note", at(0.5f, 0, 0, 4, w - 60, 34), std::string(tr(Tx::ContinueFullOnce)), 24, TextAlign::MiddleCenter, false,
              kSoft);
    rounds.fullContinuePanel = full;

    auto& offers = reward.add<ContinueOffers>();
    offers.video = video;
    offers.videoGroup = videoGroup;
    offers.videoNote = videoNote;
    offers.fullPanel = full;
    offers.fullUsedNote = usedNote;

    reward.setActive(false);
    rounds.rewardPanel = reward;
}

}  // namespace

void buildGameOverPanels(Engine& e, battle::GameManager& gm, battle::Rounds& rounds) {
    Object& root = ui::canvas(e, "GameOver", 20);

    // Covers the whole screen, HUD included: the round buttons must not start a
    // frozen field again behind the panel.
    Object& gameOver = ui::image(root, "GameOverPanel", fill(), "", Color{0, 0, 0, 0.6f}).object();
    const float w = 660, h = 500;
    Object& card = opaqueCard(gameOver, w, h);
    Text& title = ui::label(card, "Title", at(0.5f, 1, 0, -18, w - 40, 66), std::string(tr(Tx::GameOverTitle)), 52, TextAlign::MiddleCenter,
                            true, kGold);
    title.outlineWidth = 2;
    rounds.roundGameOver = stat(card, "RoundReached", -150, std::string(tr(Tx::GameOverRound)), "icon_flag");
    rounds.scoreGameOver = stat(card, "FinalScore", 150, std::string(tr(Tx::GameOverPoints)), "icon_star");
    Text& sentNote = ui::label(card, "SentScore", at(0.5f, 1, 0, -232, w - 60, 40), "", 24, TextAlign::MiddleCenter,
                               false, kSoft);
    sentNote.object().setActive(false);
    gm.sentScoreNote = sentNote;

    Button& cont = ui::button(card, "OpenReward", at(0.5f, 0, -150, 128, 280, 88), "ui_button",
                              std::string(tr(Tx::GameOverContinue)), 34);
    Button& restart = ui::button(card, "Restart", at(0.5f, 0, 150, 128, 280, 88), "ui_button_green",
                                 std::string(tr(Tx::GameOverRestart)), 34);
    restart.bind(rounds, "Restart");
    ui::button(card, "BackToMenu", at(0.5f, 0, -150, 26, 280, 80), "ui_button_red", std::string(tr(Tx::GameOverMenu)), 32).bind(gm, "BackToMenu");
    // The end of a match is the moment worth showing: the share captures this panel.
    ui::button(card, "ShareButton", at(0.5f, 0, 150, 26, 280, 80), "ui_button", std::string(tr(Tx::GameOverShare)), 32).bind(gm, "ShareSSGM");

    buildRewardPanel(gameOver, rounds);
    cont.addListener(rounds, [panel = rounds.rewardPanel] {
        if (panel) panel->setActive(true);
    });

    gameOver.setActive(false);
    rounds.newGamePanel = gameOver;
}

}  // namespace content
