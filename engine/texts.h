// SPDX-License-Identifier: MIT
#pragma once
// Every word a player reads, by key, in one table per language. The game's scenes and
// the engine's own screens (sharing, adverts) take their words from here and spell
// none themselves, so a translation is one more table beside the European Portuguese
// one (texts_pt.cpp), checked for completeness by the compiler like it.
//
// The Portuguese table speaks to the player as "tu" and gives each weapon one name.
// The few texts the game's design fixes word for word (the weapon catalogue's rows,
// the upgrade buttons' "DISPARO  =  $" and "MÁXIMO", "VENDER = +$", the shared
// message "JÁ VIU ZAMBOREL?") are the design's and stay where it puts them. Log lines
// are for maintainers: they stay in English where they are written.
//
// A text may mark places for values with "{}": tr(key, a, b) fills them in turn.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

enum class Tx : int {
    // Weapons, shop order, and maps.
    WeaponPistola,
    WeaponUzi,
    WeaponFumaca,
    WeaponGranada,
    WeaponMolotov,
    WeaponAk47,
    WeaponG3,
    WeaponPonto50,
    WeaponBazuca,
    MapScene01,
    MapScene02,

    // The menu.
    MenuSubtitle,
    MenuPlay,
    MenuLocked,
    MenuBest,
    MenuMaxRound,
    MenuSound,
    MenuMusic,
    MenuRanking,
    RankingLoading,
    RankingUnread,
    MenuShare,
    MenuHowToPlay,
    MenuReset,
    MenuQuit,
    MenuMedals,
    ResetTitle,
    ResetText,
    ResetCancel,
    ResetConfirm,
    VolumeSoundTitle,
    VolumeMusicTitle,
    VolumeHint,
    TipSecondMap,
    TipBazuca,
    TipFumaca,
    TipMolotov,
    TipRecord,
    TipPonto50,

    // The battle's HUD and panels.
    CatalogueTitle,
    StatRange,
    StatRate,
    StatDamage,
    StatMagazine,
    StatPrice,
    StatFromCatalogue,
    UpgradeOtherTower,
    UpgradeSell,
    BattleMenuTitle,
    BattleMenuBack,
    BattleMenuHowToPlay,
    LeaveTitle,
    LeaveText,
    LeaveStay,
    LeaveGo,
    VideoScreen,
    DragHint,
    NotEnoughMoney,
    CannotStandHere,
    NextWave,
    WaveSoldier,
    WaveSoldiers,
    WaveVehicle,
    WaveVehicles,
    LeakCost,
    LeakEndsMatch,
    HintStart,
    HintLeak,
    Paused,

    // The end of a match.
    GameOverTitle,
    GameOverRound,
    GameOverPoints,
    GameOverContinue,
    GameOverRestart,
    GameOverMenu,
    GameOverShare,
    ContinueTitle,
    ContinueVideo,
    ContinueVideoGain,
    ContinueVideoReady,
    ContinueVideoLater,
    ContinueFull,
    ContinueFullGain,
    ContinueFullOnce,
    ContinueFullUsed,
    NewScoreTitle,
    NewScoreHint,
    NewScoreName,
    NewScoreSend,
    NewScoreSending,
    NewScoreSent,
    NewScoreWaiting,
    NewScoreRefused,

    // Watching a replay.
    ReplayTitle,
    ReplayPaused,
    ReplayToRound,
    ReplayStatus,
    ReplayNextRound,
    ReplayEnded,
    ReplayApart,
    ReplayStopped,

    // Sharing and adverts (the engine's own screens).
    ShareTitle,
    ShareCopy,
    ShareCopied,
    ShareClose,
    ShareNoPicture,
    ShareNoCapture,
    ShareNotSaved,
    ShareDownloaded,
    ShareNotDownloaded,
    ShareCopiedNote,
    ShareNotCopied,
    ShareTapToOpen,
    AdAlsoInThisGame,
    AdRewardIn,
    AdSkip,

    // The hosted leaderboard's demonstration.
    DemoTitle,
    DemoText,

    Count
};

inline constexpr std::size_t kTextCount = static_cast<std::size_t>(Tx::Count);

struct TextEntry {
    Tx key;
    std::string_view text;
};

// A language: every key once, in the order of Tx.
using TextTable = std::array<TextEntry, kTextCount>;

constexpr bool completeTable(const TextTable& table) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (static_cast<std::size_t>(table[i].key) != i) return false;
    return true;
}

// The tables there are, the game's own language first.
const TextTable& portugueseTexts();

// The text of a key in the game's language.
std::string_view tr(Tx key);
// The same with its "{}" filled in by the values in turn; a value without a place is
// dropped, a place without a value left empty.
std::string tr(Tx key, std::initializer_list<std::string_view> values);

}  // namespace engine
