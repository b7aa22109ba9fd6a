// SPDX-License-Identifier: MIT
#pragma once
// The desktop's share sheet: an in-game panel over the scene that shows the picture
// that was saved, the message and the link (not the subject, nor where the file went), with a control that copies the message
// and the link to the clipboard and one that closes the panel. A share whose picture
// could not be saved shows the short line that says so instead of the picture.
//
// The panel belongs to the scene it opened in (a scene load closes it); a new share
// replaces an open panel.

#include <memory>

#include "engine/overlay_ui.h"
#include "engine/ref.h"
#include "engine/share.h"

namespace engine {

class Engine;
class Object;

class SharePanel final : public ShareSheet {
public:
    SharePanel(Engine& engine, OverlayStyle style);
    ~SharePanel() override;

    void share(const ShareMessage& message) override;
    bool open() const override;
    void close() override;

    // The open panel's root (tests look inside), nullptr while closed.
    Object* panel() const;

    static constexpr int kSortOrder = 900;  // over the scene's own screens, under adverts

private:
    Engine& engine_;
    OverlayStyle style_;
    Ref<Object> root_;
};

}  // namespace engine
