// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

// One synthesised sound: mono signed 16-bit PCM, ready to hand to the mixer as it is.
struct PcmClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<std::int16_t> samples;
    bool loop = false;  // true only for the music
    float seconds() const;
};

// Every named sound of the game, in the order the audio registry lists them:
// "Music", "Voz1".."Voz7", "Explosion", "Granade", "Molotov", "Smoke", "Fire".
// Made at every start-up instead of shipped as files, so it has to stay cheap (well under
// a third of a second on one core). Deterministic: the same samples on every call.
// Levels: effects and jingles peak near -3 dBFS, except "Fire" near -6 dBFS because many
// towers fire at once; the music peaks near -9 dBFS so effects sit above it.
std::vector<PcmClip> synthesizeSounds();

// Writes a clip as a 16-bit mono WAV file (for listening checks and tools).
// Returns false, leaving no promise about the file, when it cannot be written or the clip
// has no usable sample rate.
bool writeWav(const PcmClip& clip, const std::string& path);

}  // namespace content
