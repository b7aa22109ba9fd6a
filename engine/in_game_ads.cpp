// SPDX-License-Identifier: MIT
#include "engine/in_game_ads.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/engine.h"
#include "engine/texts.h"

namespace engine {

namespace {

// Shows promotions as adverts: a banner strip that turns by itself, and full-screen interstitials
// and videos, one at a time. InGameAds records each show call and passes it to an AdsLayer it
// makes in the scene. The layer queues the full-screen requests, builds an overlay for the first,
// and on its close opens the next before it runs the caller's callback. Its onFrame() drives the
// banner's turn, the video's countdown and the layout. Layer and owner share the promotion counter
// and an alive flag, which the layer tests before it reads anything of the owner's.
void setText(const Ref<Object>& o, const std::string& text) {
    if (Text* t = o ? o->get<Text>() : nullptr; t && t->text != text) t->text = text;
}

}  // namespace

// The adverts of one scene: the banner, the advert on screen and those waiting, and
// the debug line. Made by InGameAds on first need in each scene.
class AdsLayer final : public Component {
    ZB_COMPONENT(AdsLayer)
public:
    enum class Kind { Interstitial, Rewarded };
    struct Request {
        Kind kind = Kind::Interstitial;
        std::function<void()> onClose;
        Ads::RewardCallback onComplete;
    };

    // ads, promotions and nextPromotion point into the InGameAds, which can go before the scene
    // does. The flag is held by shared_ptr, so it can still be read then; the raw pointers must
    // not be used once it is false.
    Ads* ads = nullptr;
    std::shared_ptr<bool> adsAlive;
    const std::vector<Promotion>* promotions = nullptr;
    std::size_t* nextPromotion = nullptr;
    OverlayStyle style;
    Ref<Canvas> canvas;

    bool overlayOpen() const { return overlay_ != nullptr; }

    void showBanner(BannerPosition position) {
        // One banner at a time: a new call replaces the strip, which also lets it change sides.
        if (banner_) scene().destroy(*banner_);
        using namespace overlay;
        Object& strip = scene().create("Banner", &object());
        RectTransform& r = strip.add<RectTransform>();
        const bool bottom = position == BannerPosition::Bottom;
        // Both anchors and the pivot lie on the same screen edge, so the strip spans the full
        // width and grows inward from it by kSmartBannerHeight.
        r.anchorMin = {0, bottom ? 0.0f : 1.0f};
        r.anchorMax = {1, bottom ? 0.0f : 1.0f};
        r.pivot = {0.5f, bottom ? 0.0f : 1.0f};
        r.sizeDelta = {0, kSmartBannerHeight};
        UiImage& back = strip.add<UiImage>();
        back.color = Color::rgba8(20, 28, 22, 235);
        // A tap on the strip turns to the next promotion; elsewhere taps reach the game.
        Button& b = strip.add<Button>();
        b.targetGraphic = back;
        b.bind(*this, "NextBanner");
        Object& edge = fill(strip, "Edge", 0, bottom ? 0 : kSmartBannerHeight - 2, 0, bottom ? kSmartBannerHeight - 2 : 0);
        // Not a raycast target, like the picture, so a tap there falls through to the strip's
        // button.
        image(edge, nullptr, style.accent).raycastTarget = false;
        Object& pic = node(strip, "Picture", 0, 0.5f, 10, 0, kSmartBannerHeight - 8, kSmartBannerHeight - 8);
        UiImage& picture = pic.add<UiImage>();
        picture.preserveAspect = true;
        picture.raycastTarget = false;
        Object& tag = node(strip, "Tag", 0, 0.5f, kSmartBannerHeight + 6, 0, 130, 40);
        label(tag, kAdvertiserTag, 18, TextAlign::MiddleLeft, true, style.accent).wrap = false;
        Object& text = fill(strip, "Text", kSmartBannerHeight + 140, 4, 16, 4);
        // Wraps to a second line, then shrinks, so a narrow (portrait) strip shows it all.
        label(text, "", 22, TextAlign::MiddleLeft, true, style.text);
        banner_ = strip;
        bannerPicture_ = picture;
        bannerText_ = text;
        bannerShownAt_ = engine().time().unscaledTime;
        showPromotion(takePromotion());
    }

