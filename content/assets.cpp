// SPDX-License-Identifier: MIT
#include "content/assets.h"

#include <filesystem>
#include <future>
#include <map>
#include <mutex>

#include "content/art.h"
#include "content/art_cache.h"
#include "content/sounds.h"
#include "enemies/enemy_class.h"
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
    for (int c = 1; c <= enemies::kEnemyClasses; ++c) {
        const enemies::EnemyClassRules& rules = enemies::enemyClassRules(c);
        const std::string skin = rules.skin;
        if (rules.vehicle) {
            run.skins[skin] = lib.frames(skin + "_move_", 2);
            // A vehicle never takes the soldier's death or smoke looks; if asked, it keeps moving parts still.
            die.skins[skin] = {lib.one(skin + "_move_0")};
            frozen.skins[skin] = {lib.one(skin + "_move_0")};
        } else {
            run.skins[skin] = lib.frames(skin + "_run_", 4);
            die.skins[skin] = lib.frames(skin + "_death_", 4);
            frozen.skins[skin] = lib.frames(skin + "_frozen_", 2);
        }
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

Library buildLibrary(art::Made made) {
    Library l;
    for (auto& p : made.pictures) {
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
    for (auto& pcm : made.sounds) {
        auto clip = std::make_shared<engine::AudioClip>();
        clip->name = pcm.name;
        clip->sampleRate = pcm.sampleRate;
        clip->samples = std::move(pcm.samples);
        l.clips[clip->name] = std::move(clip);
    }
    addShadows(l);
    addControllers(l);
    return l;
}

// What the worker hands over: the library, and what became of the cache on the way.
struct Prepared {
    Library library;
    art::CacheState cache = art::CacheState::Missing;
    std::string why;
    std::filesystem::path cacheFile;  // empty: no cache
    // The order they were made in, which the cache keeps (the library is by name).
    std::vector<std::string> pictureOrder, soundOrder;
    std::vector<bool> soundLoops;
};

// The library's pictures and sounds back in the form the cache takes, in their order.
// A copy, made on the writer's thread, so start-up never waits for it.
art::Made madeFrom(const Prepared& p) {
    art::Made made;
    for (const std::string& name : p.pictureOrder) {
        auto it = p.library.sprites.find(name);
        if (it == p.library.sprites.end() || !it->second->image) continue;
        const Sprite& s = *it->second;
        art::Picture pic;
        pic.name = name;
        pic.bitmap.width = s.image->width;
        pic.bitmap.height = s.image->height;
        pic.bitmap.rgba = s.image->rgba;
        pic.pixelsPerUnit = s.pixelsPerUnit;
        pic.pivotX = s.pivot.x;
        pic.pivotY = s.pivot.y;
        pic.sliceLeft = s.sliceLeft;
        pic.sliceRight = s.sliceRight;
        pic.sliceTop = s.sliceTop;
        pic.sliceBottom = s.sliceBottom;
        made.pictures.push_back(std::move(pic));
    }
    for (std::size_t i = 0; i < p.soundOrder.size(); ++i) {
        auto it = p.library.clips.find(p.soundOrder[i]);
        if (it == p.library.clips.end()) continue;
        PcmClip clip;
        clip.name = it->first;
        clip.sampleRate = it->second->sampleRate;
        clip.samples = it->second->samples;
        clip.loop = p.soundLoops[i];
        made.sounds.push_back(std::move(clip));
    }
    return made;
}

std::shared_ptr<Prepared> prepare(const std::filesystem::path& file) {
    engine::startup::mark("pictures and sounds starting");
    auto p = std::make_shared<Prepared>();
    p->cacheFile = file;
    art::Made made = art::loadOrMake(file, art::artKey(), p->cache, p->why);
    engine::startup::mark(p->cache == art::CacheState::Loaded ? "pictures and sounds read from the cache"
                                                              : "pictures painted, sounds made");
    for (const art::Picture& pic : made.pictures) p->pictureOrder.push_back(pic.name);
    for (const PcmClip& clip : made.sounds) {
        p->soundOrder.push_back(clip.name);
        p->soundLoops.push_back(clip.loop);
    }
    p->library = buildLibrary(std::move(made));
    return p;
}

}  // namespace

// The library as engines see it: shared, never changed once made.
class Art {
public:
    explicit Art(std::shared_ptr<const Prepared> made) : made_(std::move(made)) {}
    const Library& library() const { return made_->library; }

private:
    std::shared_ptr<const Prepared> made_;
};

std::shared_ptr<const Art> makeArt() { return std::make_shared<const Art>(prepare({})); }

struct ArtMaking::Work {
    std::mutex lock;
    std::shared_future<std::shared_ptr<Prepared>> prepared;
    std::shared_ptr<const Art> art;  // once collected
    std::future<std::string> writing;
};

ArtMaking::ArtMaking(const std::string& cacheFolder) : work_(std::make_unique<Work>()) {
    std::filesystem::path file;
#if !defined(__EMSCRIPTEN__)
    // Not in a browser: its files are in memory for the page's life only, and the
    // storage that outlives a page is far too small for the pictures, so a cache there
    // would cost memory and save nothing.
    if (!cacheFolder.empty()) file = std::filesystem::path(cacheFolder) / art::kCacheFileName;
#else
    (void)cacheFolder;
#endif
    // On a worker: start-up opens its window meanwhile. Plain data only, no engine.
    work_->prepared = art::aside([file] { return prepare(file); }).share();
}

ArtMaking::~ArtMaking() {
    // The cache being written reads the library: it ends before the library can go.
    if (work_->writing.valid()) work_->writing.wait();
}

std::shared_ptr<const Art> ArtMaking::get(engine::Log& log) {
    std::lock_guard<std::mutex> guard(work_->lock);
    if (work_->art) return work_->art;
    std::shared_ptr<Prepared> p = work_->prepared.get();
    work_->art = std::make_shared<const Art>(p);
    if (p->cache == art::CacheState::Stale)
        log.info("the art changed since its cache was written (" + p->why + "): painted anew");
    if (p->cache == art::CacheState::Damaged)
        log.warning("the art cache " + p->cacheFile.string() + " is unusable (" + p->why + "): painted anew");
    if (!p->cacheFile.empty() && p->cache != art::CacheState::Loaded) {
        // Written aside, after the start: the next launch reads it.
        // The library is never changed again, so the writer may read it meanwhile.
        work_->writing = art::aside([p] { return art::writeCache(p->cacheFile, madeFrom(*p), art::artKey()); });
    }
    return work_->art;
}

void ArtMaking::settle(engine::Log& log) {
    std::future<std::string> writing;
    {
        std::lock_guard<std::mutex> guard(work_->lock);
        writing = std::move(work_->writing);
    }
    if (!writing.valid()) return;
    std::string error = writing.get();
    if (!error.empty()) log.warning("the art cache is not kept for the next launch: " + error);
}

void installAssets(engine::Engine& engine, const Art& art) {
    const Library& lib = art.library();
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
