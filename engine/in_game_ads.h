// SPDX-License-Identifier: MIT
#pragma once
// The adverts a player sees in the window: house adverts for the game itself (the
// other map, the weapons), never a third party's. A smart banner is a strip across the
// screen's width at the bottom (or top), drawn over the scene, that takes taps only on
// itself; an interstitial is a full-screen card with a close control; a rewarded video
// is a full-screen clip with a countdown of kVideoSeconds and a skip control, whose
// callback hears completed = true when the countdown ran out, false when skipped,
// and the advertiser's name. Counting runs on real time, so a video at a game over
// (time scale 0) plays like any other.
//
// Everything lives on a canvas in the current scene: a scene load takes the banner
// and any open advert away (a callback of an advert cut short that way is dropped with
// the scene that asked for it). An advert asked for while another is open waits for it
// to close. With `debug` on, `debugText` is shown in the top-left corner, and F7 / F8
// preview an interstitial / a rewarded video (its outcome logged as the game logs it).

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads.h"
#include "engine/overlay_ui.h"
#include "engine/ref.h"

namespace engine {

class Engine;
class Object;

struct Promotion {
    std::string headline;
    std::string body;
    std::shared_ptr<const Sprite> picture;
};

class AdsLayer;

class InGameAds final : public Ads {
public:
    InGameAds(Engine& engine, std::vector<Promotion> promotions, OverlayStyle style = {});
    ~InGameAds() override;

    void initialize() override;
    void showBanner(BannerPosition position, BannerSize size) override;
    void showInterstitial(std::function<void()> onClose = {}) override;
    void showRewardedVideo(RewardCallback onComplete) override;
    bool overlayOpen() const override;

    // The current scene's advert layer (tests look inside), nullptr when none.
    Object* layer() const;
    bool initialized() const { return initialized_; }

    static constexpr float kVideoSeconds = 5.0f;
    static constexpr float kBannerTurnSeconds = 8.0f;  // a banner shows the next promotion
    static constexpr const char* kAdvertiser = "ZAMBOREL";
    static constexpr int kSortOrder = 1000;

private:
    AdsLayer& ensureLayer();

    Engine& engine_;
    std::vector<Promotion> promotions_;
    OverlayStyle style_;
    Ref<AdsLayer> layer_;
    std::shared_ptr<bool> alive_;  // read by the input hook and the layers, which may outlive this
    std::size_t nextPromotion_ = 0;  // across scenes, so each advert shows the next one
    bool initialized_ = false;
};

}  // namespace engine