    void queue(Request request) {
        pending_.push_back(std::move(request));
        // With no advert open it opens within this call; otherwise finish() comes to it in turn.
        if (!overlay_) openNext();
    }

    void NextBanner() {
        if (!banner_) return;
        bannerShownAt_ = engine().time().unscaledTime;
        showPromotion(takePromotion());
    }

    // The interstitial's close control.
    void CloseOverlay() {
        if (!current_ || current_->kind != Kind::Interstitial) return;
        // Taken out before finish(), which resets current_ and may fill it with the next request.
        // Running it last lets it queue another advert: that one joins the end of the line, or
        // opens at once when none is left.
        std::function<void()> onClose = std::move(current_->onClose);
        finish();
        if (onClose) onClose();
    }

    // The video's skip control.
    void SkipVideo() {
        if (!current_ || current_->kind != Kind::Rewarded) return;
        endVideo(false);
    }

private:
    static constexpr const char* kAdvertiserTag = "ZAMBOREL";

    void onFrame() override {
        previewKeys();
        const bool debugOn = adsAlive && *adsAlive && ads->debug;
        if (!debug_ && debugOn) makeDebugLine();
        if (Object* d = debug_.get()) {
            if (d->activeSelf() != debugOn) d->setActive(debugOn);
            if (debugOn) setText(debug_, ads->debugText);
        }
        const double now = engine().time().unscaledTime;
        if (banner_ && now - bannerShownAt_ >= InGameAds::kBannerTurnSeconds) NextBanner();
        if (canvas && canvas->size() != laidOut_) layOut();
        if (current_ && current_->kind == Kind::Rewarded) {
            const double left = InGameAds::kVideoSeconds - (now - overlayOpenedAt_);
            if (left <= 0.0) {
                // endVideo() may already have opened the next advert; going on would draw this
                // video's time onto it.
                endVideo(true);
                return;
            }
            // Rounded up, so 4.2 seconds left reads 5 and the last fraction reads 1, never 0.
            // setText() leaves an equal text alone, so the label changes once a second.
            setText(countdown_, tr(Tx::AdRewardIn, {std::to_string(static_cast<int>(std::ceil(left)))}));
            // Runs from 0 to 1: with a quarter of the time left it is 0.75, and the picture's
            // scale is 1.06.
            const float done = static_cast<float>(1.0 - left / InGameAds::kVideoSeconds);
            if (UiImage* bar = progress_.get()) bar->fillAmount = done;
            // A slow push in, so the clip moves like a clip.
            if (Object* p = videoPicture_.get()) p->transform().setLocalScale({1.0f + 0.08f * done, 1.0f + 0.08f * done, 1});
        }
    }

    // With the debug flag on, F7 shows an interstitial and F8 a rewarded video, whose
    // outcome goes to the log and the debug text: the overlays can be tried anywhere.
    void previewKeys() {
        // The keys do nothing while an advert is open; F7 and F8 in one frame show the
        // interstitial and leave the video waiting.
        if (!adsAlive || !*adsAlive || !ads->debug || overlay_) return;
        Input& in = engine().input();
        if (in.keyWentDown("F7")) queue({Kind::Interstitial, {}, {}});
        if (in.keyWentDown("F8")) {
            Ads* owner = ads;
            std::weak_ptr<bool> alive = adsAlive;
            Engine& e = engine();
            queue({Kind::Rewarded, {}, [owner, alive, &e](bool completed, const std::string& advertiser) {
                       std::string line = "Closed rewarded from: " + advertiser + " -> Completed " +
                                          (completed ? "True" : "False");
                       e.log().info(line);
                       // The layer's own adsAlive keeps the flag allocated after the InGameAds is
                       // gone, so a successful lock() is not enough: the value is tested as well.
                       if (auto a = alive.lock(); a && *a) owner->debugText = line;
                   }});
        }
    }

