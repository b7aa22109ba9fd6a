// SPDX-License-Identifier: MIT
// The window's own screens, driven by taps as a player would: the advert banner, the
// interstitial and the rewarded video with its countdown and skip, the debug line, and
// the desktop share panel with its picture, copy and close, and the page's share notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/quiet_engine.h"
#include "tests/support/temp_dir.h"
#include "engine/engine.h"
#include "engine/image_io.h"
#include "engine/in_game_ads.h"
#include "engine/page_share.h"
#include "engine/share_panel.h"
#include "engine/ui.h"

using namespace engine;

namespace {

// A 4 by 4 picture has 16 pixels of four bytes, hence 64. The same shade fills all of them, alpha
// included.
std::shared_ptr<const Sprite> square(std::uint8_t shade) {
    auto image = std::make_shared<Image>();
    image->width = image->height = 4;
    image->rgba.assign(64, shade);
    auto s = std::make_shared<Sprite>();
    s->image = image;
    return s;
}

// A scene with one full-screen button underneath everything, counting its clicks.
class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override { buildScene(); }
    // Besides the set-up, the scene-load test uses this as the loader of its second scene. It
    // therefore resets clicks, so counts start from zero in the scene that was loaded.
    void buildScene() {
        Scene& s = engine.scene();
        Object& canvas = s.create("Game");
        canvas.add<Canvas>();
        canvas.add<RectTransform>();
        canvas.add<HitTester>();
        Object& under = s.create("Under", &canvas);
        // Stretched over the whole canvas, the button gets whatever tap no overlay takes. That
        // makes clicks the measure of whether a tap reached the game.
        under.add<RectTransform>().stretch();
        under.add<UiImage>();
        Button& b = under.add<Button>();
        clicks = 0;
        b.addListener(nullptr, [this] { ++clicks; });
    }
    // The press and the release get a frame each, so the engine sees the pointer down before it
    // sees it up. A tap therefore also moves the game on by two frames, which the timed tests have
    // to allow for.
    void tap(float x, float y) {
        engine.input().pointerDown({x, y});
        engine.frame();
        engine.input().pointerUp({x, y});
        engine.frame();
    }
    // A null root gives null, so a layer that does not exist yet, or no longer does, can be passed
    // straight in and the result checked by the caller.
    Object* find(Object* root, const std::string& path) { return root ? root->findChild(path) : nullptr; }
    Rect rectOf(Object* o) { return o->get<RectTransform>()->screenRect(); }
    void tapCentre(Object* o) {
        Vec2 c = rectOf(o).centre();
        tap(c.x, c.y);
    }
    // The engine takes ownership and the test keeps a plain reference, which must not be used
    // after another call replaces the adverts. Two promotions are supplied so that a tap on the
    // banner has a different one to move on to.
    InGameAds& useAds() {
        auto ads = std::make_unique<InGameAds>(
            engine, std::vector<Promotion>{{"SAVANA", "o segundo mapa", square(10)}, {"BAZUCA", "arrasa", square(90)}});
        InGameAds& ref = *ads;
        engine.setAds(std::move(ads));
        return ref;
    }

    Engine engine{quiet()};
    int clicks = 0;
};

TEST_F(OverlayTest, TheBannerIsAStripAcrossTheBottomThatTakesTapsOnlyOnItself) {
    InGameAds& ads = useAds();
    ads.initialize();
    ads.showBanner(BannerPosition::Bottom, BannerSize::Smart);
    engine.frame();
    Object* banner = find(ads.layer(), "Banner");
    ASSERT_NE(banner, nullptr);
    Rect r = rectOf(banner);
    EXPECT_FLOAT_EQ(r.x, 0);
    EXPECT_FLOAT_EQ(r.w, 1280);
    // y grows downwards, so a strip whose top plus height is 720 touches the bottom edge of the
    // 1280 by 720 screen.
    EXPECT_FLOAT_EQ(r.y + r.h, 720);
    EXPECT_FLOAT_EQ(r.h, kSmartBannerHeight);  // 720 units across the shorter side of 720 px
    // A banner does not count as an open overlay: the game goes on above it.
    EXPECT_FALSE(ads.overlayOpen());
    Text* text = banner->findChild("Text")->get<Text>();
    // This is a copy because the tap changes the text of the same object in place. A reference
    // would change with it and the comparison below would fail.
    const std::string first = text->text;
    EXPECT_NE(first.find("SAVANA"), std::string::npos);

    tap(640, 700);  // on the strip: the next promotion, not the game
    EXPECT_EQ(clicks, 0);
    EXPECT_NE(text->text, first);
    tap(640, 300);  // above it: the game
    EXPECT_EQ(clicks, 1);
    // Only the requests made by the game are listed. The tap that changed the promotion adds
    // nothing.
    EXPECT_EQ(ads.calls(), (std::vector<std::string>{"initialize", "banner Bottom Smart"}));
}

