// SPDX-License-Identifier: MIT
#include "engine/page_share.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/engine.h"
#include "engine/texts.h"

namespace engine {

namespace {

// A picture bigger than any screen's PNG is not one the game wrote.
constexpr std::uintmax_t kMaxPictureBytes = std::uintmax_t{64} << 20;

// The saved picture read back, so the page gets what was written; empty when it cannot
// be read.
std::vector<std::uint8_t> readPicture(const std::string& path) {
    if (path.empty()) return {};
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > kMaxPictureBytes) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return {};
    return bytes;
}

// The message as one line: what is copied, or shown to be written by hand.
std::string messageLine(const ShareMessage& m) { return m.url.empty() ? m.text : m.text + " " + m.url; }

// The notice's strip, in canvas units: the title over the text, inset from the sides.
constexpr float kSide = 24, kAboveText = 56, kBelowText = 14, kShortest = 100, kTallest = 260;

// The notice on screen: laid out for the screen's shape, gone after its time or at a tap.
class ShareNoticeView final : public Component {
    ZB_COMPONENT(ShareNoticeView)
public:
    Ref<Canvas> canvas;
    Ref<Object> panel;
    Ref<Text> body;
    double closesAt = 0;

    void Close() { scene().destroy(object()); }

private:
    void onStart() override { layOut(); }
    void onFrame() override {
        if (engine().time().unscaledTime >= closesAt) {
            Close();
            return;
        }
        if (canvas && canvas->size() != laidOut_) layOut();
    }

    void layOut() {
        if (!canvas || !panel) return;
        const Vec2 size = canvas->size();
        laidOut_ = size;
        const float w = std::max(std::min(size.x - 32, 960.0f), 0.0f);
        // As tall as the text wrapped at the panel's width needs, within bounds.
        float h = kTallest;
        const float k = canvas->scaleFactor();
        if (body && k > 0 && w > kSide * 2) {
            const Vec2 drawn = body->drawnSize({0, 0, (w - kSide * 2) * k, kTallest * k}, k);
            if (std::isfinite(drawn.y)) h = std::clamp(kAboveText + drawn.y / k + kBelowText + 4, kShortest, kTallest);
        }
        overlay::setPlace(*panel, 0.5f, 1, 0, -16, w, h);
    }

    Vec2 laidOut_{-1, -1};
};

ZB_DESCRIBE(ShareNoticeView, Component) { t.op("Close", &ShareNoticeView::Close); }

}  // namespace

PageShareSheet::PageShareSheet(Engine& engine, std::unique_ptr<SharePage> page, OverlayStyle style)
    : engine_(engine), page_(std::move(page)), style_(std::move(style)) {
    // The page answers between frames; its answers are taken at the start of a step.
    // The engine keeps its hooks: one left by a sheet since replaced does nothing.
    engine_.addInputHook([this, alive = std::weak_ptr<bool>(alive_)](Engine&) {
        if (alive.lock()) collect();
    });
}

PageShareSheet::~PageShareSheet() = default;

void PageShareSheet::share(const ShareMessage& message) {
    ShareSheet::share(message);
    ShareMessage m = message;
    PageShare s;
    s.id = nextId_++;
    s.png = readPicture(m.file);
    if (s.png.empty() && !m.file.empty()) {
        engine_.log().warning("share: the saved picture cannot be read back");
        m.file.clear();
        if (m.problem.empty()) m.problem = tr(Tx::ShareNotSaved);
    }
    if (!m.file.empty()) s.fileName = std::filesystem::path(m.file).filename().string();
    s.title = m.subject;
    s.text = messageLine(m);
    waiting_[s.id] = std::move(m);
    page_->share(s);
}

std::string PageShareSheet::noticeText(const ShareMessage& m, const PageShareOutcome& o) {
    if (o.viaSheet) return {};
    std::string line;
    if (m.file.empty()) line = m.problem.empty() ? std::string(tr(Tx::ShareNoPicture)) : m.problem;
    else if (o.downloaded) line = tr(Tx::ShareDownloaded, {std::filesystem::path(m.file).filename().string()});
    else line = tr(Tx::ShareNotDownloaded);
    line += ' ';
    if (o.copied) line += tr(Tx::ShareCopiedNote);
    else line += tr(Tx::ShareNotCopied, {messageLine(m)});
    return line;
}

void PageShareSheet::collect() {
    for (const PageShareOutcome& o : page_->finished()) {
        auto it = waiting_.find(o.id);
        if (it == waiting_.end()) continue;  // not ours: nothing to say about it
        if (o.needsTap) {
            showNotice(std::string(tr(Tx::ShareTapToOpen)), kLongNoticeSeconds, o.id);
            continue;  // the page answers again once it has been tapped
        }
        const std::string text = noticeText(it->second, o);
        waiting_.erase(it);
        if (noticeWaitsFor_ == o.id) close();
        if (!text.empty()) showNotice(text, o.copied ? kNoticeSeconds : kLongNoticeSeconds);
    }
}

bool PageShareSheet::tapOpensSheet(Vec2 from, Vec2 to) const {
    Object* n = notice();
    if (!n || noticeWaitsFor_ == 0) return false;
    auto onNotice = [&](Vec2 p) {
        const auto hits = engine_.ui().raycastAll(p);
        if (hits.empty()) return false;
        for (const Object* o = hits.front(); o; o = o->parent())
            if (o == n) return true;
        return false;
    };
    return onNotice(from) && onNotice(to);
}

Object* PageShareSheet::notice() const {
    Object* o = notice_.get();
    return o && !o->destroyRequested() ? o : nullptr;
}

void PageShareSheet::close() {
    if (Object* o = notice()) engine_.scene().destroy(*o);
    notice_ = nullptr;
    noticeWaitsFor_ = 0;
}

void PageShareSheet::showNotice(const std::string& text, double seconds, int waitsForTap) {
    close();
    noticeWaitsFor_ = waitsForTap;
    using namespace overlay;
    Object& root = canvas(engine_, "ShareNotice", kSortOrder);
    auto& view = root.add<ShareNoticeView>();
    view.canvas = *root.get<Canvas>();
    view.closesAt = engine_.time().unscaledTime + seconds;
    // The whole strip is one control: a tap puts it away.
    Object& panel = node(root, "Panel", 0.5f, 1, 0, -16, 900, 176);
    UiImage& back = image(panel, style_.panel, style_.panelFallback);
    Button& b = panel.add<Button>();
    b.targetGraphic = back;
    b.bind(view, "Close");
    view.panel = panel;
    Object& titleBox = node(panel, "Title", 0, 1, kSide, -14, 600, 36);
    if (auto* r = titleBox.get<RectTransform>()) {
        r->anchorMax = {1, 1};
        r->sizeDelta = {-kSide * 2, 36};
        r->pivot = {0, 1};
        r->anchoredPosition = {kSide, -14};
    }
    Text& title = label(titleBox, std::string(tr(Tx::ShareTitle)), 28, TextAlign::MiddleLeft, true, style_.accent);
    title.wrap = false;
    Text& body = label(fill(panel, "Text", kSide, kAboveText, kSide, kBelowText), text, 24, TextAlign::UpperLeft, false,
                       style_.text);
    body.wrap = true;
    view.body = body;
    notice_ = root;
}

}  // namespace engine