    std::size_t takePromotion() {
        if (!adsAlive || !*adsAlive || !promotions || promotions->empty() || !nextPromotion) return 0;
        // The counter is wrapped on reading: with 3 promotions, 2 gives the last one and is stored
        // as 3, which next gives 0. Banner and full-screen adverts share it, also across scenes,
        // so they take turns through one list.
        std::size_t i = *nextPromotion % promotions->size();
        *nextPromotion = i + 1;
        return i;
    }

    void showPromotion(std::size_t i) {
        if (!adsAlive || !*adsAlive || !promotions || promotions->empty()) return;
        const Promotion& p = (*promotions)[i];
        if (UiImage* pic = bannerPicture_.get()) pic->sprite = p.picture;
        setText(bannerText_, p.headline + "  ·  " + p.body);
    }

    void makeDebugLine() {
        using namespace overlay;
        Object& d = node(object(), "Debug", 0, 1, 12, -12, 700, 120);
        Text& t = label(d, "", 18, TextAlign::UpperLeft, false, Color::rgba8(180, 255, 180));
        t.bestFit = false;
        debug_ = d;
    }

    void openNext() {
        if (pending_.empty()) return;
        current_ = std::move(pending_.front());
        pending_.pop_front();
        overlayOpenedAt_ = engine().time().unscaledTime;
        const Promotion* promo = nullptr;
        // Without promotions the advert still opens, bare, so that its callback is still reached.
        if (adsAlive && *adsAlive && promotions && !promotions->empty()) promo = &(*promotions)[takePromotion()];
        if (current_->kind == Kind::Interstitial) buildInterstitial(promo);
        else buildVideo(promo);
        // onFrame() lays out only when the canvas size changes, so a new overlay must be placed
        // here.
        layOut();
    }

    void finish() {
        if (Object* o = overlay_.get()) scene().destroy(*o);
        // Cleared before openNext(), which fills these again for the next advert; clearing them
        // after it would wipe those.
        overlay_ = nullptr;
        current_.reset();
        countdown_ = nullptr;
        progress_ = nullptr;
        videoPicture_ = nullptr;
        openNext();
    }

    void endVideo(bool completed) {
        Ads::RewardCallback onComplete = std::move(current_->onComplete);
        finish();
        if (onComplete) onComplete(completed, InGameAds::kAdvertiser);
    }

    // The parts every full-screen advert has: a backdrop that takes every tap, a card
    // with the promotion's picture, headline and body.
    Object& overlayRoot(const char* name, Color backdrop) {
        using namespace overlay;
        Object& root = fill(object(), name);
        image(fill(root, "Backdrop"), nullptr, backdrop);
        overlay_ = root;
        return root;
    }

    void promotionParts(Object& card, const Promotion* promo) {
        using namespace overlay;
        // Positions and sizes here are provisional: layOut() sets the real ones for the screen,
        // through the references kept at the end.
        Object& pic = node(card, "Picture", 0, 1, 0, 0, 100, 100);
        UiImage& picture = pic.add<UiImage>();
        picture.sprite = promo ? promo->picture : nullptr;
        picture.preserveAspect = true;
        picture.raycastTarget = false;
        if (!picture.sprite) picture.color = Color{0, 0, 0, 0};
        Object& tag = node(card, "Tag", 0, 1, 0, 0, 100, 30);
        label(tag, tr(Tx::AdAlsoInThisGame, {kAdvertiserTag}), 18, TextAlign::MiddleLeft, true, style.accent)
            .wrap = false;
        Object& headline = node(card, "Headline", 0, 1, 0, 0, 100, 60);
        label(headline, promo ? promo->headline : "", 44, TextAlign::MiddleLeft, true, style.text).wrap = false;
        Object& body = node(card, "Body", 0, 1, 0, 0, 100, 100);
        label(body, promo ? promo->body : "", 26, TextAlign::UpperLeft, false, Color{1, 1, 1, 0.85f});
        picture_ = pic;
        tag_ = tag;
        headline_ = headline;
        body_ = body;
    }