TEST_F(OverlayTest, TheInterstitialCoversTheGameUntilClosed) {
    InGameAds& ads = useAds();
    int closed = 0;
    ads.showInterstitial([&] { ++closed; });
    engine.frame();
    ASSERT_TRUE(ads.overlayOpen());
    tap(200, 600);
    EXPECT_EQ(clicks, 0) << "the game under an advert takes no taps";
    Object* card = find(ads.layer(), "Interstitial/Card");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild("Headline")->get<Text>()->text, "SAVANA");
    tapCentre(card->findChild("Close"));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ads.overlayOpen());
    // The advert counts as closed straight after the tap, but its objects are looked for only
    // after one more frame.
    engine.frame();
    EXPECT_EQ(find(ads.layer(), "Interstitial"), nullptr);
    // The same point as before now reaches the button, which shows that it was the advert, and not
    // the position, that kept the first tap from the game.
    tap(200, 600);
    EXPECT_EQ(clicks, 1);
}

TEST_F(OverlayTest, TheRewardedVideoCountsDownInRealTimeThenReportsCompleted) {
    // Both scales would expose a countdown that ran on game time: at 0 it would never move, and at
    // 2 it would finish in half the time.
    for (float scale : {0.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        InGameAds& ads = useAds();
        engine.setTimeScale(scale);
        std::vector<std::pair<bool, std::string>> outcomes;
        ads.showRewardedVideo([&](bool completed, const std::string& who) { outcomes.emplace_back(completed, who); });
        engine.frame();
        Object* countdown = find(ads.layer(), "RewardedVideo/Countdown");
        ASSERT_NE(countdown, nullptr);
        EXPECT_EQ(countdown->get<Text>()->text, "Recompensa em 5 s");
        // Five seconds of drawn frames, whatever the time scale.
        engine.frames(60 * 4);
        // 240 frames at 60 a second are four of the five seconds, so one is left and the callback
        // must still be silent.
        EXPECT_EQ(countdown->get<Text>()->text, "Recompensa em 1 s");
        EXPECT_TRUE(outcomes.empty());
        // 240 + 62 = 302 frames, just past the 300 that make five seconds. The outcome must have
        // come by now, and only once.
        engine.frames(62);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_TRUE(outcomes[0].first);
        EXPECT_EQ(outcomes[0].second, "ZAMBOREL");
        EXPECT_FALSE(ads.overlayOpen());
        engine.setTimeScale(1);
        engine.frame();
    }
}

TEST_F(OverlayTest, SkippingTheVideoReportsNotCompletedAndWaitingAdvertsFollow) {
    InGameAds& ads = useAds();
    std::vector<bool> outcomes;
    int closed = 0;
    ads.showRewardedVideo([&](bool completed, const std::string&) { outcomes.push_back(completed); });
    // Asked for while the video is up, so it has to wait its turn instead of covering the video or
    // being dropped.
    ads.showInterstitial([&] { ++closed; });
    // Half a second, far short of the five the video lasts, so it is the skip that ends it and not
    // the countdown.
    engine.frames(30);
    Object* skip = find(ads.layer(), "RewardedVideo/Skip");
    ASSERT_NE(skip, nullptr);
    Rect r = rectOf(skip);
    EXPECT_GE(std::min(r.w, r.h), 96.0f);  // 48 px on a 360-px-high phone, twice here
    tapCentre(skip);
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    // The interstitial was waiting for the video.
    EXPECT_TRUE(ads.overlayOpen());
    EXPECT_NE(find(ads.layer(), "Interstitial"), nullptr);
    // Both requests are listed in the order they were made, although the second advert had to wait
    // to be shown.
    EXPECT_EQ(ads.calls(), (std::vector<std::string>{"rewarded with callback", "interstitial with close callback"}));
}

TEST_F(OverlayTest, ADebugFlagShowsTheDebugTextInAnyScene) {
    InGameAds& ads = useAds();
    engine.frame();
    // The layer is made on demand: with no advert shown and the flag off, a frame leaves none
    // behind.
    EXPECT_EQ(ads.layer(), nullptr);
    ads.debug = true;
    ads.debugText = "Closed rewarded from: ZAMBOREL -> Completed False";
    engine.frames(2);
    Object* line = find(ads.layer(), "Debug");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->activeSelf());
    EXPECT_EQ(line->get<Text>()->text, ads.debugText);
    // Clearing the flag hides the line and does not destroy it, so the pointer found above is
    // still the one to ask.
    ads.debug = false;
    engine.frame();
    EXPECT_FALSE(line->activeSelf());
}

