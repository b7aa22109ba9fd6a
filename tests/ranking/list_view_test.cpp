// SPDX-License-Identifier: MIT
// The ranking list: ten rows at most, numbered in the order given; untagged children
// kept; one subscription per showing; rows as wide as the screen less the padding.
#include <gtest/gtest.h>

#include "engine/ui.h"
#include "ranking/lb_controller.h"
#include "ranking/lb_requests.h"
#include "ranking/ui_demo_leaderboard.h"
#include "tests/support/quiet_engine.h"

using namespace engine;
using namespace ranking;

namespace {

// The function builds one row each time the template is instantiated. The tag is what marks a
// child as a row to be cleared, and the three child names are the ones cell() looks up.
Template rowTemplate() {
    return {"Row", [](Object& row) {
                row.setTag(kRowTag);
                auto& rect = row.add<RectTransform>();
                // The fitter replaces the width when there is a layout above and leaves the
                // height, so 300 shows up again only in the loose row.
                rect.sizeDelta = {300, 40};
                auto label = [&](const char* name) -> Ref<Text> {
                    Object& o = row.scene().create(name, &row);
                    o.add<RectTransform>();
                    return &o.add<Text>();
                };
                auto rank = label("Rank"), name = label("Name"), score = label("Score");
                row.add<UIDemoLeaderboardEntry>().configure(rank, name, score);
                row.add<LeaderBoardEntrySizeFitter>();
            }};
}

struct ListFixture : ::testing::Test {
    Engine e{quiet()};
    Object* panel = nullptr;
    VerticalLayout* layout = nullptr;
    UI_DemoLeaderboard* list = nullptr;

    void SetUp() override {
        // The width that the rows are measured against: 1080 less 20 on the left and 20 on the
        // right gives the 1040 expected below.
        e.platform().setScreenSize(1080, 720);
        Object& canvas = e.scene().create("Canvas");
        canvas.add<Canvas>();
        panel = &e.scene().create("Panel", &canvas);
        panel->add<RectTransform>();
        Object& rows = e.scene().create("Rows", panel);
        rows.add<RectTransform>();
        layout = &rows.add<VerticalLayout>();
        layout->paddingLeft = 20;
        layout->paddingRight = 20;
        // With this on, the layout would set the widths itself and the test could not tell whether
        // the row's own fitter had worked.
        layout->controlChildWidth = false;
        // Has no row tag, so it stands for the children that clearing must leave in place.
        Object& header = e.scene().create("Header", &rows);
        header.add<RectTransform>();
        list = &panel->add<UI_DemoLeaderboard>();
        list->configure(panel, layout, rowTemplate());
    }
    // Destroying an object only marks it until a frame has run, so right after a refill the old
    // rows are still children. They are left out here, which lets a test look at the new rows
    // without running a frame.
    std::vector<Object*> rows() const {
        std::vector<Object*> out;
        for (Object* c : layout->object().children())
            if (c->hasTag(Tag::of(kRowTag)) && !c->destroyRequested()) out.push_back(c);
        return out;
    }
    std::string cell(Object* row, const char* name) const { return row->findChild(name)->get<Text>()->text; }
    // Already in falling order of score: entries(3) is P0 with 1000, P1 with 999 and P2 with 998.
    static std::vector<LB_Entry> entries(int n) {
        std::vector<LB_Entry> out;
        for (int i = 0; i < n; ++i) out.push_back({1000 - i, "P" + std::to_string(i)});
        return out;
    }
};

}  // namespace

