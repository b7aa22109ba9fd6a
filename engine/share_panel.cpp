// SPDX-License-Identifier: MIT
#include "engine/share_panel.h"

#include <stb_image.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/texts.h"

namespace engine {

namespace {

// Reads the saved picture back, so the panel shows what was written, not what was meant.
std::shared_ptr<const Sprite> loadPicture(const std::string& path) {
    if (path.empty()) return nullptr;
    int w = 0, h = 0, n = 0;
    // The last argument makes the decoder hand back four channels whatever the file holds, which
    // is what the width * height * 4 copy below relies on; n only receives the file's own channel
    // count.
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!pixels) return nullptr;
    auto image = std::make_shared<Image>();
    image->width = w;
    image->height = h;
    image->rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
    stbi_image_free(pixels);
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "shared picture";
    sprite->image = std::move(image);
    return sprite;
}

// The open panel: its controls and its layout, redone whenever the screen's shape
// changes while it is open.
class SharePanelView final : public Component {
    ZB_COMPONENT(SharePanelView)
public:
    Ref<Canvas> canvas;
    Ref<Object> panel, title, picture, message, link, note, copy, closeButton;
    Ref<Text> copyCaption;
    // Put together once by share(), so Copy does not need the message again.
    std::string clipboardText;

    // Run by the copy button through its described name. The new caption stays until the panel
    // goes, as nothing sets it back.
    void Copy() {
        engine().platform().setClipboardText(clipboardText);
        if (copyCaption) copyCaption->text = tr(Tx::ShareCopied);
    }
    // Destroys the root this view sits on without telling SharePanel, which finds out through
    // destroyRequested() in open().
    void Close() { scene().destroy(object()); }

private:
    void onStart() override { layOut(); }
    void onFrame() override {
        if (canvas && canvas->size() != laidOut_) layOut();
    }

    void layOut() {
        if (!canvas) return;
        const Vec2 size = canvas->size();
        laidOut_ = size;
        const float pad = 24, titleH = 56, gap = 12, buttonH = overlay::kTouch;
        // Landscape needs a width of at least 1.2 times the height: 1000 x 900 still counts as
        // portrait (1000 < 1080) and stacks the text under the picture.
        const bool portrait = size.x < size.y * 1.2f;
        // Clear of an advert banner along the bottom.
        const float room = size.y - 48 - kSmartBannerHeight;
        const float w = portrait ? size.x - 32 : std::min(size.x - 48, 1080.0f);
        const float h = portrait ? std::min(room, 1200.0f) : std::min(room, 620.0f);
        // Moving the centre by half the banner's height leaves the panel centred in what remains
        // of the screen, with at least 24 units free at either end.
        if (panel) overlay::setPlace(*panel, 0.5f, 0.5f, 0, kSmartBannerHeight * 0.5f, w, h);
        overlay::placeTop(title.get(), pad, pad - 6, w - 2 * pad, titleH);
        const float top = pad + titleH + gap;

        float textX, textW, textTop;
        if (portrait) {
            // At most 45% of the space under the title, so the text and buttons keep the rest:
            // with h = 1200 and top = 92 that is 1084 * 0.45, about 488. The other bound is the
            // height the full width needs at the screen's own proportions.
            const float picH = std::min((h - top - pad) * 0.45f, (w - 2 * pad) * size.y / size.x);
            overlay::placeTop(picture.get(), pad, top, w - 2 * pad, picH);
            textX = pad;
            textW = w - 2 * pad;
            textTop = top + picH + gap;
        } else {
            // The three pads are the left edge, the gap between the columns and the right edge.
            // For w = 1080 the picture gets about 564, the text starts at about 612 and is about
            // 444 wide.
            const float picW = (w - 3 * pad) * 0.56f;
            overlay::placeTop(picture.get(), pad, top, picW, h - top - pad);
            textX = 2 * pad + picW;
            textW = w - textX - pad;
            textTop = top;
        }
        float y = textTop;
        overlay::placeTop(message.get(), textX, y, textW, 60);
        y += 60 + 4;
        overlay::placeTop(link.get(), textX, y, textW, 40);
        y += 40 + gap;
        // The buttons are placed from the bottom edge and the note gets whatever is left above
        // them; on a low panel that could be negative, hence the clamp to zero.
        const float buttonsTop = h - pad - buttonH;
        overlay::placeTop(note.get(), textX, y, textW, std::max(buttonsTop - gap - y, 0.0f));
        const float buttonW = (textW - gap) * 0.5f;
        overlay::placeTop(copy.get(), textX, buttonsTop, buttonW, buttonH);
        overlay::placeTop(closeButton.get(), textX + buttonW + gap, buttonsTop, buttonW, buttonH);
    }

