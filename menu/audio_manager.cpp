// SPDX-License-Identifier: MIT
#include "menu/audio_manager.h"

#include <algorithm>

#include "engine/engine.h"

namespace menu {

// Plays, stops and scales a list of named sounds, and carries the player's sound and music choices
// between the stored settings and the live audio sources. Creation reads the settings first, then
// gives each entry its own source, which playing, stopping and volume changes all go through. The
// free functions at the end serve the screens: they reach the shared manager through `instance`,
// and a flip changes the switch, its mark and the stored values together.
ZB_DESCRIBE(AudioManager, engine::Component) {
    t.computed("audios",
               [](const AudioManager& m) {
                   std::vector<std::string> names;
                   for (const Audio& a : m.audios) names.push_back(a.clipName);
                   return engine::detail::joinNames(names);
               })
        .field("soundKey", &AudioManager::soundKey)
        .field("musicKey", &AudioManager::musicKey)
        .field("soundVolume", &AudioManager::soundVolume)
        .field("musicVolume", &AudioManager::musicVolume)
        .op("SetSoundVolume", &AudioManager::SetSoundVolume)
        .op("SetMusicVolume", &AudioManager::SetMusicVolume)
        .op("Play", static_cast<void (AudioManager::*)(const std::string&)>(&AudioManager::Play))
        .op("Stop", static_cast<void (AudioManager::*)(const std::string&)>(&AudioManager::Stop))
        .op("StopAll", static_cast<void (AudioManager::*)()>(&AudioManager::Stop));
}

void AudioManager::onCreate() {
    if (!instance) {
        instance = this;
        object().keepAcrossLoads();
        engine::Settings& stored = engine().settings();
        // The store holds "off" while the field holds "on", so a stored 0 reads as true and any
        // other number as false.
        if (stored.hasKey(kSoundOffKey)) soundKey = stored.getInt(kSoundOffKey) == 0;
        if (stored.hasKey(kMusicOffKey)) musicKey = stored.getInt(kMusicOffKey) == 0;
        // A stored value out of range (an edited file) is taken as the nearest one.
        if (stored.holdsInt(kSoundVolumeKey)) soundVolume = std::clamp(stored.getInt(kSoundVolumeKey), 0, 100);
        if (stored.holdsInt(kMusicVolumeKey)) musicVolume = std::clamp(stored.getInt(kMusicVolumeKey), 0, 100);
    } else {
        // The doomed copy still finishes its set-up; it is gone at the end of the frame.
        scene().destroy(object());
    }
    for (Audio& a : audios) {
        engine::AudioSource& s = object().add<engine::AudioSource>();
        s.clip = a.clip;
        s.volume = a.Volume;
        s.loop = a.loop;
        s.pitch = a.pitch;
        a.source = s;
    }
    // Has to follow the loop: entries without a source are skipped, and the sources still carry
    // their unscaled Volume.
    applyVolumes();
}

void AudioManager::applyVolumes() {
    for (Audio& a : audios) {
        if (!a.source) continue;
        const int percent = a.clipName == "Music" ? musicVolume : soundVolume;
        // Worked out from the entry's own Volume each time, so repeated changes never compound:
        // 0.5 at 40 percent gives 0.2, and back at 100 gives 0.5 again.
        a.source->setVolume(a.Volume * static_cast<float>(percent) / 100.0f);
    }
}

void AudioManager::SetSoundVolume(int percent) {
    soundVolume = std::clamp(percent, 0, 100);
    applyVolumes();
    engine().settings().setInt(kSoundVolumeKey, soundVolume);
}

void AudioManager::SetMusicVolume(int percent) {
    musicVolume = std::clamp(percent, 0, 100);
    applyVolumes();
    engine().settings().setInt(kMusicVolumeKey, musicVolume);
}

// The result points into `audios`, so it must not be kept across a change to that vector.
Audio* AudioManager::find(const std::string& name) {
    for (Audio& a : audios)
        if (a.clipName == name) return &a;
    return nullptr;
}

// An unknown name is ignored silently here, while Stop logs a warning for it.
void AudioManager::Play(const std::string& name) {
    Audio* a = find(name);
    if (!a || !a->source) return;
    // Playing twice would only restart it: one start covers both rules.
    if (soundKey || name == "Music") a->source->play();
}

void AudioManager::Stop(const std::string& name) {
    Audio* a = find(name);
    if (!a) {
        engine().log().warning("there is no such a audio clip on the list");
        return;
    }
    if (a->source) a->source->stop();
}

void AudioManager::StoreSwitches() {
    engine::Settings& stored = engine().settings();
    stored.setInt(kSoundOffKey, soundKey ? 0 : 1);
    stored.setInt(kMusicOffKey, musicKey ? 0 : 1);
}

// Silences the music too, but leaves both switches as they are.
void AudioManager::Stop() {
    for (Audio& a : audios)
        if (a.source) a.source->stop();
}

namespace {
void show(const engine::Ref<engine::Object>& o, bool visible) {
    if (o) o->setActive(visible);
}
}  // namespace

// With no manager both conditions are false, so both marks are hidden.
void ShowSwitchMarks(const engine::Ref<engine::Object>& soundOff, const engine::Ref<engine::Object>& musicOff) {
    AudioManager* audio = AudioManager::instance.get();
    show(soundOff, audio && !audio->soundKey);
    show(musicOff, audio && !audio->musicKey);
}

// Sounds already playing run on; the switch is consulted only when Play is next called.
void FlipSound(const engine::Ref<engine::Object>& soundOff) {
    AudioManager* audio = AudioManager::instance.get();
    if (!audio) return;
    audio->soundKey = !audio->soundKey;
    show(soundOff, !audio->soundKey);
    audio->StoreSwitches();
}

void FlipMusic(const engine::Ref<engine::Object>& musicOff) {
    AudioManager* audio = AudioManager::instance.get();
    if (!audio) return;
    audio->musicKey = !audio->musicKey;
    show(musicOff, !audio->musicKey);
    // Play does not check musicKey, so the flip itself has to start or stop the music.
    if (audio->musicKey) audio->Play("Music");
    else audio->Stop("Music");
    audio->StoreSwitches();
}

}  // namespace menu