TEST_F(OverlayTest, ASceneLoadTakesTheAdvertsAwayWithoutCallingBack) {
    // The loader builds the same scene again, with a new button counting into the same clicks.
    engine.registerScene("Other", [this](Engine&) { buildScene(); });
    InGameAds& ads = useAds();
    bool called = false;
    ads.showBanner(BannerPosition::Bottom, BannerSize::Smart);
    ads.showRewardedVideo([&](bool, const std::string&) { called = true; });
    engine.frame();
    engine.loadScene("Other");
    // 400 frames are more than six seconds, past the video's five. A countdown that outlived its
    // scene would have called back by now.
    engine.frames(400);
    EXPECT_EQ(ads.layer(), nullptr);
    EXPECT_FALSE(ads.overlayOpen());
    EXPECT_FALSE(called);
    // This point lay on the banner's strip, so a click here shows that the strip went with the old
    // scene.
    tap(640, 700);
    EXPECT_EQ(clicks, 1);
}

// ---- the desktop share panel ---------------------------------------------------------

class SharePanelTest : public OverlayTest {
protected:
    // The engine owns the panel. The reference returned is good until another share sheet is set.
    SharePanel& usePanel() {
        auto p = std::make_unique<SharePanel>(engine, OverlayStyle{});
        SharePanel& ref = *p;
        engine.setShareSheet(std::move(p));
        return ref;
    }
    zbtest::TempFolder folder{"zb_sharepanel"};
};

TEST_F(SharePanelTest, ShowsThePictureTheMessageAndTheLinkAndCopiesThemBoth) {
    SharePanel& sheet = usePanel();
    // The size is deliberately unlike the 4 by 4 promotion pictures, and the width and height
    // differ, so the checks below can tell that this very file was loaded the right way round.
    Image shot;
    shot.width = 32;
    shot.height = 18;
    shot.rgba.assign(32 * 18 * 4, 255);
    const std::string file = folder.file("shared img.png");
    ASSERT_TRUE(writePng(shot, file, false));
    // The fields are filled by position: the picture's file, one left empty throughout these
    // tests, the subject, the message, the link, and the reason when there is no picture.
    sheet.share({file, "", "Subject goes here", "JÁ VIU ZAMBOREL?", "https://loja.example/z", ""});
    engine.frame();
    Object* panel = sheet.panel();
    ASSERT_NE(panel, nullptr);
    auto text = [&](const char* name) { return panel->findChild(std::string("Panel/") + name)->get<Text>()->text; };
    EXPECT_EQ(text("Message"), "JÁ VIU ZAMBOREL?");
    EXPECT_EQ(text("Link"), "https://loja.example/z");
    // The subject is for sheets that mail it and the file's place is the game's: a
    // player reads neither.
    EXPECT_EQ(panel->findChild("Panel/Subject"), nullptr);
    EXPECT_EQ(text("Note"), "");
    // Every text under the panel is searched, not just the ones known by name, so a subject or a
    // path shown in some other label is caught too.
    for (Text* t : panel->getAllInChildren<Text>()) {
        EXPECT_EQ(t->text.find("Subject goes here"), std::string::npos);
        EXPECT_EQ(t->text.find(folder.path().string()), std::string::npos) << t->text;
    }
    UiImage* picture = panel->findChild("Panel/Picture")->get<UiImage>();
    ASSERT_TRUE(picture->sprite);
    EXPECT_EQ(picture->sprite->image->width, 32);
    EXPECT_EQ(picture->sprite->image->height, 18);

    tap(100, 100);  // the game under the panel takes no taps
    EXPECT_EQ(clicks, 0);
    tapCentre(panel->findChild("Panel/Copy"));
    // The message and the link are joined by a single space.
    EXPECT_EQ(engine.platform().clipboardText(), "JÁ VIU ZAMBOREL? https://loja.example/z");
    EXPECT_EQ(panel->findChild("Panel/Copy/Text")->get<Text>()->text, "COPIADO!");
    tapCentre(panel->findChild("Panel/Close"));
    EXPECT_FALSE(sheet.open());
    // The same point that was blocked before now clicks the game, so closing really removed what
    // was in the way.
    tap(100, 100);
    EXPECT_EQ(clicks, 1);
    // The share stays on record after its panel has closed.
    EXPECT_EQ(sheet.shared().size(), 1u);
}