    void buildInterstitial(const Promotion* promo) {
        using namespace overlay;
        Object& root = overlayRoot("Interstitial", Color{0, 0, 0, 0.75f});
        Object& card = node(root, "Card", 0.5f, 0.5f, 0, 0, 900, 560);
        image(card, style.panel, style.panelFallback);
        card_ = card;
        promotionParts(card, promo);
        // Anchored to the card's top right corner, so it follows when layOut() resizes the card.
        Object& close = node(card, "Close", 1, 1, -12, -12, kTouch, kTouch);
        roundButton(close, style, style.closeIcon, "X").bind(*this, "CloseOverlay");
    }

    void buildVideo(const Promotion* promo) {
        using namespace overlay;
        Object& root = overlayRoot("RewardedVideo", Color::rgba8(8, 10, 12, 255));
        Object& card = node(root, "Card", 0.5f, 0.5f, 0, 0, 900, 560);
        image(card, nullptr, Color::rgba8(24, 30, 26, 255)).raycastTarget = false;
        card_ = card;
        promotionParts(card, promo);
        // The same object under two names: layOut() places it through picture_, onFrame() scales
        // it through videoPicture_, which stays null for an interstitial.
        videoPicture_ = picture_;
        Object& count = node(root, "Countdown", 0, 1, 24, -16, 420, 48);
        label(count, "", 28, TextAlign::MiddleLeft, true, style.text).wrap = false;
        countdown_ = count;
        Object& bar = node(root, "Progress", 0, 0, 24, 24, 100, 14);
        image(bar, nullptr, Color{1, 1, 1, 0.2f}).raycastTarget = false;
        Object& barFill = fill(bar, "Fill");
        UiImage& f = image(barFill, nullptr, style.accent);
        f.imageType = ImageType::Filled;
        f.fillMethod = FillMethod::Horizontal;
        f.fillAmount = 0;
        f.raycastTarget = false;
        progress_ = f;
        progressBar_ = bar;
        Object& skip = node(root, "Skip", 1, 0, -24, 50, 220, kTouch);
        button(skip, style, false, std::string(tr(Tx::AdSkip)), 30).bind(*this, "SkipVideo");
    }

    // Fits the open advert's card to the screen: picture beside the text on a wide
    // screen, above it on a narrow one.
    void layOut() {
        if (!canvas) return;
        // Noted even with no advert open, or onFrame() would call this again every frame.
        laidOut_ = canvas->size();
        if (!overlay_ || !card_) return;
        const Vec2 size = laidOut_;
        const bool video = current_ && current_->kind == Kind::Rewarded;
        const float reserve = video ? overlay::kTouch + 100 : 0;  // the video's bar and skip control
        const float w = std::min(size.x - 48, 1000.0f);
        const float h = std::min(size.y - 48 - reserve, 600.0f);
        overlay::setPlace(*card_, 0.5f, 0.5f, 0, video ? reserve * 0.5f - 10 : 0, w, h);
        const float pad = 28;
        // Anything less than 1.2 times as wide as high counts as narrow: 1100 x 1000 stacks the
        // picture above the text, 1280 x 720 sets them side by side.
        const bool portrait = size.x < size.y * 1.2f;
        float textX, textTop, textW;
        if (portrait) {
            const float picH = (h - 2 * pad) * 0.45f;
            overlay::placeTop(picture_.get(), pad, pad, w - 2 * pad, picH);
            textX = pad;
            textTop = pad + picH + 12;
            textW = w - 2 * pad;
        } else {
            // Three pads: left, between and right. At 1280 x 720 an interstitial's w is 1000, so
            // picW is 412.2, textX 468.2 and textW 503.8.
            const float picW = (w - 3 * pad) * 0.45f;
            overlay::placeTop(picture_.get(), pad, pad, picW, h - 2 * pad);
            textX = 2 * pad + picW;
            textTop = pad + (video ? 0 : overlay::kTouch - pad);  // clear of the close control
            textW = w - textX - pad;
        }
        overlay::placeTop(tag_.get(), textX, textTop, textW, 30);
        overlay::placeTop(headline_.get(), textX, textTop + 36, textW, 60);
        // The body takes what is left below the tag and headline, at least 40. For an interstitial
        // at 720 x 1280, h is 600 and textTop 284.8, which leaves 183.2.
        overlay::placeTop(body_.get(), textX, textTop + 104, textW, std::max(h - textTop - 104 - pad, 40.0f));
        if (Object* bar = progressBar_.get()) overlay::setPlace(*bar, 0, 0, 24, 24 + overlay::kTouch + 40, size.x - 48, 14);
    }

