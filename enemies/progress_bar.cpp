// SPDX-License-Identifier: MIT
#include "enemies/progress_bar.h"

#include <cstdio>

#include "engine/engine.h"
#include "engine/ui.h"

namespace enemies {

namespace {
// Turns numbers into the fill, colour and text of two bars, a straight one and a round one, and
// lets a small rig move both from the keypad. A new bar value is clamped to 0..100, stored, then
// drawn by that bar's UpdateValue. Child images are looked up at creation and tested before each
// use, so a bar without them still keeps its value. Start applies the scene's colours and sprites
// first and redraws last, because the redraw may replace a colour just set.
float clampPercent(float value) {
    // NaN reads as empty: a bar has no way to show "not a number".
    if (!(value > 0.0f)) return 0.0f;
    // Infinity also ends here as 100, so callers can rely on a finite result between 0 and 100.
    return value > 100.0f ? 100.0f : value;
}

// A missing child gives an empty reference, which the callers test before drawing.
engine::Ref<engine::UiImage> childImage(engine::Object& self, const char* name) {
    engine::Object* c = self.findChild(name);
    return c ? engine::Ref<engine::UiImage>(c->get<engine::UiImage>()) : engine::Ref<engine::UiImage>();
}

// The %g format keeps six significant digits and drops trailing zeros: 50 gives "50", 12.5 gives
// "12.5" and a third of 100 gives "33.3333".
std::string percentText(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(value));
    return buf;
}
}  // namespace

// ---- ProgressBar ----------------------------------------------------------------

ZB_DESCRIBE(ProgressBar, engine::Component) {
    // The two values are registered with their setters rather than as plain fields, so writing
    // them through the description clamps them too.
    t.field("BarColor", &ProgressBar::BarColor)
        .field("BarBackGroundColor", &ProgressBar::BarBackGroundColor)
        .field("BarBackGroundSprite", &ProgressBar::BarBackGroundSprite)
        .field("Alert", &ProgressBar::Alert)
        .field("BarAlertColor", &ProgressBar::BarAlertColor)
        .property("BarValue", &ProgressBar::BarValue, &ProgressBar::SetBarValue)
        .property("TotalValue", &ProgressBar::TotalValue, &ProgressBar::SetTotalValue);
}

// Set TotalValue first, since the drawing divides by it: with a total of 50, a value of 25 fills
// half the bar.
void ProgressBar::SetBarValue(float value) {
    barValue = clampPercent(value);
    UpdateValue(barValue);
}

void ProgressBar::SetTotalValue(float value) { totalValue = clampPercent(value); }

void ProgressBar::onCreate() {
    bar = childImage(object(), "Bar");
    barBackground = childImage(object(), "BarBackground");
}

void ProgressBar::onStart() {
    if (bar) bar->color = BarColor;
    if (barBackground) {
        barBackground->color = BarBackGroundColor;
        barBackground->sprite = BarBackGroundSprite;
    }
    // Must follow the colours above: it swaps BarColor for the alert colour if the stored value is
    // already low, and takes in a TotalValue set since the last drawing.
    UpdateValue(barValue);
}

void ProgressBar::UpdateValue(float val) {
    if (!bar) return;
    // A bar whose full value was never set shows empty rather than a quotient of 0 / 0.
    bar->fillAmount = totalValue > 0.0f ? val / totalValue : 0.0f;
    // A full bar is never in alert: a weak enemy (20 life or less) starts full, not red.
    const bool full = totalValue > 0.0f && val >= totalValue;
    // With Alert at 20 and a total of 15, a value of 15 is full and keeps BarColor, while 14 turns
    // to the alert colour. With a total of 100 the change comes at exactly 20.
    bar->color = val <= static_cast<float>(Alert) && !full ? BarAlertColor : BarColor;
}

// ---- ProgressBarCircle ------------------------------------------------------------