TEST_F(ListFixture, AtMostTenRowsNumberedInTheGivenOrder) {
    auto twelve = entries(12);
    list->OnLeaderboardUpdated(&twelve);
    auto r = rows();
    ASSERT_EQ(r.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        // Ranks are counted from the position, from "1-" to "10-", and not read from the entry.
        // P10 and P11, the last two of the twelve, get no row.
        EXPECT_EQ(cell(r[static_cast<std::size_t>(i)], "Rank"), std::to_string(i + 1) + "-");
        EXPECT_EQ(cell(r[static_cast<std::size_t>(i)], "Name"), "P" + std::to_string(i));
        EXPECT_EQ(cell(r[static_cast<std::size_t>(i)], "Score"), std::to_string(1000 - i));
    }
    // Three replace them; an empty list and no list leave them.
    auto three = entries(3);
    list->OnLeaderboardUpdated(&three);
    EXPECT_EQ(rows().size(), 3u);
    std::vector<LB_Entry> none;
    list->OnLeaderboardUpdated(&none);
    EXPECT_EQ(rows().size(), 3u);
    list->OnLeaderboardUpdated(nullptr);
    EXPECT_EQ(rows().size(), 3u);
    // The empty list and the missing one both leave the rows, yet the message comes once for the
    // two calls together.
    EXPECT_EQ(e.log().countContaining("ups something went wrong"), 1);
    e.frame();
    // The old rows are gone for good, the header never went.
    int tagged = 0;
    // Counts each tagged child, dying or not, unlike rows(). After the frame the ten old rows must
    // really be gone, or this would give 13.
    for (Object* c : layout->object().children()) tagged += c->hasTag(Tag::of(kRowTag)) ? 1 : 0;
    EXPECT_EQ(tagged, 3);
    EXPECT_NE(layout->object().findChild("Header"), nullptr);
}

TEST_F(ListFixture, RowsAreAsWideAsTheScreenLessThePadding) {
    auto two = entries(2);
    list->OnLeaderboardUpdated(&two);
    e.frame();  // rows start in the next frame
    for (Object* row : rows()) {
        auto* rect = row->get<RectTransform>();
        EXPECT_FLOAT_EQ(rect->sizeDelta.x, 1040.0f);
        EXPECT_FLOAT_EQ(rect->sizeDelta.y, 40.0f);
        EXPECT_EQ(rect->pivot, (Vec2{0, 1}));
    }
    // Without a layout above, a row keeps its template's size.
    Object& loose = e.scene().instantiate(rowTemplate(), {});
    e.frame();
    EXPECT_FLOAT_EQ(loose.get<RectTransform>()->sizeDelta.x, 300.0f);
}

TEST_F(ListFixture, HidingClearsTheRowsAndTheBackControlHidesThePanel) {
    auto five = entries(5);
    list->OnLeaderboardUpdated(&five);
    // The rows are cleared within this call, and no frame runs before the check.
    panel->setActive(false);
    EXPECT_TRUE(rows().empty());
    EXPECT_NE(layout->object().findChild("Header"), nullptr);
    panel->setActive(true);
    list->BackbutttonTouched();
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(ListFixture, EachShowingSubscribesOnceToTheController) {
    Object& c = e.scene().create("Controller");
    c.add<LB_GetAllScores>();
    auto& controller = c.add<LB_Controller>();
    // The instance is set as soon as the component is added, without a frame, so the showings
    // below can find it.
    ASSERT_EQ(LB_Controller::instance.get(), &controller);
    // Shown before the controller came: no subscription yet.
    EXPECT_FALSE(list->subscribed());
    // The panel subscribes when it is shown and does not look for a controller later, so it has to
    // be hidden and shown again. The second round would leave two subscriptions if hiding did not
    // end the first.
    panel->setActive(false);
    panel->setActive(true);
    panel->setActive(false);
    panel->setActive(true);
    EXPECT_TRUE(list->subscribed());
    EXPECT_EQ(LB_Controller::OnUpdatedScores.count(*list, 1), 1u);
    // One report of the all-scores event: one fill (a second would leave dying rows).
    auto four = entries(4);
    LB_Controller::OnUpdatedScores.invoke(&four);
    int tagged = 0;
    for (Object* child : layout->object().children()) tagged += child->hasTag(Tag::of(kRowTag)) ? 1 : 0;
    // No frame has run since the event, so the rows of a first fill would still be counted: two
    // fills would give 8.
    EXPECT_EQ(tagged, 4);
    panel->setActive(false);
    EXPECT_FALSE(list->subscribed());
    EXPECT_EQ(LB_Controller::OnUpdatedScores.count(*list, 1), 0u);
}
