// SPDX-License-Identifier: MIT
#pragma once
// The one registry of named sounds. Lives in the menu scene, kept alive across loads,
// reached through `instance` from every scene; a later copy (each return to the menu
// brings one) destroys itself. Also holds the player's two switches, sound effects
// and music. They are kept in the stored settings ("SoundOff", "MusicOff": 1 while
// off), so a game muted once stays muted on the next launch; a store without them
// (a first launch, or after a reset) leaves the scene's values, both on. Beside the
// switches, a volume for each (0 to 100, "SoundVolume" and "MusicVolume", 100 when
// not stored) scales every entry's own Volume; the switches stay as they are.

#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"

namespace menu {

// One named sound.
struct Audio {
    std::string clipName;
    float Volume = 0.0f;
    float pitch = 1.0f;
    engine::Ref<engine::AudioSource> source;  // made for it when the manager is created
    std::shared_ptr<const engine::AudioClip> clip;
    bool loop = false;
};

class AudioManager final : public engine::Component {
    ZB_COMPONENT(AudioManager)
public:
    static constexpr engine::Instance<AudioManager> instance{};

    std::vector<Audio> audios;
    bool soundKey = true;
    bool musicKey = true;
    int soundVolume = 100;  // percent, applied to every entry but "Music"
    int musicVolume = 100;  // percent, applied to "Music"

    // Plays the first entry of that name from its start, if sound effects are on;
    // "Music" plays whatever the switch says (the callers honour musicKey).
    void Play(const std::string& name);
    void Stop(const std::string& name);
    void Stop();

    // Writes the two switches to the stored settings; the switch handlers call it
    // after flipping one.
    void StoreSwitches();
    static constexpr const char* kSoundOffKey = "SoundOff";
    static constexpr const char* kMusicOffKey = "MusicOff";

    // Sets one volume (clamped to 0..100), applies it at once (to the music still
    // playing too) and stores it.
    void SetSoundVolume(int percent);
    void SetMusicVolume(int percent);
    static constexpr const char* kSoundVolumeKey = "SoundVolume";
    static constexpr const char* kMusicVolumeKey = "MusicVolume";

private:
    void onCreate() override;
    Audio* find(const std::string& name);
    void applyVolumes();
};

// The sound and music switches as every screen shows them (the menu's and a battle's
// controls), each with the "off" mark it shows while its switch is off: one behaviour
// for every screen. Without a registry they change nothing.
// Shows the marks as the switches stand.
void ShowSwitchMarks(const engine::Ref<engine::Object>& soundOff, const engine::Ref<engine::Object>& musicOff);
// Flips sound effects; stores both switches.
void FlipSound(const engine::Ref<engine::Object>& soundOff);
// Flips the music, starting or stopping it; stores both switches.
void FlipMusic(const engine::Ref<engine::Object>& musicOff);

}  // namespace menu
