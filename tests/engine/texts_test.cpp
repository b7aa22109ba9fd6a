// SPDX-License-Identifier: MIT
// The table of texts: every key has a text, values go where the text says, and the
// words keep to one language and one form of address.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/texts.h"

using namespace engine;

namespace {

TEST(Texts, EveryKeyHasAWrittenText) {
    for (const TextEntry& e : portugueseTexts()) {
        SCOPED_TRACE(static_cast<int>(e.key));
        ASSERT_FALSE(e.text.empty());
        EXPECT_FALSE(std::isspace(static_cast<unsigned char>(e.text.front())));
        EXPECT_FALSE(std::isspace(static_cast<unsigned char>(e.text.back())));
        EXPECT_EQ(tr(e.key), e.text);
    }
}

TEST(Texts, ValuesFillTheirPlacesInTurn) {
    EXPECT_EQ(tr(Tx::NewScoreSent, {"ANA", "500"}), "Enviado: ANA com 500 pontos.");
    // A place without a value stays empty; a value without a place is dropped.
    EXPECT_EQ(tr(Tx::NewScoreSent, {"ANA"}), "Enviado: ANA com  pontos.");
    EXPECT_EQ(tr(Tx::LeakCost, {"15", "20"}), "-15 VIDAS CADA");
    // Braces in a value are the value's own.
    EXPECT_EQ(tr(Tx::LeakCost, {"{}"}), "-{} VIDAS CADA");
}

TEST(Texts, EuropeanPortugueseSpokenAsTu) {
    // Words of the other forms that once stood in the game beside these.
    const char* const others[] = {"você", " seu ", " sua ", "Toque", "Arraste", "ARRASTE", "Bata ", "Defenda",
                                  "DEFENDA", "Complete ", " abra ", "escreva", "quiser ", "PULAR", "Gire",
                                  "tela", "Carregando", " ondas", "PONTO 50", "Ponto 50", "Espingarda"};
    for (const TextEntry& e : portugueseTexts())
        for (const char* word : others) EXPECT_EQ(e.text.find(word), std::string_view::npos) << e.text;
}

}  // namespace
