// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cmath>

#include "content/assets.h"
#include "content/ranking_ui.h"
#include "content/ui_build.h"
#include "engine/camera.h"
#include "engine/texts.h"
#include "engine/ui.h"
#include "menu/scale_camera.h"
#include "ranking/demo_script_upload.h"
#include "ranking/lb_controller.h"
#include "ranking/lb_requests.h"
#include "ranking/ui_demo_leaderboard.h"

namespace content {

using namespace engine;
using ui::at;
using ui::fill;

namespace {
constexpr float kRowWidth = 760;
constexpr float kNameX = 90;
constexpr float kScoreWidth = 180;
constexpr float kScoreRight = 10;  // from the face's right edge
}  // namespace

// The row itself is as wide as the screen allows (its size fitter), which is wider than
// the list it stands in; what shows (backing, name, score) is kept as wide as that
// list inside its padding, so a panel narrowed for a portrait screen still shows every
// score. Fitted as the row is made, and again whenever the list's width changes.
void RankingRowFit::onCreate() { fit(); }

void RankingRowFit::onFrame() { fit(); }

float RankingRowFit::listWidth() const {
    const Object* parent = object().parent();
    const auto* layout = parent ? parent->get<VerticalLayout>() : nullptr;
    const auto* rect = parent ? parent->get<RectTransform>() : nullptr;
    if (!layout || !rect) return kRowWidth;
    const float w = rect->rectSize().x - layout->paddingLeft - layout->paddingRight;
    return std::isfinite(w) && w >= 1.0f ? w : kRowWidth;
}

void RankingRowFit::fit() {
    const float w = listWidth();
    if (w == fitted_) return;
    fitted_ = w;
    if (back) back->sizeDelta.x = w;
    if (name) name->sizeDelta.x = std::max(w - kNameX - kScoreWidth - 2 * kScoreRight, 0.0f);
    if (score) score->anchoredPosition.x = w - kScoreRight - kScoreWidth;
}

ZB_DESCRIBE(RankingRowFit, Component) {
    t.field("back", &RankingRowFit::back).field("name", &RankingRowFit::name).field("score", &RankingRowFit::score);
}

Template rankingRow(float rowHeight) {
    return {"RankingRow", [rowHeight](Object& row) {
                const int rowFont = rowHeight < 36 ? 22 : 24;
                row.setTag(ranking::kRowTag);
                auto& rect = row.add<RectTransform>();
                rect.sizeDelta = {kRowWidth, rowHeight};
                UiImage& back = ui::image(row, "Back", at(0, 0.5f, 0, 0, kRowWidth, rowHeight - 4), "",
                                          Color{0, 0, 0, 0.28f});
                back.raycastTarget = false;
                Text& rank = ui::label(row, "Rank", at(0, 0.5f, 12, 0, 70, rowHeight), "", rowFont, TextAlign::MiddleLeft);
                Text& name = ui::label(row, "Name", at(0, 0.5f, kNameX, 0, 470, rowHeight), "", rowFont,
                                       TextAlign::MiddleLeft, false);
                name.wrap = false;
                // A long name shrinks into its place rather than running under the score.
                name.bestFit = true;
                name.minFontSize = 12;
                Text& score = ui::label(row, "Score", at(0, 0.5f, kRowWidth - kScoreRight - kScoreWidth, 0, kScoreWidth,
                                                         rowHeight),
                                        "", rowFont, TextAlign::MiddleRight, true, Color::rgba8(255, 214, 90));
                row.add<ranking::UIDemoLeaderboardEntry>().configure(rank, name, score);
                row.add<ranking::LeaderBoardEntrySizeFitter>();
                auto& fit = row.add<RankingRowFit>();
                fit.back = back.object().get<RectTransform>();
                fit.name = name.object().get<RectTransform>();
                fit.score = score.object().get<RectTransform>();
            }};
}

void buildLeaderboardDemo(Engine& e) {
    // Like every scene's camera, fitted to the screen's width (the scene draws no world).
    Object& cam = e.scene().create("Main Camera");
    cam.add<Camera>();
    cam.add<menu::ScaleCamera>();

    // The controller and its fetch live on one object; the key and board come from the
    // configuration.
    Object& controllerObject = e.scene().create("LeaderboardController");
    auto& fetch = controllerObject.add<ranking::LB_GetAllScores>();
    auto& controller = controllerObject.add<ranking::LB_Controller>();
    controller.configure(ranking::LB_StoreScore::makeTemplate(), ranking::LB_ChangeUsername::makeTemplate(),
                         e.services().leaderboardApiKey, e.services().leaderboardBoardId);

    Object& root = ui::canvas(e, "Canvas", 0);
    ui::image(root, "Background", fill(), "menu_background");
    ui::image(root, "Shade", fill(), "", Color{0, 0, 0, 0.45f}).raycastTarget = false;

    Object& start = ui::image(root, "StartPanel", at(0.5f, 0.5f, 0, 0, 720, 380), "ui_panel").object();
    ui::label(start, "Title", at(0.5f, 1, 0, -60, 640, 70), std::string(tr(Tx::DemoTitle)), 48);
    ui::label(start, "Text", fill(40, 120, 40, 130), std::string(tr(Tx::DemoText)), 26, TextAlign::MiddleCenter, false);
    Button& ok = ui::button(start, "OK", at(0.5f, 0, 0, 60, 240, 80), "ui_button_green", "OK", 36);

    Object& board = ui::image(root, "LeaderboardPanel", at(0.5f, 0.5f, 0, 0, 860, 600), "ui_panel").object();
    ui::label(board, "Title", at(0.5f, 1, 0, -48, 640, 60), std::string(tr(Tx::DemoTitle)), 40);
    Object& rows = ui::node(board, "Rows", fill(40, 90, 40, 110));
    auto& layout = rows.add<VerticalLayout>();
    layout.paddingLeft = 10;
    layout.paddingRight = 10;
    layout.paddingTop = 6;
    layout.spacing = 4;
    layout.controlChildWidth = false;
    auto& list = board.add<ranking::UI_DemoLeaderboard>();
    list.configure(board, layout, rankingRow(38));
    Button& refresh = ui::button(board, "Refresh", at(0.5f, 0, -150, 50, 260, 72), "ui_button", "ATUALIZAR", 28);
    Button& back = ui::button(board, "Back", at(0.5f, 0, 150, 50, 260, 72), "ui_button_red", "VOLTAR", 28);
    back.bind(list, "BackbutttonTouched");
    // The demo's one way to send a fetch: the list shows what it brings.
    refresh.addListener(fetch, [&fetch, &e] {
        fetch.GetAllScores(e.services().leaderboardBoardId, e.services().leaderboardApiKey);
    });

    auto& demo = e.scene().create("Demo").add<ranking::DemoScriptUpload>();
    demo.configure(start, board);
    ok.bind(demo, "OkButtonTouched");
    back.addListener(demo, [&start] { start.setActive(true); });
}

}  // namespace content
