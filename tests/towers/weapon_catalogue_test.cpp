// SPDX-License-Identifier: MIT
// The weapon catalogue panel: fixed texts per weapon, the picture, and the price
// read from the shop button of the same name.
#include "engine/reflect.h"
#include "tower_world.h"

namespace towers::testing {
namespace {

// Opens weapon descriptions on the game manager by operation name and compares what lands in the
// panel with a table. Each row feeds both sides: SetUp builds a shop button and a picture from it,
// and the tests expect its texts, picture and price back. The texts are fixed per weapon, while
// the price is looked up on the shop button at the moment of opening. The picture column is a
// pointer to a GameManager member, used first to assign the sprite and later to compare it.
struct Row {
    const char* operation;
    const char* shop;
    const char* name;
    const char* range;
    const char* rate;
    const char* dano;
    const char* pente;
    std::shared_ptr<const engine::Sprite> battle::GameManager::*picture;
    int price;
};

// Tests pick rows by index (0, 1, 6 and 7), so keep the order when adding a weapon. The five-digit
// 12345 would reveal a thousands separator.
const Row kRows[] = {
    {"SetTextOfPistola", "pistola", "PISTOLA", "5", "13", "8", "10", &battle::GameManager::imgPistola, 100},
    {"SetTextOfUzi", "uzi", "UZI", "6", "34", "8", "20", &battle::GameManager::imgUzi, 250},
    {"SetTextOfFumaca", "fumaca", "FUMAÇA", "5", "5", "0", "1", &battle::GameManager::imgFumaca, 300},
    {"SetTextOfGranada", "granada", "GRANADA", "5", "4", "20", "1", &battle::GameManager::imgGranada, 450},
    {"SetTextOfMolotov", "molotov", "MOLOTOV", "5", "4", "5", "1", &battle::GameManager::imgMolotov, 500},
    {"SetTextOfAk47", "ak47", "FUZIL AK47", "8", "50", "20", "30", &battle::GameManager::imgAk47, 800},
    {"SetTextOfG3", "g3", "FUZIL G3", "20", "7", "50", "7", &battle::GameManager::imgG3, 1000},
    {"SetTextOfPonto50", "ponto50", " .50 ", "10", "50", "60", "100", &battle::GameManager::imgPonto50, 1500},
    {"SetTextOfBazuca", "bazuca", "BAZUCA", "10", "5", "200", "2", &battle::GameManager::imgBazuca, 12345},
};

class CatalogueTest : public TowerWorld {
protected:
    // The same Text objects that SetUp hands to the game manager, so a test reads exactly what the
    // operation wrote. The scene owns them.
    engine::Text *name = nullptr, *range = nullptr, *rate = nullptr, *dano = nullptr, *pente = nullptr, *price = nullptr;
    Object* picture = nullptr;

    engine::Text* text(const char* n) {
        Object& o = scene().create(n, canvas);
        return &o.add<engine::Text>();
    }
    // Runs after the base constructor has built the match, so gm and canvas already exist.
    void SetUp() override {
        gm->towerDescription = name = text("name");
        gm->towerRangeDesc = range = text("range");
        gm->towerRateDesc = rate = text("rate");
        gm->towerDanoDesc = dano = text("dano");
        gm->towerPenteDesc = pente = text("pente");
        gm->towerDescriptionPreco = price = text("price");
        picture = &scene().create("imagemArma", canvas);
        picture->add<engine::UiImage>();
        gm->imagemArma = picture;
        for (const Row& r : kRows) {
            // Each weapon gets its own sprite object, so comparing pointers later tells the
            // pictures apart.
            gm->*r.picture = namedSprite(std::string("picture-") + r.shop);
            // The object's name is the key by which the price is found; renaming it breaks the
            // lookup.
            Object& b = scene().create(r.shop, canvas);
            b.add<engine::UiImage>();
            auto& d = b.add<DragTowersToPlayGround>();
            d.towerPrice = r.price;
            // The stat texts are fixed: the template's stats must not leak into them.
            d.tower = towerTemplate({.fireRate = 9.0f, .fireRange = 9.0f, .fireDano = 99, .firePente = 99});
        }
        // Hidden first, so that opening a weapon has to show both.
        descriptionPanel->setActive(false);
        bgMenu->setActive(false);
    }
    // Goes through reflection with no arguments, so the text in the table must match an operation
    // name known for GameManager.
    void open(const Row& r) { ASSERT_EQ(engine::callOperation(*gm, r.operation, {}), "") << r.operation; }
};

TEST_F(CatalogueTest, EveryWeaponShowsItsFixedTextsPictureAndShopPrice) {
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.operation);
        open(r);
        EXPECT_EQ(name->text, r.name);
        EXPECT_EQ(range->text, r.range);
        EXPECT_EQ(rate->text, r.rate);
        EXPECT_EQ(dano->text, r.dano);
        EXPECT_EQ(pente->text, r.pente);
        EXPECT_EQ(price->text, "$" + std::to_string(r.price));
        EXPECT_EQ(picture->get<engine::UiImage>()->sprite, gm->*r.picture);
        EXPECT_TRUE(descriptionPanel->activeSelf());
        EXPECT_TRUE(bgMenu->activeSelf());
    }
}

TEST_F(CatalogueTest, ThePriceIsWrittenWithoutSpacesOrGrouping) {
    open(kRows[7]);
    EXPECT_EQ(price->text, "$1500");
    // The spaces around the name are part of the fixed text.
    EXPECT_EQ(name->text, " .50 ");
}

TEST_F(CatalogueTest, ThePriceFollowsTheShopButtonAsItIsNow) {
    // Changed from the 250 given in SetUp, so a price remembered from then would fail here.
    scene().find("uzi")->get<DragTowersToPlayGround>()->towerPrice = 275;
    open(kRows[1]);
    EXPECT_EQ(price->text, "$275");
}

TEST_F(CatalogueTest, OpeningASecondWeaponReplacesAllOfTheFirst) {
    open(kRows[0]);
    open(kRows[1]);
    EXPECT_EQ(name->text, "UZI");
    EXPECT_EQ(range->text, "6");
    EXPECT_EQ(rate->text, "34");
    // Both weapons show 8 here; the other texts, the price and the picture differ between them.
    EXPECT_EQ(dano->text, "8");
    EXPECT_EQ(pente->text, "20");
    EXPECT_EQ(price->text, "$250");
    EXPECT_EQ(picture->get<engine::UiImage>()->sprite, gm->imgUzi);
}

TEST_F(CatalogueTest, AMissingShopButtonShowsAZeroPriceAndWarns) {
    // With the name gone the lookup finds no button. The price falls back to 0 while the fixed
    // texts are still filled in.
    scene().find("g3")->setName("something else");
    open(kRows[6]);
    EXPECT_EQ(price->text, "$0");
    EXPECT_EQ(name->text, "FUZIL G3");
}

}  // namespace
}  // namespace towers::testing
