#include "content/assets.h"

#include <map>
#include <mutex>

#include "content/art.h"
#include "content/sounds.h"
#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/startup.h"

namespace content {

using engine::AnimationClip;
using engine::AnimationController;
using engine::Sprite;
using engine::SpriteList;

namespace {

struct Library {
    std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> sprites;
    std::map<std::string, std::shared_ptr<const engine::AudioClip>, std::less<>> clips;
    std::map<std::string, std::shared_ptr<const AnimationController>, std::less<>> controllers;

    SpriteList frames(const std::string& prefix, int count) const {
        SpriteList out;
        for (int i = 0; i < count; ++i) {
            auto it = sprites.find(prefix + std::to_string(i));
            if (it != sprites.end()) out.push_back(it->second);
        }
        return out;
    }
    std::shared_ptr<const Sprite> one(const std::string& name) const {
        auto it = sprites.find(name);
        return it == sprites.end() ? nullptr : it->second;
    }
};

const int kSoldiers[] = {1, 2, 4, 6};
const int kVehicles[] = {3, 5, 7};
const char* const kWeapons[] = {"pistola", "uzi", "fumaca", "granada", "molotov", "ak47", "g3", "ponto50", "bazuca"};

// The soft footprint under every enemy: two sizes, so the walk breathes a little.
void addShadows(Library& lib) {
    for (int f = 0; f < 2; ++f) {
        const int w = 72, h = 40;
        auto image = std::make_shared<engine::Image>();
        image->width = w;
        image->height = h;
        image->rgba.assign(static_cast<std::size_t>(w * h * 4), 0);
        float shrink = f == 0 ? 1.0f : 0.9f;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float dx = (static_cast<float>(x) + 0.5f - w * 0.5f) / (w * 0.5f * shrink);
                float dy = (static_cast<float>(y) + 0.5f - h * 0.5f) / (h * 0.5f * shrink);
                float d = dx * dx + dy * dy;
                float a = d < 1.0f ? (1.0f - d) * (1.0f - d) * 0.45f : 0.0f;
                image->rgba[static_cast<std::size_t>((y * w + x) * 4 + 3)] = static_cast<std::uint8_t>(a * 255.0f);
            }
        auto s = std::make_shared<Sprite>();
        s->name = "enemy_shadow_" + std::to_string(f);
        s->image = std::move(image);
        s->pixelsPerUnit = 100.0f;
        lib.sprites[s->name] = std::move(s);
    }
}

void addControllers(Library& lib) {
    auto add = [&](std::string name, std::vector<AnimationClip> states) {
        auto c = std::make_shared<AnimationController>();
        c->name = name;
        c->states = std::move(states);
        lib.controllers[std::move(name)] = std::move(c);
    };

    // Enemies: one controller per behaviour, one skin per class.
    AnimationClip run{"run", {}, {}, 10.0f, true, ""};
    AnimationClip die{"die", {}, {}, 8.0f, false, ""};
    AnimationClip frozen{"frozen", {}, {}, 3.0f, true, ""};
    for (int c : kSoldiers) {
        std::string skin = "soldier" + std::to_string(c);
        run.skins[skin] = lib.frames(skin + "_run_", 4);
        die.skins[skin] = lib.frames(skin + "_death_", 4);
        frozen.skins[skin] = lib.frames(skin + "_frozen_", 2);
    }
    for (int c : kVehicles) {
        std::string skin = "vehicle" + std::to_string(c);
        run.skins[skin] = lib.frames(skin + "_move_", 2);
        // A vehicle never takes the soldier's death or smoke looks; if asked, it keeps moving parts still.
        die.skins[skin] = {lib.one(skin + "_move_0")};
        frozen.skins[skin] = {lib.one(skin + "_move_0")};
    }
    run.frames = run.skins["soldier1"];
    die.frames = die.skins["soldier1"];
    frozen.frames = frozen.skins["soldier1"];
    add("corre", {run});
    add("morte", {die});
    add("fumaca", {frozen});

    // Tower shooters.
    AnimationClip idle{"idle", {}, {}, 1.0f, true, ""};
    AnimationClip fire{"fire", {}, {}, 18.0f, false, "idle"};
    AnimationClip reload{"reload", {}, {}, 6.0f, false, "idle"};
    for (const char* w : kWeapons) {
        std::string skin = w;
        idle.skins[skin] = {lib.one("shooter_" + skin + "_idle")};
        fire.skins[skin] = lib.frames("shooter_" + skin + "_fire_", 3);
        reload.skins[skin] = lib.frames("shooter_" + skin + "_reload_", 4);
    }
    idle.frames = idle.skins["pistola"];
    fire.frames = fire.skins["pistola"];
    reload.frames = reload.skins["pistola"];
    add("atirador", {idle, fire, reload});

    // Effects: each plays its own frames.
    add("fx_blast", {{"play", lib.frames("fx_blast_", 6), {}, 14.0f, false, ""}});
    add("fx_explosion", {{"play", lib.frames("fx_explosion_", 8), {}, 8.0f, false, ""}});
    add("fx_flames", {{"play", lib.frames("fx_flames_", 4), {}, 12.0f, true, ""}});
    add("fx_molotov", {{"play", lib.frames("fx_molotov_", 4), {}, 10.0f, true, ""}});
    add("fx_frozen", {{"play", lib.frames("fx_frozen_", 2), {}, 3.0f, true, ""}});
    add("fx_smoke", {{"play", lib.frames("fx_smoke_", 4), {}, 8.0f, false, ""}});
}

const Library& library() {
    static const Library lib = [] {
        Library l;
        // The sounds are made on a worker thread while the pictures are painted: both
        // are plain data, and start-up waits for the slower of the two, not their sum.
        engine::startup::mark("painting");
        auto sounds = art::aside([] {
            auto made = synthesizeSounds();
            engine::startup::mark("sounds made");
            return made;
        });
        auto pictures = art::paintAll();
        engine::startup::mark("pictures painted");
        for (auto& p : pictures) {
            auto image = std::make_shared<engine::Image>();
            image->width = p.bitmap.width;
            image->height = p.bitmap.height;
            image->rgba = std::move(p.bitmap.rgba);
            auto s = std::make_shared<Sprite>();
            s->name = p.name;
            s->image = std::move(image);
            s->pixelsPerUnit = p.pixelsPerUnit;
            s->pivot = {p.pivotX, p.pivotY};
            s->sliceLeft = p.sliceLeft;
            s->sliceRight = p.sliceRight;
            s->sliceTop = p.sliceTop;
            s->sliceBottom = p.sliceBottom;
            l.sprites[p.name] = std::move(s);
        }
        for (auto& pcm : sounds.get()) {
            auto clip = std::make_shared<engine::AudioClip>();
            clip->name = pcm.name;
            clip->sampleRate = pcm.sampleRate;
            clip->samples = std::move(pcm.samples);
            l.clips[clip->name] = std::move(clip);
        }
        addShadows(l);
        addControllers(l);
        return l;
    }();
    return lib;
}

}  // namespace

void installAssets(engine::Engine& engine) {
    const Library& lib = library();
    auto& res = engine.resources();
    for (auto& [name, s] : lib.sprites) res.add<const Sprite>(name, s);
    for (auto& [name, c] : lib.clips) res.add<const engine::AudioClip>(name, c);
    for (auto& [name, c] : lib.controllers) res.add<const AnimationController>(name, c);
}

std::shared_ptr<const Sprite> sprite(engine::Engine& engine, const std::string& name) {
    auto s = engine.resources().load<const Sprite>(name);
    if (!s) engine.log().warning("no picture named '" + name + "'");
    return s;
}

}  // namespace content