    std::deque<Request> pending_;
    // Set while an overlay is open: openNext() fills it, finish() empties it.
    std::optional<Request> current_;
    Ref<Object> overlay_, card_, picture_, tag_, headline_, body_, progressBar_, videoPicture_;
    Ref<Object> countdown_;
    Ref<UiImage> progress_;
    Ref<Object> banner_, bannerText_, debug_;
    Ref<UiImage> bannerPicture_;
    double bannerShownAt_ = 0, overlayOpenedAt_ = 0;
    // No canvas has this size, so the first frame lays out.
    Vec2 laidOut_{-1, -1};
};

ZB_DESCRIBE(AdsLayer, Component) {
    // These names are the ones the buttons' bind() calls use; a rename must change both.
    t.op("NextBanner", &AdsLayer::NextBanner)
        .op("CloseOverlay", &AdsLayer::CloseOverlay)
        .op("SkipVideo", &AdsLayer::SkipVideo);
}

InGameAds::InGameAds(Engine& engine, std::vector<Promotion> promotions, OverlayStyle style)
    : engine_(engine),
      promotions_(std::move(promotions)),
      style_(std::move(style)),
      alive_(std::make_shared<bool>(true)) {
    // The debug line shows in every scene while the flag is on, adverts or not.
    std::weak_ptr<bool> alive = alive_;
    // The hook stays with the engine and may be called after this object is gone, so the flag is
    // tested before any member is read.
    engine_.addInputHook([this, alive](Engine&) {
        if (auto a = alive.lock(); a && *a && debug && !layer_) ensureLayer();
    });
}

// Tells the hook and any layer still in a scene to leave this object alone.
InGameAds::~InGameAds() { *alive_ = false; }

AdsLayer& InGameAds::ensureLayer() {
    // A layer whose object is already due to be destroyed is not reused, or the advert would
    // vanish with it.
    if (AdsLayer* l = layer_.get(); l && !l->object().destroyRequested()) return *l;
    Object& root = overlay::canvas(engine_, "Adverts", kSortOrder);
    auto& layer = root.add<AdsLayer>();
    layer.ads = this;
    layer.adsAlive = alive_;
    layer.promotions = &promotions_;
    layer.nextPromotion = &nextPromotion_;
    layer.style = style_;
    layer.canvas = *root.get<Canvas>();
    layer_ = layer;
    return layer;
}

Object* InGameAds::layer() const { return layer_ ? &layer_->object() : nullptr; }

void InGameAds::initialize() {
    calls_.push_back("initialize");
    initialized_ = true;
}

void InGameAds::showBanner(BannerPosition position, BannerSize size) {
    calls_.push_back(bannerCall(position, size));
    ensureLayer().showBanner(position);
}

void InGameAds::showInterstitial(std::function<void()> onClose) {
    // Recorded before the move below, which leaves onClose unfit to test.
    calls_.push_back(onClose ? "interstitial with close callback" : "interstitial");
    ensureLayer().queue({AdsLayer::Kind::Interstitial, std::move(onClose), {}});
}

void InGameAds::showRewardedVideo(RewardCallback onComplete) {
    calls_.push_back(onComplete ? "rewarded with callback" : "rewarded");
    ensureLayer().queue({AdsLayer::Kind::Rewarded, {}, std::move(onComplete)});
}

bool InGameAds::overlayOpen() const { return layer_ && layer_->overlayOpen(); }

}  // namespace engine
