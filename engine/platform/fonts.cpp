// SPDX-License-Identifier: MIT
#include "engine/platform/fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <memory>

namespace engine::platform {

bool fontCovers(const std::string& file, const char32_t* letters) {
    // TTF keeps a count of its users: this check may run before or beside the painter.
    if (TTF_Init() != 0) return false;
    bool ok = false;
    if (TTF_Font* f = TTF_OpenFont(file.c_str(), 16)) {
        ok = true;
        for (const char32_t* c = letters; *c; ++c)
            if (!TTF_GlyphIsProvided32(f, static_cast<Uint32>(*c))) ok = false;
        TTF_CloseFont(f);
    }
    TTF_Quit();
    return ok;
}

#ifdef __EMSCRIPTEN__

FontSearch findFonts() { return {FontFiles{}, {}}; }

#else

namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

// The best face the configuration offers for a sans text in Portuguese at `weight`,
// DejaVu Sans first; empty when what it offers does not load or lacks a letter.
std::string bestFace(FcConfig* config, int weight) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) return {};
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("pt"));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    // The sorted list, not the single match: the first face may be a bitmap or a file
    // the text engine cannot read, and the next one serves.
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(config, pattern.get(), FcFalse, nullptr, &result);
    std::string found;
    if (set) {
        for (int i = 0; i < set->nfont && found.empty(); ++i) {
            FcChar8* file = nullptr;
            FcBool scalable = FcFalse;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
            if (FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
            int faceWeight = 0;
            FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &faceWeight);
            // A bold asked for must be bold: else the regular face serves as well.
            if (weight >= FC_WEIGHT_BOLD && faceWeight < FC_WEIGHT_DEMIBOLD) continue;
            if (weight < FC_WEIGHT_BOLD && faceWeight >= FC_WEIGHT_DEMIBOLD) continue;
            std::string path(reinterpret_cast<const char*>(file));
            if (fontCovers(path, kPortugueseLetters)) found = std::move(path);
        }
        FcFontSetDestroy(set);
    }
    return found;
}

}  // namespace

namespace {

FontSearch searchFonts() {
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    if (!config)
        return {{}, "the font configuration cannot be read (fontconfig): no font to write the game's texts with"};
    FontSearch search;
    search.files.regular = bestFace(config.get(), FC_WEIGHT_REGULAR);
    if (search.files.regular.empty()) {
        search.error = "no font with the Portuguese letters is installed (fontconfig knows none that has "
                       "them all); install one, such as DejaVu Sans (Debian: fonts-dejavu-core)";
        search.files = {};
        return search;
    }
    search.files.bold = bestFace(config.get(), FC_WEIGHT_BOLD);
    if (search.files.bold.empty()) search.files.bold = search.files.regular;
    return search;
}

}  // namespace

FontSearch findFonts() {
    FontSearch search = searchFonts();
    // Nothing else in the game asks fontconfig: what it keeps for the process (its caches
    // of the font folders) goes now, not at exit.
    FcFini();
    return search;
}


#endif

}  // namespace engine::platform