TEST_F(SharePanelTest, APictureThatWasNotSavedShowsWhyAndANewShareReplacesThePanel) {
    SharePanel& sheet = usePanel();
    sheet.share({"", "", "Subject goes here", "JÁ VIU ZAMBOREL?", "", "Não foi possível guardar a imagem."});
    engine.frame();
    Object* first = sheet.panel();
    ASSERT_NE(first, nullptr);
    // With no file there is no sprite, and the reason given in the request is shown in the
    // picture's place.
    EXPECT_FALSE(first->findChild("Panel/Picture")->get<UiImage>()->sprite);
    EXPECT_EQ(first->findChild("Panel/Picture/Problem")->get<Text>()->text, "Não foi possível guardar a imagem.");
    sheet.share({"", "", "Subject goes here", "JÁ VIU ZAMBOREL?", "", "outra"});
    engine.frame();
    int panels = 0;
    // The whole scene is counted because sheet.panel() only gives the current one and could not
    // reveal an old panel left behind. The pointer to the first panel is not used after the second
    // share, which replaces it.
    for (auto& o : engine.scene().objects()) panels += o->name() == "SharePanel" ? 1 : 0;
    EXPECT_EQ(panels, 1);
    // The copy without a link is the message alone.
    tapCentre(sheet.panel()->findChild("Panel/Copy"));
    EXPECT_EQ(engine.platform().clipboardText(), "JÁ VIU ZAMBOREL?");
}

// ---- the page's share sheet -----------------------------------------------------------

// The page as the sheet sees it: what it was handed, and answers the test gives back.
class FakeSharePage final : public SharePage {
public:
    // The sheet owns this page, so the test keeps no hold on it and works through these two
    // vectors, which belong to the test: it reads what was handed over and queues the answers.
    std::vector<PageShare>* handed;
    std::vector<PageShareOutcome>* answers;
    FakeSharePage(std::vector<PageShare>& h, std::vector<PageShareOutcome>& a) : handed(&h), answers(&a) {}
    // The share is only noted down. No answer follows until the test queues one, so the time
    // before the page answers can be tested as well.
    void share(const PageShare& s) override { handed->push_back(s); }
    // The swap gives the queued answers out once and leaves the queue empty. An answer that should
    // come twice has to be queued twice.
    std::vector<PageShareOutcome> finished() override {
        std::vector<PageShareOutcome> out;
        out.swap(*answers);
        return out;
    }
};

class PageShareTest : public OverlayTest {
protected:
    PageShareSheet& useSheet() {
        auto p = std::make_unique<PageShareSheet>(engine, std::make_unique<FakeSharePage>(handed, answers),
                                                  OverlayStyle{});
        PageShareSheet& ref = *p;
        engine.setShareSheet(std::move(p));
        return ref;
    }
    std::string savedPicture() {
        Image shot;
        shot.width = 32;
        shot.height = 18;
        shot.rgba.assign(32 * 18 * 4, 200);
        const std::string file = folder.file("shared img.png");
        // An ASSERT cannot be used here: it returns without a value, and this function returns a
        // string.
        EXPECT_TRUE(writePng(shot, file, false));
        return file;
    }
    // No notice reads as an empty string, in which no search finds anything. A check that some
    // words are absent would then pass for the wrong reason, so the notice has to be asserted
    // first.
    std::string noticeText(PageShareSheet& sheet) {
        Object* n = sheet.notice();
        return n ? n->findChild("Panel/Text")->get<Text>()->text : std::string();
    }
    std::vector<PageShare> handed;
    std::vector<PageShareOutcome> answers;
    zbtest::TempFolder folder{"zb_pageshare"};
};

