// SPDX-License-Identifier: MIT
// The real menu scene: its widgets wired to the manager, the maps under their display
// names, the link to the shipped how-to-play page, the guarded reset, a battle started
// on its own, and a layout that fits every screen shape with finger-sized buttons.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/quiet_engine.h"
#include "tests/support/shared_content.h"
#include "battle/game_manager.h"
#include "content/content.h"
#include "content/scenes.h"
#include "engine/ui.h"
#include "menu/audio_manager.h"
#include "menu/menu_manager.h"
#include "ranking/ui_demo_leaderboard.h"

using namespace engine;
using menu::MenuManager;

namespace {

MenuManager& shownManager(Engine& e) { return *e.scene().findAll<MenuManager>().back(); }

// By name, shown or hidden.
Object& widget(Engine& e, const std::string& name) {
    for (auto& o : e.scene().objects())
        if (o->name() == name) return *o;
    throw std::runtime_error("no widget " + name);
}

Button& buttonIn(Engine& e, const std::string& path) {
    Object* o = e.scene().find(path.substr(0, path.find('/')));
    if (o && path.find('/') != std::string::npos) o = o->findChild(path.substr(path.find('/') + 1));
    if (!o || !o->get<Button>()) throw std::runtime_error("no button " + path);
    return *o->get<Button>();
}

TEST(MenuScene, EveryWidgetOfTheManagerIsWiredAndTheMapsShowTheirNames) {
    Engine e(quiet());
    content::installContent(e, zbtest::sharedContent());
    e.loadSceneNow("Menu");
    e.frame();
    MenuManager& m = shownManager(e);
    EXPECT_EQ(MenuManager::instance.get(), &m);
    for (auto* label : {&m.scene01HighScore, &m.scene02HighScore, &m.scene01MaxRound, &m.scene02MaxRound})
        EXPECT_EQ((*label)->text, "0");
    EXPECT_EQ(m.Scene01IsFinished->text, "Scene01 Is not Completed");
    EXPECT_EQ(m.Scene02IsFinished->text, "Scene02 Is not Completed");
    ASSERT_TRUE(m.scene02Btn);
    EXPECT_FALSE(m.scene02Btn->clickable());
    for (auto* o : {&m.soundXtext, &m.soundXtextM, &m.panelRanking}) {
        ASSERT_TRUE(*o);
        EXPECT_FALSE((*o)->activeSelf());
    }
    ASSERT_TRUE(m.titleRanking);
    // Showing the menu reads the ranking the panel will open on, titled already.
    EXPECT_EQ(m.titleRanking->get<Text>()->text, "RANKING CAMPO VERDE");
    EXPECT_EQ(widget(e, "Map Scene01").findChild("Name")->get<Text>()->text, "Campo Verde");
    EXPECT_EQ(widget(e, "Map Scene02").findChild("Name")->get<Text>()->text, "Savana");
    // The two off markers are different pictures.
    EXPECT_NE(m.soundXtext->get<UiImage>()->sprite, m.soundXtextM->get<UiImage>()->sprite);
    EXPECT_EQ(e.audio().playCount("Music"), 1);

    buttonIn(e, "RankingButton").click();
    EXPECT_TRUE(m.panelRanking->activeSelf());
    m.panelRanking->findChild("Panel/Close")->get<Button>()->click();
    EXPECT_FALSE(m.panelRanking->activeSelf());
    buttonIn(e, "Map Scene01/Play").click();
    e.frame();
    EXPECT_EQ(e.sceneName(), "Scene01");
}

TEST(MenuScene, TheLinkOpensTheShippedHowToPlayPageUnlessTheConfigNamesAnother) {
    {
        Engine e(quiet());
        content::installContent(e, zbtest::sharedContent());
        e.loadSceneNow("Menu");
        buttonIn(e, "HelpButton").click();
        ASSERT_EQ(e.platform().openedUrls().size(), 1u);
        const std::string url = e.platform().openedUrls()[0];
        EXPECT_EQ(url, content::fileUrl(content::defaultDataDir() + "/como-jogar.html"));
        EXPECT_TRUE(std::filesystem::exists(content::defaultDataDir() + "/como-jogar.html"));
    }
    {
        Engine e(quiet());
        content::ContentOptions options = zbtest::sharedContent();
        options.menuLinkUrl = "https://example.org/ajuda";
        content::installContent(e, options);
        e.loadSceneNow("Menu");
        buttonIn(e, "HelpButton").click();
        ASSERT_EQ(e.platform().openedUrls().size(), 1u);
        EXPECT_EQ(e.platform().openedUrls()[0], "https://example.org/ajuda");
    }
}

TEST(MenuScene, FileUrlsEscapeWhatAUrlCannotHold) {
    EXPECT_EQ(content::fileUrl("/usr/share/zamborel/como-jogar.html"), "file:///usr/share/zamborel/como-jogar.html");
    EXPECT_EQ(content::fileUrl("/home/ana/Jogos Meus/#1?/ç.html"),
              "file:///home/ana/Jogos%20Meus/%231%3F/%C3%A7.html");
}

TEST(MenuScene, ResetAsksFirstAndCannotBeConfirmedByAStrayOrDoubleTap) {
    Engine e(quiet());
    content::installContent(e, zbtest::sharedContent());
    e.loadSceneNow("Menu");
    e.frame();
    e.settings().setInt("Scene01HighScore", 500);
    Button& reset = buttonIn(e, "ResetButton");
    Object& panel = widget(e, "ResetPanel");
    EXPECT_FALSE(panel.activeSelf());
    reset.click();
    ASSERT_TRUE(panel.activeSelf());
    Button& confirm = *panel.findChild("Panel/Confirm")->get<Button>();
    // A second tap right away finds the erase button not yet armed.
    confirm.click();
    e.frame();
    EXPECT_EQ(e.settings().getInt("Scene01HighScore"), 500);
    // The cancel keeps everything.
    panel.findChild("Panel/Cancel")->get<Button>()->click();
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_EQ(e.settings().getInt("Scene01HighScore"), 500);
    // Armed after a moment, whatever the time scale.
    reset.click();
    e.setTimeScale(0);
    e.frames(60);
    ASSERT_TRUE(confirm.clickable());
    confirm.click();
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_FALSE(e.settings().hasKey("Scene01HighScore"));
    e.frame();
    EXPECT_EQ(shownManager(e).scene01HighScore->text, "0");
}

TEST(MenuScene, ABattleStartedOnItsOwnMakesTheKeptManagerWhichUnlocksTheSecondMap) {
    Engine e(quiet());
    content::installContent(e, zbtest::sharedContent());
    e.loadSceneNow("Scene01");
    e.frame();
    MenuManager* kept = MenuManager::instance.get();
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->object().keptAcrossLoads());
    EXPECT_EQ(kept->scene01HighScore, nullptr);
    EXPECT_TRUE(e.ads().calls().empty());  // no banner over a battle
    EXPECT_EQ(e.scene().findAll<menu::AudioManager>().size(), 1u);

