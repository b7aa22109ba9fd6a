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

class Ads {
public:
    using RewardCallback = std::function<void(bool completed, const std::string& advertiser)>;
    virtual ~Ads() = default;
    virtual void initialize() { calls_.push_back("initialize"); }
    virtual void showBanner(BannerPosition, BannerSize) { calls_.push_back("banner"); }
    virtual void showInterstitial(std::function<void()> onClose = {}) {
        calls_.push_back("interstitial");
        if (onClose) onClose();
    }
    virtual void showRewardedVideo(RewardCallback onComplete) {
        calls_.push_back("rewarded");
        if (onComplete) onComplete(true, "recorder");
    }
    bool debug = false;
    std::string debugText;
    const std::vector<std::string>& calls() const { return calls_; }

protected:
    std::vector<std::string> calls_;
};

}  // namespace engine