TEST_F(PageShareTest, ThePageGetsThePictureAsWrittenAndTheMessageAsOneLine) {
    PageShareSheet& sheet = useSheet();
    const std::string file = savedPicture();
    sheet.share({file, "", "Subject goes here", "JÁ VIU ZAMBOREL?", "https://loja.example/z", ""});
    ASSERT_EQ(handed.size(), 1u);
    const PageShare& s = handed[0];
    EXPECT_EQ(s.fileName, "shared img.png");
    EXPECT_EQ(s.title, "Subject goes here");
    EXPECT_EQ(s.text, "JÁ VIU ZAMBOREL? https://loja.example/z");
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A PNG file opens with a signature of eight bytes, so more than that means there was
    // something to read. Two empty vectors would otherwise compare equal below.
    ASSERT_GT(written.size(), 8u);
    // The bytes must match the file exactly: the picture is passed on as written, not encoded
    // again.
    EXPECT_EQ(s.png, written);
    EXPECT_EQ(sheet.shared().size(), 1u);
    // Nothing is said before the page answers.
    engine.frame();
    EXPECT_EQ(sheet.notice(), nullptr);
}

// What the notice says for each way the page could go, and for how long it stays.
TEST_F(PageShareTest, TheNoticeSaysWhatThePageDid) {
    struct Case {
        const char* name;
        bool picture;
        const char* problem;
        // In order: the share's id, whether the browser's sheet took it, whether the picture was
        // downloaded, whether the message was copied. The id is left 0 in the table and filled in
        // once the share has one.
        PageShareOutcome outcome;
        std::vector<std::string> says;  // empty: no notice at all
        double seconds;
    };
    // The notice must carry this full line wherever the copy failed, so the player can still take
    // the message from the screen. Those are also the rows with the longer time.
    const std::string link = "JÁ VIU ZAMBOREL? https://loja.example/z";
    const std::vector<Case> cases = {
        {"the browser's sheet took it", true, "", {0, true, false, false}, {}, 0},
        {"downloaded and copied", true, "", {0, false, true, true},
         {"Imagem descarregada como \"shared img.png\".", "Mensagem copiada"}, PageShareSheet::kNoticeSeconds},
        {"downloaded, the clipboard refused", true, "", {0, false, true, false},
         {"Imagem descarregada", "não deixou copiar", link}, PageShareSheet::kLongNoticeSeconds},
        {"the download refused", true, "", {0, false, false, true},
         {"não deixou descarregar a imagem", "Mensagem copiada"}, PageShareSheet::kNoticeSeconds},
        {"no picture, copied", false, "Não foi possível capturar o ecrã.", {0, false, false, true},
         {"Não foi possível capturar o ecrã.", "Mensagem copiada"}, PageShareSheet::kNoticeSeconds},
        {"no picture, nothing copied", false, "Não foi possível capturar o ecrã.", {0, false, false, false},
         {"Não foi possível capturar o ecrã.", link}, PageShareSheet::kLongNoticeSeconds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector is shared by all the rows, so it is emptied for handed[0] to be this row's
        // share.
        handed.clear();
        PageShareSheet& sheet = useSheet();
        sheet.share({c.picture ? savedPicture() : "", "", "Subject goes here", "JÁ VIU ZAMBOREL?",
                     "https://loja.example/z", c.problem});
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0].png.empty(), !c.picture);
        PageShareOutcome o = c.outcome;
        // Answers are matched to shares by id, and the sheet gives the id out only when it hands
        // the share over.
        o.id = handed[0].id;
        answers.push_back(o);
        engine.frame();
        engine.frame();
        // When the browser's own sheet took the share there is nothing to tell, so the timing
        // checks below do not apply.
        if (c.says.empty()) {
            EXPECT_EQ(sheet.notice(), nullptr);
            continue;
        }
        ASSERT_NE(sheet.notice(), nullptr);
        for (const std::string& part : c.says) EXPECT_NE(noticeText(sheet).find(part), std::string::npos) << part;
        EXPECT_FALSE(sheet.open()) << "the game goes on under the notice";
        // It stays its time, at a stopped game's time scale too, then goes by itself.
        engine.setTimeScale(0);
        // The notice's time in frames, N. Two frames have already run, so the first check falls at
        // N - 8, when it must still be there, and the second at N + 12, when it must be gone.
        const int frames = static_cast<int>(c.seconds * 60);
        engine.frames(frames - 10);
        EXPECT_NE(sheet.notice(), nullptr);
        engine.frames(20);
        EXPECT_EQ(sheet.notice(), nullptr);
        engine.setTimeScale(1);
    }
}