ZB_DESCRIBE(ProgressBarCircle, engine::Component) {
    t.field("Title", &ProgressBarCircle::Title)
        .field("TitleColor", &ProgressBarCircle::TitleColor)
        .field("TitleFont", &ProgressBarCircle::TitleFont)
        .field("BarColor", &ProgressBarCircle::BarColor)
        .field("BarBackGroundColor", &ProgressBarCircle::BarBackGroundColor)
        .field("MaskColor", &ProgressBarCircle::MaskColor)
        .field("BarBackGroundSprite", &ProgressBarCircle::BarBackGroundSprite)
        .field("Alert", &ProgressBarCircle::Alert)
        .field("BarAlertColor", &ProgressBarCircle::BarAlertColor)
        .field("sound", &ProgressBarCircle::sound)
        .field("repeat", &ProgressBarCircle::repeat)
        .field("RepearRate", &ProgressBarCircle::RepearRate)
        .property("BarValue", &ProgressBarCircle::BarValue, &ProgressBarCircle::SetBarValue);
}

void ProgressBarCircle::SetBarValue(float value) {
    barValue = clampPercent(value);
    UpdateValue(barValue);
}

void ProgressBarCircle::onCreate() {
    if (engine::Object* c = object().findChild("Text")) txtTitle = c->get<engine::Text>();
    barBackground = childImage(object(), "BarBackgroundCircle");
    bar = childImage(object(), "BarCircle");
    Mask = childImage(object(), "Mask");
    audiosource = get<engine::AudioSource>();
}

void ProgressBarCircle::onStart() {
    // The game draws every label in its one UI font, so TitleFont stays scene data.
    if (txtTitle) txtTitle->color = TitleColor;
    if (bar) bar->color = BarColor;
    if (Mask) Mask->color = MaskColor;
    if (barBackground) {
        barBackground->color = BarBackGroundColor;
        barBackground->sprite = BarBackGroundSprite;
    }
    // Comes last because the background colour set above is provisional: a stored value at or
    // below Alert replaces it with the alert colour.
    UpdateValue(barValue);
}

// The deadline starts at 0 and is not reset when the value climbs above Alert, so a quick rise and
// fall cannot make the warning sound before RepearRate has passed.
void ProgressBarCircle::onFrame() {
    if (barValue > static_cast<float>(Alert)) return;
    const auto now = static_cast<float>(engine().time().time);
    if (now <= nextPlay) return;
    // Counted from now, not from the old deadline, so a long stall is followed by one sound and
    // not by a burst of overdue ones.
    nextPlay = now + RepearRate;
    if (audiosource && sound) {
        audiosource->clip = sound;
        audiosource->play();
    }
}

void ProgressBarCircle::UpdateValue(float val) {
    // The fill is the part still missing from 100: a value of 25 leaves 0.75 filled.
    if (bar) bar->fillAmount = 1.0f - val / 100.0f;
    if (txtTitle) txtTitle->text = Title + percentText(val) + "%";
    if (barBackground) barBackground->color = val <= static_cast<float>(Alert) ? BarAlertColor : BarBackGroundColor;
}

// ---- Demo -----------------------------------------------------------------------

ZB_DESCRIBE(Demo, engine::Component) { t.field("Pb", &Demo::Pb).field("PbC", &Demo::PbC); }

void Demo::onStart() {
    if (Pb) Pb->SetBarValue(50.0f);
    if (PbC) PbC->SetBarValue(50.0f);
}

void Demo::onFrame() {
    // Moves with the fixed simulation step, which stands still while the game is paused.
    if (engine().time().deltaTime <= 0.0f) return;
    float step = 0.0f;
    // Both keys held together cancel out to a step of 0, and no bar is written.
    if (engine().input().key("KeypadPlus")) step += 1.0f;
    if (engine().input().key("KeypadMinus")) step -= 1.0f;
    if (step == 0.0f) return;
    if (Pb) Pb->SetBarValue(Pb->BarValue() + step);
    if (PbC) PbC->SetBarValue(PbC->BarValue() + step);
}

}  // namespace enemies
