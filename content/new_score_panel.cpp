// SPDX-License-Identifier: MIT
#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "content/ranking_ui.h"
#include "content/ui_build.h"
#include "engine/texts.h"
#include "engine/ui.h"

namespace content {

using namespace engine;
using ui::at;
using ui::fill;

// Builds the dialog where a name is typed for a new score, and wires it to the battle. Typing,
// Enter and the send button all call into GameManager, while the close button only hides the
// panel. The closing assignments hand the panel and score label to Rounds and the input object to
// GameManager, so the battle can reach them after this function returns.
void buildNewScorePanel(Engine& e, battle::GameManager& gm, battle::Rounds& rounds) {
    // Above the game-over panel, which stays under it: sending or closing goes back there.
    Object& root = ui::canvas(e, "NewScore", 30);
    Object& panel = ui::image(root, "NewScorePanel", fill(), "", Color{0, 0, 0, 0.55f}).object();
    const float w = 620, h = 420;
    ui::image(panel, "Underlay", at(0.5f, 0.5f, 0, 0, w, h), "ui_panel").raycastTarget = false;
    Object& card = ui::image(panel, "Card", at(0.5f, 0.5f, 0, 0, w, h), "ui_panel").object();
    Text& title = ui::label(card, "Title", at(0.5f, 1, 0, -18, w - 120, 60), std::string(tr(Tx::NewScoreTitle)), 46,
                            TextAlign::MiddleCenter, true, Color::rgba8(255, 214, 90));
    title.outlineWidth = 2;
    ui::label(card, "Hint", at(0.5f, 1, 0, -84, w - 60, 36), std::string(tr(Tx::NewScoreHint)), 24,
              TextAlign::MiddleCenter, false, Color{1, 1, 1, 0.8f});
    Text& score = ui::label(card, "Score", at(0.5f, 1, 0, -130, w - 60, 70), "0", 60);
    score.outlineWidth = 2;

    UiImage& fieldFace = ui::image(card, "NameInput", at(0.5f, 0, 0, 130, w - 120, 76), "ui_panel_light");
    InputField& field = fieldFace.object().add<InputField>();
    Text& typed = ui::label(fieldFace.object(), "Text", fill(18, 6, 18, 6), "", 34, TextAlign::MiddleLeft, true,
                            Color::rgba8(40, 30, 20));
    typed.shadow = false;
    // One unwrapped line: the field is 620 - 120 = 500 wide, and the padding of 18 on each side
    // leaves 464 for the text.
    typed.wrap = false;
    field.textComponent = typed;
    field.placeholder = tr(Tx::NewScoreName);
    // Room for a name in a ranking row.
    field.characterLimit = 16;
    field.addValueChangedListener(gm, [&gm](const std::string&) { gm.UperCaseInput(); });
    // Enter sends, as the button does.
    field.addSubmitListener(gm, [&gm](const std::string&) { gm.SaveScoreAndSend(); });

    Button& send = ui::button(card, "Send", at(0.5f, 0, 0, 28, 300, 86), "ui_button_green", std::string(tr(Tx::NewScoreSend)), 36);
    send.bind(gm, "SaveScoreAndSend");
    Button& close = ui::button(card, "NewScoreClose", at(1, 1, -12, -12, 60, 60), "ui_round_button");
    ui::icon(close.object(), "Icon", "icon_close", 34);
    // Capturing the reference binds to the panel object itself, not to a local of this function,
    // so it stays valid after the return for as long as the panel exists. The canvas above it
    // stays active.
    close.addListener(close, [&panel] { panel.setActive(false); });

    panel.setActive(false);
    rounds.newScorePanel = panel;
    rounds.scoreSaveRanking = score;
    gm.nameInput = fieldFace.object();
}

}  // namespace content