TEST_F(PageShareTest, ATapPutsTheNoticeAwayAndAStrayAnswerSaysNothing) {
    PageShareSheet& sheet = useSheet();
    sheet.share({savedPicture(), "", "Subject goes here", "JÁ VIU ZAMBOREL?", "", ""});
    answers.push_back({handed[0].id, false, true, true});
    // This answer says the copy was refused, which would bring up "não deixou" in the notice. The
    // absence of those words below is what shows that an unknown id is ignored.
    answers.push_back({handed[0].id + 100, false, true, false});  // no such share
    engine.frame();
    ASSERT_NE(sheet.notice(), nullptr);
    EXPECT_EQ(noticeText(sheet).find("não deixou"), std::string::npos);
    // The tap lands on the notice, not on the game under it.
    tapCentre(sheet.notice()->findChild("Panel"));
    EXPECT_EQ(sheet.notice(), nullptr);
    EXPECT_EQ(clicks, 0);
    tap(640, 600);
    EXPECT_EQ(clicks, 1);
    // An answer that comes twice is said once.
    answers.push_back({handed[0].id, false, true, true});
    engine.frame();
    // The first answer settled the share, so the repeat must not bring back a notice the player
    // has already put away.
    EXPECT_EQ(sheet.notice(), nullptr);
}

// A browser that opens its sheet only inside a gesture: the notice asks for a tap, the
// page opens the sheet in it, and its second answer settles the share.
TEST_F(PageShareTest, ASheetThatWantsAGestureIsOpenedAtATapOnTheNotice) {
    PageShareSheet& sheet = useSheet();
    sheet.share({savedPicture(), "", "Subject goes here", "JÁ VIU ZAMBOREL?", "", ""});
    const int id = handed.at(0).id;
    // None of the three outcomes is set, only needsTap. The share is therefore not settled yet,
    // and the same id can be answered again below.
    PageShareOutcome wait{id, false, false, false};
    wait.needsTap = true;
    answers.push_back(wait);
    engine.frame();
    ASSERT_NE(sheet.notice(), nullptr);
    EXPECT_NE(noticeText(sheet).find("Toca aqui para abrir a partilha."), std::string::npos);
    const Vec2 on = rectOf(sheet.notice()->findChild("Panel/Text")).centre();
    // The two points are where the finger went down and where it came up. Both have to be on the
    // notice.
    EXPECT_TRUE(sheet.tapOpensSheet(on, on));
    EXPECT_FALSE(sheet.tapOpensSheet({640, 600}, {640, 600}));
    EXPECT_FALSE(sheet.tapOpensSheet(on, {640, 600})) << "a drag off the notice is no tap on it";
    answers.push_back({id, true, false, false});
    engine.frame();
    EXPECT_EQ(sheet.notice(), nullptr) << "the browser's sheet took it";
    // The same answer again is not heard, and a notice that tells is not one to tap.
    sheet.share({"", "", "Subject goes here", "JÁ VIU ZAMBOREL?", "", "sem imagem"});
    // Two answers go in together: a repeat for the settled share, which must be passed over, and
    // the real one for the second share, which must still be heard.
    answers.push_back({id, true, false, false});
    answers.push_back({handed.at(1).id, false, false, true});
    engine.frame();
    ASSERT_NE(sheet.notice(), nullptr);
    const Vec2 told = rectOf(sheet.notice()->findChild("Panel/Text")).centre();
    // The tap is on the notice's text again, but this notice only tells what happened, so position
    // alone is not enough to open the sheet.
    EXPECT_FALSE(sheet.tapOpensSheet(told, told));
}

TEST_F(PageShareTest, APictureThatCannotBeReadBackGoesOutAsTheMessageAlone) {
    PageShareSheet& sheet = useSheet();
    // Written, then gone before the sheet reads it.
    const std::string file = savedPicture();
    std::filesystem::remove(file);
    sheet.share({file, "", "Subject goes here", "JÁ VIU ZAMBOREL?", "", ""});
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_TRUE(handed[0].png.empty());
    EXPECT_EQ(handed[0].text, "JÁ VIU ZAMBOREL?");
    answers.push_back({handed[0].id, false, false, true});
    engine.frame();
    // The request named no problem, so this reason comes from the sheet itself, when it failed to
    // read the file.
    EXPECT_NE(noticeText(sheet).find("Não foi possível guardar a imagem."), std::string::npos);
}