    e.settings().setInt("Scene01Completed", 1);
    e.frame();
    EXPECT_EQ(e.settings().getInt("UnlockScene02"), 1);

    e.loadScene("Menu");
    e.frame();
    EXPECT_EQ(MenuManager::instance.get(), kept);
    EXPECT_EQ(e.scene().findAll<MenuManager>().size(), 2u);
    EXPECT_TRUE(shownManager(e).scene02Btn->clickable());
    EXPECT_EQ(shownManager(e).Scene01IsFinished->text, "Scene01 Is Completed");
}

// Every control of the menu and of its panels, on a screen of the given size: inside
// the screen and above the banner strip, none on top of another, no label on a control
// that is not its own, and each at least a finger wide.
struct ScreenCase {
    int width, height;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class MenuLayoutTest : public ::testing::TestWithParam<ScreenCase> {};

// More than rounding's half pixel in common.
bool overlap(const Rect& a, const Rect& b) {
    const float e = 0.5f;
    return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}

bool inside(const Object& o, const Object& ancestor) {
    for (const Object* p = &o; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

void checkControls(const Object& root, const ScreenCase& c, float bottomLimit) {
    std::vector<Object*> buttons, labels;
    std::vector<Object*> all;
    root.collectHierarchy(all, false);
    for (Object* o : all) {
        if (o->get<Button>()) buttons.push_back(o);
        else if (Text* t = o->get<Text>(); t && !t->text.empty()) labels.push_back(o);
    }
    ASSERT_FALSE(buttons.empty());
    const float finger = 48.0f * static_cast<float>(std::min(c.width, c.height)) / 360.0f;
    for (Object* b : buttons) {
        Rect r = b->get<RectTransform>()->screenRect();
        SCOPED_TRACE(b->name());
        EXPECT_GE(r.x, 0.0f);
        EXPECT_GE(r.y, 0.0f);
        EXPECT_LE(r.x + r.w, static_cast<float>(c.width) + 0.01f);
        EXPECT_LE(r.y + r.h, bottomLimit + 0.01f);
        // The banner's room costs a little of the height on wide screens, and a square
        // one trades some size for fitting both cards side by side.
        EXPECT_GE(std::min(r.w, r.h), finger * 0.8f);
        if (c.height == 360) {
            EXPECT_GE(std::min(r.w, r.h), 48.0f - 0.01f);
        }
        for (Object* other : buttons) {
            if (other != b) {
                EXPECT_FALSE(overlap(r, other->get<RectTransform>()->screenRect())) << other->name();
            }
        }
        for (Object* l : labels) {
            if (!inside(*l, *b)) {
                EXPECT_FALSE(overlap(r, l->get<RectTransform>()->screenRect()))
                    << l->name() << " of " << l->parent()->name();
            }
        }
    }
    for (Object* l : labels) {
        Rect r = l->get<RectTransform>()->screenRect();
        SCOPED_TRACE(l->name() + " of " + l->parent()->name());
        EXPECT_GE(r.x, -0.01f);
        EXPECT_LE(r.x + r.w, static_cast<float>(c.width) + 0.01f);
        for (Object* other : labels) {
            if (other != l && !inside(*other, *l) && !inside(*l, *other)) {
                EXPECT_FALSE(overlap(r, other->get<RectTransform>()->screenRect())) << other->name();
            }
        }
    }
}

void checkMenuLayout(const ScreenCase& c, bool canQuit) {
    auto platform = std::make_unique<Platform>();
    platform->setCanQuit(canQuit);
    Engine e(quiet(), std::move(platform));
    e.platform().setScreenSize(c.width, c.height);
    content::installContent(e, zbtest::sharedContent());
    e.loadSceneNow("Menu");
    e.frame();
    Object& canvas = widget(e, "Canvas");
    const float banner = kSmartBannerHeight * canvas.get<Canvas>()->scaleFactor();
    const float bottom = static_cast<float>(c.height) - banner;
    {
        SCOPED_TRACE("menu");
        checkControls(canvas, c, bottom);
        EXPECT_EQ(e.scene().find("QuitButton") != nullptr, canQuit);
        // The toolbar stays centred on the screen without it.
        float left = 1e9f, right = -1e9f;
        for (const char* name : {"SoundButton", "ResetButton", "QuitButton"}) {
            if (Object* o = e.scene().find(name)) {
                const Rect r = o->get<RectTransform>()->screenRect();
                left = std::min(left, r.x);
                right = std::max(right, r.x + r.w);
            }
        }
        if (c.width > c.height) {
            EXPECT_NEAR(left + right, static_cast<float>(c.width), 2.0f);
        }
    }
    MenuManager& m = shownManager(e);
    m.OpenRanking(true);
    // A full top ten, with the longest name the new-score panel lets a player type.
    std::vector<ranking::LB_Entry> ten;
    for (int i = 0; i < 10; ++i) ten.push_back({2000000000 - i, "WWWWWWWWWWWWWWW" + std::to_string(i % 10)});
    m.panelRanking->get<ranking::UI_DemoLeaderboard>()->OnLeaderboardUpdated(&ten);
    e.frame();
    {
        SCOPED_TRACE("ranking panel");
        checkControls(*m.panelRanking, c, bottom);
        // Every row, its backing and its score among them, stays on the panel.
        const Rect panel = m.panelRanking->findChild("Panel")->get<RectTransform>()->screenRect();
        std::vector<Object*> all;
        m.panelRanking->collectHierarchy(all, false);
        int rows = 0;
        for (Object* o : all) {
            if (o->hasTag(Tag::of(ranking::kRowTag))) ++rows;
            if (!o->get<UiImage>() && !o->get<Text>()) continue;
            if (o->name() == "Backdrop") continue;  // dims the whole screen on purpose
            const Rect r = o->get<RectTransform>()->screenRect();
            SCOPED_TRACE(o->name() + " of " + o->parent()->name());
            EXPECT_GE(r.x, panel.x - 0.5f);
            EXPECT_LE(r.x + r.w, panel.x + panel.w + 0.5f);
            EXPECT_GE(r.y, panel.y - 0.5f);
            EXPECT_LE(r.y + r.h, panel.y + panel.h + 0.5f);
        }
        EXPECT_EQ(rows, 10);
    }
    m.OpenRanking(false);
    buttonIn(e, "ResetButton").click();
    {
        SCOPED_TRACE("reset panel");
        checkControls(widget(e, "ResetPanel"), c, bottom);
    }
}

TEST_P(MenuLayoutTest, ControlsFitTheScreenWithoutOverlapAndAreFingerSized) {
    for (bool canQuit : {true, false}) {
        // A page cannot close itself: its menu has no SAIR, and the rest still fits.
        SCOPED_TRACE(canQuit ? "can quit" : "cannot quit");
        checkMenuLayout(GetParam(), canQuit);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuLayoutTest,
                         ::testing::Values(ScreenCase{1280, 720}, ScreenCase{800, 600}, ScreenCase{2560, 1080},
                                           ScreenCase{640, 360}, ScreenCase{720, 1280}, ScreenCase{900, 900},
                                           ScreenCase{1080, 1920}),
                         [](const auto& i) { return std::to_string(i.param.width) + "x" + std::to_string(i.param.height); });

}  // namespace
