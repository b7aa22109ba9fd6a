// SPDX-License-Identifier: MIT
#pragma once
// The advertising service as the game sees it. The in-game implementation draws its
// own banner strip and overlays; the recording one (the default, used headless and in
// tests) remembers every call and completes rewarded videos at once.

#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class BannerPosition { Bottom, Top };
enum class BannerSize { Smart, Standard };

// Height of the smart banner strip in canvas units of the 1280x720 reference layout
// (about 32 px on a 360-px-high phone); screens leave this much room for it.
inline constexpr float kSmartBannerHeight = 60.0f;

class Ads {
public:
    using RewardCallback = std::function<void(bool completed, const std::string& advertiser)>;
    virtual ~Ads() = default;
    // Each call is recorded with its arguments ("banner Bottom Smart"), whichever
    // implementation serves it, so tests can check what the game asked for.
    virtual void initialize() { calls_.push_back("initialize"); }
    virtual void showBanner(BannerPosition position, BannerSize size) { calls_.push_back(bannerCall(position, size)); }
    virtual void showInterstitial(std::function<void()> onClose = {}) {
        calls_.push_back(onClose ? "interstitial with close callback" : "interstitial");
        if (onClose) onClose();
    }
    virtual void showRewardedVideo(RewardCallback onComplete) {
        calls_.push_back(onComplete ? "rewarded with callback" : "rewarded");
        if (onComplete) onComplete(true, "recorder");
    }
    // True while an advert covers the screen and takes every tap and key.
    virtual bool overlayOpen() const { return false; }
    bool debug = false;
    std::string debugText;
    const std::vector<std::string>& calls() const { return calls_; }

protected:
    static std::string bannerCall(BannerPosition position, BannerSize size) {
        return std::string("banner ") + (position == BannerPosition::Bottom ? "Bottom" : "Top") +
               (size == BannerSize::Smart ? " Smart" : " Standard");
    }
    std::vector<std::string> calls_;
};

}  // namespace engine