struct Screen {
    int w, h;
};
// GoogleTest finds this by argument-dependent lookup and prints a failing shape as "640x360"
// instead of its raw bytes, so it must stay in the same namespace as Screen.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.w << "x" << s.h; }

// OverlayTest is already a GoogleTest fixture, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class OverlayLayoutTest : public OverlayTest, public ::testing::WithParamInterface<Screen> {};

// Every control of the share panel and of both adverts, on each screen shape: inside
// the screen, finger-sized, none on another.
TEST_P(OverlayLayoutTest, ControlsFitEveryScreen) {
    const Screen s = GetParam();
    // The size is set before any overlay is shown, so the overlays are laid out for this shape
    // from the start.
    engine.platform().setScreenSize(s.w, s.h);
    SharePanel& sheet = [&]() -> SharePanel& {
        auto p = std::make_unique<SharePanel>(engine, OverlayStyle{});
        SharePanel& ref = *p;
        engine.setShareSheet(std::move(p));
        return ref;
    }();
    InGameAds& ads = useAds();
    // An ASSERT in here leaves only the lambda: the test goes on to the next overlay after a
    // failure.
    auto check = [&](Object* root) {
        ASSERT_NE(root, nullptr);
        std::vector<Object*> all;
        root->collectHierarchy(all, false);
        std::vector<Rect> buttons;
        for (Object* o : all) {
            if (!o->get<Button>() || o->name() == "Banner") continue;
            Rect r = rectOf(o);
            SCOPED_TRACE(o->name());
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.w, static_cast<float>(s.w) + 0.01f);
            EXPECT_LE(r.y + r.h, static_cast<float>(s.h) + 0.01f);
            // The least size is 48 px on a screen whose shorter side is 360, and it grows with
            // that side: 96 px at 720 and 144 px at 1080. The hundredth taken off allows for float
            // rounding.
            EXPECT_GE(std::min(r.w, r.h), 48.0f * static_cast<float>(std::min(s.w, s.h)) / 360.0f - 0.01f);
            // A button is compared with those before it, so a pair is checked once. Two overlap
            // only when they cross on both axes, and the strict comparisons let edges that just
            // touch pass: one ending at x = 100 and another starting there are apart.
            for (const Rect& other : buttons)
                EXPECT_FALSE(r.x < other.x + other.w && other.x < r.x + r.w && r.y < other.y + other.h &&
                             other.y < r.y + r.h);
            buttons.push_back(r);
        }
    };
    sheet.share({"", "", "Subject goes here", "JÁ VIU ZAMBOREL?", "https://loja.example/z", "sem imagem"});
    engine.frame();
    {
        SCOPED_TRACE("share panel");
        check(sheet.panel());
    }
    sheet.close();
    ads.showInterstitial();
    engine.frame();
    {
        SCOPED_TRACE("interstitial");
        check(find(ads.layer(), "Interstitial"));
    }
    // The interstitial has to be closed first, because a video asked for while another advert is
    // open waits for it and would not be there to check.
    tapCentre(find(ads.layer(), "Interstitial/Card/Close"));
    ads.showRewardedVideo([](bool, const std::string&) {});
    engine.frame();
    {
        SCOPED_TRACE("video");
        check(find(ads.layer(), "RewardedVideo"));
    }
}

// The banner's line, as long as the game's longest promotion, is drawn whole on every
// shape, a portrait phone's narrow strip included.
TEST_P(OverlayLayoutTest, TheBannerShowsItsWholeLine) {
    const Screen s = GetParam();
    engine.platform().setScreenSize(s.w, s.h);
    auto owned = std::make_unique<InGameAds>(
        engine, std::vector<Promotion>{{"Savana", "Complete Campo Verde e abra o segundo mapa: mais estradas, mais inimigos.",
                                        square(10)}});
    InGameAds& ads = *owned;
    engine.setAds(std::move(owned));
    ads.showBanner(BannerPosition::Bottom, BannerSize::Smart);
    engine.frame();
    Object* line = find(ads.layer(), "Banner/Text");
    ASSERT_NE(line, nullptr);
    const Rect r = rectOf(line);
    // The scale follows the shorter side, so 1280 by 720 and 720 by 1280 get the same one. A
    // portrait strip is then as tall but has far less width for its line.
    const float pixelsPerUnit = static_cast<float>(std::min(s.w, s.h)) / overlay::kShortSide;
    const Vec2 drawn = line->get<Text>()->drawnSize(r, pixelsPerUnit);
    EXPECT_LE(drawn.x, r.w + 0.5f);
    EXPECT_LE(drawn.y, r.h + 0.5f);
    // Text that shrinks to fit could pass the two checks above by becoming tiny, so a floor of 10
    // px keeps it readable.
    EXPECT_GE(line->get<Text>()->drawnPixelSize(r, pixelsPerUnit), 10);
}