    // No canvas has this size, so the view counts as not laid out until layOut() has run with a
    // canvas.
    Vec2 laidOut_{-1, -1};
};

// The two op names are the strings share() binds its buttons to, so a rename has to be made in
// both places.
ZB_DESCRIBE(SharePanelView, Component) {
    t.field("clipboardText", &SharePanelView::clipboardText)
        .op("Copy", &SharePanelView::Copy)
        .op("Close", &SharePanelView::Close);
}

}  // namespace

SharePanel::SharePanel(Engine& engine, OverlayStyle style) : engine_(engine), style_(std::move(style)) {}

SharePanel::~SharePanel() = default;

// A root whose destruction has been requested already counts as closed, even while the object
// still exists.
bool SharePanel::open() const { return root_ != nullptr && !root_->destroyRequested(); }

Object* SharePanel::panel() const { return open() ? root_.get() : nullptr; }

void SharePanel::close() {
    if (Object* o = root_.get()) engine_.scene().destroy(*o);
    root_ = nullptr;
}

void SharePanel::share(const ShareMessage& m) {
    // Recorded before anything is built, so shared() lists desktop shares as well.
    ShareSheet::share(m);
    close();
    using namespace overlay;
    Object& root = canvas(engine_, "SharePanel", kSortOrder);
    auto& view = root.add<SharePanelView>();
    view.canvas = *root.get<Canvas>();
    // Without a link the text is copied alone, with no trailing space.
    view.clipboardText = m.url.empty() ? m.text : m.text + " " + m.url;

    // The dimmed game behind takes no taps while the panel is open.
    image(fill(root, "Backdrop"), nullptr, Color{0, 0, 0, 0.6f});
    // The sizes and positions given to the panel and its children here are provisional; the view's
    // layOut() sets the real ones from the canvas size.
    Object& panel = node(root, "Panel", 0.5f, 0.5f, 0, 0, 900, 560);
    image(panel, style_.panel, style_.panelFallback);
    view.panel = panel;
    // One line each (shrunk to fit), but the note, which may wrap.
    auto text = [&](const std::string& name, const std::string& s, int size, TextAlign align, bool bold, Color c) {
        Object& o = node(panel, name, 0, 1, 0, 0, 100, 40);
        label(o, s, size, align, bold, c).wrap = false;
        return Ref<Object>(o);
    };
    view.title = text("Title", std::string(tr(Tx::ShareTitle)), 36, TextAlign::MiddleCenter, true, style_.accent);

    Object& picture = node(panel, "Picture", 0, 1, 0, 0, 400, 300);
    // Null for an empty path and for a file that cannot be decoded, so both end in the box with a
    // reason.
    if (auto sprite = loadPicture(m.file)) {
        UiImage& i = picture.add<UiImage>();
        i.sprite = std::move(sprite);
        i.preserveAspect = true;
        i.raycastTarget = false;
    } else {
        // Where the picture would be: why there is none.
        UiImage& box = picture.add<UiImage>();
        box.color = Color{0, 0, 0, 0.35f};
        box.raycastTarget = false;
        // The problem line can be empty here, when a file was named but did not load; a general
        // line then fills the box.
        Text& why = label(fill(picture, "Problem", 16, 16, 16, 16),
                          m.problem.empty() ? std::string(tr(Tx::ShareNoPicture)) : m.problem, 28, TextAlign::MiddleCenter, true,
                          Color::rgba8(255, 150, 120));
        why.wrap = true;
    }
    view.picture = picture;
    // What a player shares: the picture and the message with its link. The share's
    // subject is for sheets that mail it, and where the picture went is the game's
    // business, so neither is shown.
    view.message = text("Message", m.text, 40, TextAlign::MiddleLeft, true, style_.text);
    view.link = text("Link", m.url, 24, TextAlign::MiddleLeft, false, style_.accent);
    Ref<Object> note = text("Note", m.file.empty() ? m.problem : std::string(), 18, TextAlign::UpperLeft, false, Color{1, 1, 1, 0.75f});
    // Undoes the single-line setting the text helper gives every label.
    note->get<Text>()->wrap = true;
    view.note = note;

    Object& copy = node(panel, "Copy", 0, 1, 0, 0, 200, kTouch);
    Button& copyButton = button(copy, style_, true, std::string(tr(Tx::ShareCopy)), 30);
    copyButton.bind(view, "Copy");
    // Relies on button() naming its caption child "Text"; if none is found, Copy() still fills the
    // clipboard and leaves the caption alone.
    if (Object* caption = copy.findChild("Text")) view.copyCaption = caption->get<Text>();
    view.copy = copy;
    Object& closeObject = node(panel, "Close", 0, 1, 0, 0, 200, kTouch);
    button(closeObject, style_, false, std::string(tr(Tx::ShareClose)), 30).bind(view, "Close");
    view.closeButton = closeObject;
    root_ = root;
}

}  // namespace engine
