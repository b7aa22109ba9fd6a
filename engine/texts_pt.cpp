// SPDX-License-Identifier: MIT
// The game's words in European Portuguese, speaking to the player as "tu".
#include "engine/texts.h"

namespace engine {

namespace {

// Holds the Portuguese words in one constexpr array and answers lookups by key from it. Both tr
// functions use the key's number as the array index, so the rows have to stand in the order of Tx.
// The assertion after the table checks that at compile time. The plain tr returns a view of the
// stored text, and the tr with values copies that text while filling its places from left to
// right.
constexpr TextTable kPortuguese{{
    {Tx::WeaponPistola, "PISTOLA"},
    {Tx::WeaponUzi, "UZI"},
    {Tx::WeaponFumaca, "FUMAÇA"},
    {Tx::WeaponGranada, "GRANADA"},
    {Tx::WeaponMolotov, "MOLOTOV"},
    {Tx::WeaponAk47, "FUZIL AK47"},
    {Tx::WeaponG3, "FUZIL G3"},
    {Tx::WeaponPonto50, ".50"},
    {Tx::WeaponBazuca, "BAZUCA"},
    {Tx::MapScene01, "Campo Verde"},
    {Tx::MapScene02, "Savana"},

    {Tx::MenuSubtitle, "DEFENDE A ESTRADA"},
    {Tx::MenuPlay, "JOGAR"},
    {Tx::MenuLocked, "BLOQUEADO"},
    {Tx::MenuBest, "RECORDE"},
    {Tx::MenuMaxRound, "RONDA MÁXIMA"},
    {Tx::MenuSound, "SOM"},
    {Tx::MenuMusic, "MÚSICA"},
    {Tx::MenuRanking, "RANKING"},
    {Tx::RankingLoading, "A carregar o ranking…"},
    {Tx::RankingUnread, "Não foi possível ler o ranking. Tenta de novo mais tarde."},
    {Tx::MenuShare, "PARTILHAR"},
    {Tx::MenuHowToPlay, "COMO JOGAR"},
    {Tx::MenuReset, "APAGAR"},
    {Tx::MenuQuit, "SAIR"},
    {Tx::MenuMedals, "MEDALHAS"},
    {Tx::ResetTitle, "APAGAR TUDO?"},
    {Tx::ResetText,
     "Os recordes, as medalhas, o mapa desbloqueado e as opções de som voltam ao início. Não há volta atrás."},
    {Tx::ResetCancel, "CANCELAR"},
    {Tx::ResetConfirm, "APAGAR"},
    {Tx::VolumeSoundTitle, "VOLUME DO SOM"},
    {Tx::VolumeMusicTitle, "VOLUME DA MÚSICA"},
    {Tx::VolumeHint, "Arrasta ou toca na barra."},
    {Tx::TipSecondMap, "Completa {} e abre o segundo mapa: mais estradas, mais inimigos."},
    {Tx::TipBazuca, "Lenta, mas arrasa os blindados. Já está na barra de armas."},
    {Tx::TipFumaca, "Deixa os soldados parados no meio da estrada."},
    {Tx::TipMolotov, "Um grupo inteiro a arder de uma só vez."},
    {Tx::TipRecord, "Bate o teu recorde: cada ronda fechada vale mais."},
    {Tx::TipPonto50, "A metralhadora pesada para as rondas difíceis."},

    {Tx::CatalogueTitle, "ARMA"},
    {Tx::StatRange, "ALCANCE"},
    {Tx::StatRate, "DISPARO"},
    {Tx::StatDamage, "DANO"},
    {Tx::StatMagazine, "PENTE"},
    {Tx::StatPrice, "PREÇO"},
    {Tx::StatFromCatalogue, "FICHA"},
    {Tx::UpgradeOtherTower, "Toca noutra torre para a escolher"},
    {Tx::UpgradeSell, "VENDER"},
    {Tx::BattleMenuTitle, "MENU"},
    {Tx::BattleMenuBack, "VOLTAR AO MENU"},
    {Tx::BattleMenuHowToPlay, "COMO JOGAR"},
    {Tx::LeaveTitle, "SAIR DA PARTIDA?"},
    {Tx::LeaveText, "A partida acaba aqui. O teu recorde fica guardado."},
    {Tx::LeaveStay, "FICAR"},
    {Tx::LeaveGo, "SAIR"},
    {Tx::VideoScreen, "VÍDEO"},
    {Tx::DragHint, "ARRASTA UMA ARMA DA BARRA PARA O CAMPO"},
    {Tx::NotEnoughMoney, "DINHEIRO INSUFICIENTE"},
    {Tx::CannotStandHere, "A TORRE NÃO PODE FICAR AQUI"},
    {Tx::NextWave, "A SEGUIR"},
    {Tx::WaveSoldier, "{} SOLDADO"},
    {Tx::WaveSoldiers, "{} SOLDADOS"},
    {Tx::WaveVehicle, "{} VEÍCULO"},
    {Tx::WaveVehicles, "{} VEÍCULOS"},
    {Tx::LeakCost, "-{} VIDAS CADA"},
    {Tx::LeakEndsMatch, "UM SÓ ACABA A PARTIDA"},
    {Tx::HintStart, "Pronto? Carrega no botão de começar e a primeira ronda põe-se a caminho."},
    {Tx::HintLeak, "Quem chega ao fim da estrada tira-te vidas: um soldado {}, um veículo {} a {}. Tens {}."},
    {Tx::Paused, "EM PAUSA"},

    {Tx::GameOverTitle, "FIM DE JOGO"},
    {Tx::GameOverRound, "RONDA"},
    {Tx::GameOverPoints, "PONTOS"},
    {Tx::GameOverContinue, "CONTINUAR"},
    {Tx::GameOverRestart, "RECOMEÇAR"},
    {Tx::GameOverMenu, "MENU"},
    {Tx::GameOverShare, "PARTILHAR"},
    {Tx::ContinueTitle, "CONTINUAR"},
    {Tx::ContinueVideo, "VER VÍDEO"},
    {Tx::ContinueVideoGain, "+20 VIDAS    +$1000"},
    {Tx::ContinueVideoReady, "Vê um vídeo curto e continua nesta ronda"},
    {Tx::ContinueVideoLater, "Volta a estar disponível depois de 2 rondas"},
    {Tx::ContinueFull, "CONTINUAR TUDO"},
    {Tx::ContinueFullGain, "+100 VIDAS    +$10000"},
    {Tx::ContinueFullOnce, "Uma vez por partida"},
    {Tx::ContinueFullUsed, "O CONTINUAR TUDO já foi usado nesta partida"},
    {Tx::NewScoreTitle, "NOVO RECORDE!"},
    {Tx::NewScoreHint, "A tua pontuação entra no ranking deste mapa"},
    {Tx::NewScoreName, "O TEU NOME"},
    {Tx::NewScoreSend, "ENVIAR"},
    {Tx::NewScoreSending, "A enviar {} pontos de {}…"},
    {Tx::NewScoreSent, "Enviado: {} com {} pontos."},
    {Tx::NewScoreWaiting, "A pontuação será enviada quando houver ligação."},
    {Tx::NewScoreRefused, "O ranking recusou esta pontuação."},
    {Tx::ReplayTitle, "REPRODUÇÃO"},
    {Tx::ReplayPaused, "EM PAUSA"},
    {Tx::ReplayToRound, "A SALTAR PARA A RONDA {}"},
    {Tx::ReplayStatus, "RONDA {}  ·  {} PONTOS"},
    {Tx::ReplayNextRound, "RONDA +1"},
    {Tx::ReplayEnded, "FIM DA REPRODUÇÃO"},
    {Tx::ReplayApart, "A REPRODUÇÃO AFASTOU-SE DA PARTIDA GRAVADA"},
    {Tx::ReplayStopped, "A REPRODUÇÃO PAROU: UMA JOGADA NÃO PÔDE SER FEITA"},

    {Tx::ShareTitle, "PARTILHAR"},
    {Tx::ShareCopy, "COPIAR"},
    {Tx::ShareCopied, "COPIADO!"},
    {Tx::ShareClose, "FECHAR"},
    {Tx::ShareNoPicture, "Sem imagem."},
    {Tx::ShareNoCapture, "Não foi possível capturar o ecrã."},
    {Tx::ShareNotSaved, "Não foi possível guardar a imagem."},
    {Tx::ShareDownloaded, "Imagem descarregada como \"{}\"."},
    {Tx::ShareNotDownloaded, "O navegador não deixou descarregar a imagem."},
    {Tx::ShareCopiedNote, "Mensagem copiada: é só colar onde a quiseres partilhar."},
    {Tx::ShareNotCopied, "O navegador não deixou copiar a mensagem; escreve-a à mão: {}"},
    {Tx::ShareTapToOpen, "Toca aqui para abrir a partilha."},
    {Tx::AdAlsoInThisGame, "{} · TAMBÉM NESTE JOGO"},
    {Tx::AdRewardIn, "Recompensa em {} s"},
    {Tx::AdSkip, "SALTAR"},

    {Tx::DemoTitle, "CLASSIFICAÇÃO"},
    {Tx::DemoText, "Envia a pontuação 11110 de Tavo_0815, troca o nome para Tavo_0816 e escreve a lista no registo."},
}};

// tr does not compare the stored key, so two swapped rows would show the wrong words with no other
// sign. A missing row is caught too: the array is then filled up at its end with zeroed entries,
// whose key 0 does not match the last index.
static_assert(completeTable(kPortuguese), "every key once, in the order of Tx");

}  // namespace

// The table has static storage, so the reference stays good for the whole run.
const TextTable& portugueseTexts() { return kPortuguese; }

// The view points at string literals, so a caller may keep it without copying the text.
std::string_view tr(Tx key) {
    const auto i = static_cast<std::size_t>(key);
    // One comparison covers both ends: a negative key becomes a huge unsigned index, and Tx::Count
    // is one past the last row. Both give an empty view instead of a read outside the table.
    return i < kPortuguese.size() ? kPortuguese[i].text : std::string_view();
}

// Places are filled by position alone: "-{} VIDAS CADA" with "5" gives "-5 VIDAS CADA". HintLeak
// has four places, so its caller and each translation must agree on the order of the values, not
// just on their number.
std::string tr(Tx key, std::initializer_list<std::string_view> values) {
    const std::string_view text = tr(key);
    std::string out;
    // The 16 extra bytes leave room for short values such as a round or a price; a longer result
    // still works, at the cost of another allocation.
    out.reserve(text.size() + 16);
    auto next = values.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "{" without "}" right after it is copied as ordinary text, and the length test keeps a
        // "{" at the very end from reading past the text. Going byte by byte is fine in UTF-8, as
        // neither brace can occur inside a longer character.
        if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '}') {
            // The value goes straight to the output and is not scanned, so a player's name that
            // contains "{}" does not use up the next value.
            if (next != values.end()) out += *next++;
            // Passes the closing brace; the loop's own step passes the opening one.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace engine