// The longest notice (the clipboard refused, the message shown to be written by hand)
// stays on the screen and is drawn whole and readable on every shape.
TEST_P(OverlayLayoutTest, TheShareNoticeShowsItsWholeText) {
    const Screen s = GetParam();
    engine.platform().setScreenSize(s.w, s.h);
    std::vector<PageShare> handed;
    std::vector<PageShareOutcome> answers;
    auto owned = std::make_unique<PageShareSheet>(engine, std::make_unique<FakeSharePage>(handed, answers),
                                                  OverlayStyle{});
    PageShareSheet& sheet = *owned;
    engine.setShareSheet(std::move(owned));
    sheet.share({"", "", "Subject goes here", "JÁ VIU ZAMBOREL?",
                 "https://play.google.com/store/apps/details?id=com.zamborel.game", "Não foi possível capturar o ecrã."});
    // Nothing was taken, downloaded or copied, so the notice has to give both the reason and the
    // whole message with its link.
    answers.push_back({handed.at(0).id, false, false, false});
    engine.frame();
    engine.frame();
    ASSERT_NE(sheet.notice(), nullptr);
    const float pixelsPerUnit = static_cast<float>(std::min(s.w, s.h)) / overlay::kShortSide;
    const Rect panel = rectOf(sheet.notice()->findChild("Panel"));
    EXPECT_GE(panel.x, 0);
    EXPECT_GE(panel.y, 0);
    EXPECT_LE(panel.x + panel.w, static_cast<float>(s.w) + 0.01f);
    for (const char* name : {"Panel/Title", "Panel/Text"}) {
        SCOPED_TRACE(name);
        Object* o = sheet.notice()->findChild(name);
        const Rect r = rectOf(o);
        const Vec2 drawn = o->get<Text>()->drawnSize(r, pixelsPerUnit);
        EXPECT_LE(drawn.x, r.w + 0.5f);
        EXPECT_LE(drawn.y, r.h + 0.5f);
        EXPECT_GE(o->get<Text>()->drawnPixelSize(r, pixelsPerUnit), 10);
        // Fitting its own rectangle is not enough: the text must also lie within the panel's
        // height, or it would run out over the game.
        EXPECT_GE(r.y, panel.y - 0.5f);
        EXPECT_LE(r.y + r.h, panel.y + panel.h + 0.5f);
    }
    // A one-line notice gets a strip to match, not the long one's.
    sheet.share({"", "", "Subject goes here", "JÁ VIU ZAMBOREL?", "", ""});
    // A tap request is the short case. It answers the second share, hence index 1, and its notice
    // replaces the long one.
    PageShareOutcome wait{handed.at(1).id, false, false, false};
    wait.needsTap = true;
    answers.push_back(wait);
    engine.frame();
    engine.frame();
    ASSERT_NE(sheet.notice(), nullptr);
    const Rect shortPanel = rectOf(sheet.notice()->findChild("Panel"));
    // The panel's height must follow its text. A fixed height chosen for the longest notice would
    // pass the checks above and fail here.
    EXPECT_LT(shortPanel.h, panel.h);
    EXPECT_LE(rectOf(sheet.notice()->findChild("Panel/Text")).h, shortPanel.h);
}

// The shapes run from ultra-wide to portrait, with a small 640 by 360 screen among them. The last
// argument names the cases, such as "720x1280", using only letters and digits because GoogleTest
// refuses most other characters in a test name.
INSTANTIATE_TEST_SUITE_P(Screens, OverlayLayoutTest,
                         ::testing::Values(Screen{1280, 720}, Screen{800, 600}, Screen{2560, 1080}, Screen{640, 360},
                                           Screen{720, 1280}),
                         [](const auto& i) { return std::to_string(i.param.w) + "x" + std::to_string(i.param.h); });

}  // namespace
