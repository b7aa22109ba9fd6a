// SPDX-License-Identifier: MIT
#include "content/weapons.h"

#include <nlohmann/json.hpp>

#include "engine/component.h"
#include "engine/physics.h"
#include "engine/texts.h"
#include "towers/bullet.h"
#include "towers/explosive_bullet.h"
#include "towers/ice_bullet.h"
#include "towers/shoot.h"
#include "towers/upgrade_tower.h"

namespace content {

// The closed list of shop weapons. readWeapon refuses a name outside it, and parseWeapons takes
// its length as the exact number of entries the data must hold, so adding a name here calls for an
// entry in the data too.
const std::vector<std::string>& weaponNames() {
    static const std::vector<std::string> names = {"pistola", "uzi", "fumaca", "granada", "molotov",
                                                   "ak47",    "g3",  "ponto50", "bazuca"};
    return names;
}

std::string weaponTitle(const std::string& name) {
    using engine::Tx;
    static const std::pair<const char*, Tx> titles[] = {
        {"pistola", Tx::WeaponPistola}, {"uzi", Tx::WeaponUzi}, {"fumaca", Tx::WeaponFumaca},
        {"granada", Tx::WeaponGranada}, {"molotov", Tx::WeaponMolotov}, {"ak47", Tx::WeaponAk47},
        {"g3", Tx::WeaponG3},           {"ponto50", Tx::WeaponPonto50}, {"bazuca", Tx::WeaponBazuca}};
    for (auto& [n, key] : titles)
        if (name == n) return std::string(engine::tr(key));
    // A weapon without a row in the table above shows its raw data name instead of failing.
    return name;
}

// The pictures a weapon's "projectile" may name. The default in readWeapon, "proj_bullet", has to
// stay in this list, or weapons that leave the field out would be refused.
const std::vector<std::string>& projectilePictures() {
    static const std::vector<std::string> names = {"proj_bullet",  "proj_heavy", "proj_grenade",
                                                   "proj_molotov", "proj_smoke", "proj_rocket"};
    return names;
}

namespace {

using engine::DataValue;

// The components a weapon's data may tune, each with the engine's own description of
// its fields: a name or a type that description does not have is refused at load.
struct Section {
    const char* name;
    // A function rather than a reference, so the type's description is fetched when a section is
    // read, not while this table is being initialised.
    const engine::TypeInfo& (*type)();
};
// readWeapon walks this table, so a weapon's values are stored in this order whatever the order in
// the file.
const Section kSections[] = {
    {"Shoot", &towers::Shoot::staticType},
    {"UpgradeTower", &towers::UpgradeTower::staticType},
    {"Bullet", &towers::Bullet::staticType},
    {"RigidBody", &engine::RigidBody::staticType},
    {"ExplosiveBullet", &towers::ExplosiveBullet::staticType},
    {"IceBullet", &towers::IceBullet::staticType},
};

// The fields weapon data may set, and the range that makes sense for each (for text,
// its length in bytes). Anything else a component describes is the game's own state.
// Times are seconds of scaled time, lengths world units.
struct Tunable {
    const char* section;
    const char* field;
    // Both ends are allowed. They are held as double and cast to the field's own kind in
    // readSection, so the bounds of an integer field should be whole numbers.
    double min, max;
};
constexpr double kMaxPrice = 1000000, kMaxDano = 100000, kMaxPente = 1000;
// A row opens a field to the data only if the component also describes it as writable and gives it
// a setter. The order of the rows is the order in which error messages list the fields.
const Tunable kTunables[] = {
    {"Shoot", "fireRate", 0.02, 30},  // the pause between two shots
    {"Shoot", "fireRange", 0.1, 20},
    {"Shoot", "fireDano", 0, kMaxDano},  // 0: the smoke only freezes
    {"Shoot", "firePente", 1, kMaxPente},
    {"UpgradeTower", "fireRateUpgrade", 0.02, 30},
    {"UpgradeTower", "fireRangeUpgrade", 0.1, 20},
    {"UpgradeTower", "fireDanoUpgrade", 0, kMaxDano},
    {"UpgradeTower", "firePenteUpgrade", 1, kMaxPente},
    // 0: an upgrade that buys nothing (the smoke's damage) costs nothing.
    {"UpgradeTower", "towerUpgradeRatePrice", 0, kMaxPrice},
    {"UpgradeTower", "towerUpgradeRangePrice", 0, kMaxPrice},
    {"UpgradeTower", "towerUpgradeDanoPrice", 0, kMaxPrice},
    {"UpgradeTower", "towerUpgradePentePrice", 0, kMaxPrice},
    {"Bullet", "speed", 0.01, 100},
    {"RigidBody", "mass", 0.001, 1000},
    {"RigidBody", "linearDamping", 0, 100},
    {"RigidBody", "angularDamping", 0, 100},
    {"ExplosiveBullet", "explosionArea", 0.05, 10},
    {"IceBullet", "freezArea", 0.05, 10},
    {"IceBullet", "freezTime", 0.05, 60},
};

// Matches on section and field together; null means the data may not set that field. The result
// points into the static table and stays valid.
const Tunable* tunable(std::string_view section, std::string_view field) {
    for (const Tunable& t : kTunables)
        if (section == t.section && field == t.field) return &t;
    return nullptr;
}

// Used for error messages only: "IceBullet" gives "freezArea, freezTime".
std::string tunableList(std::string_view section) {
    std::string out;
    for (const Tunable& t : kTunables)
        if (section == t.section) out += (out.empty() ? "" : ", ") + std::string(t.field);
    return out;
}

// Turns one section into pairs of field and checked value, without touching a component;
// applyValues and startingStats set them later. The checks count on fail() not returning, since
// the field and its range are dereferenced right after them.
ComponentValues readSection(const Section& section, const DataValue& values) {
    const engine::TypeInfo& type = section.type();
    ComponentValues cv;
    // The address identifies the type: startingStats and the templates pick sections by comparing
    // this pointer.
    cv.type = &type;
    for (auto& [name, v] : values.members()) {
        const engine::FieldInfo* field = type.field(name);
        const Tunable* t = tunable(section.name, name);
        // A name the component lacks gets its own message, apart from a field that exists but is
        // closed to data.
        if (!field) v.fail("unknown field (" + type.name + " has no such field; data sets " + tunableList(section.name) + ")");
        if (!t || !field->writable || !field->set)
            v.fail("cannot be set from data (data sets " + tunableList(section.name) + ")");
        engine::Value value;
        // The component's description decides how the value is read, the table only its range. A
        // Float fireRate accepts 0.02 to 30, while a String would take the same two numbers as
        // shortest and longest length.
        switch (field->kind) {
            case engine::ValueKind::Bool: value = v.flag(); break;
            case engine::ValueKind::Int: value = v.integer(static_cast<int>(t->min), static_cast<int>(t->max)); break;
            case engine::ValueKind::Float: value = v.number(static_cast<float>(t->min), static_cast<float>(t->max)); break;
            case engine::ValueKind::String:
                value = v.text(static_cast<std::size_t>(t->min), static_cast<std::size_t>(t->max));
                break;
            default: v.fail(std::string("cannot be set from data (a field of kind ") + engine::kindName(field->kind) + ")");
        }
        cv.fields.emplace_back(field, std::move(value));
    }
    return cv;
}

// The largest sizes that still read as one emplacement on a road a unit wide.
constexpr float kMaxTowerRadius = 1.0f;
constexpr float kMaxShopOffset = 2.0f;

// The tower's radius is read first because the limits on the projectile and the fire point depend
// on it.
WeaponGeometry readGeometry(const DataValue& g) {
    WeaponGeometry out;
    out.towerRadius = g["towerRadius"].number(0.01f, kMaxTowerRadius);
    const DataValue projectile = g["projectileRadius"];
    out.projectileRadius = projectile.number(0.01f, kMaxTowerRadius);
    if (out.projectileRadius > out.towerRadius)
        projectile.fail("must be at most the tower's radius (" + g["towerRadius"].shown() + "), not " + projectile.shown());
    const DataValue fire = g["firePoint"];
    // This bounds each coordinate alone, a square; the length check below cuts it to a circle.
    // With a tower radius of 0.5, the point (0.4, 0.4) passes here but is about 0.57 long and is
    // refused.
    out.firePoint = fire.point(-kMaxTowerRadius, kMaxTowerRadius);
    // A shot leaving from beyond the emplacement would miss what stands at the edge of
    // the firing circle, since its flight range is counted from where it leaves.
    if (out.firePoint.length() > out.towerRadius)
        fire.fail("must lie within the tower's radius (" + g["towerRadius"].shown() + " from its centre)");
    const DataValue shop = g["shopOffset"];
    out.shopOffset = shop.point(-kMaxShopOffset, kMaxShopOffset);
    // The same square and circle: (1.5, 1.5) is within 2 on each axis but about 2.12 away.
    if (out.shopOffset.length() > kMaxShopOffset) shop.fail("must be at most 2 from the pointer");
    g.done();
    return out;
}

// Reads one entry of the weapon list. The name comes first because later errors carry it, and the
// three flags come before the sections because they decide which sections are allowed.
WeaponData readWeapon(const DataValue& w) {
    WeaponData d;
    d.name = w["name"].text(1, 32);
    bool inShop = false;
    for (auto& n : weaponNames()) inShop = inShop || n == d.name;
    std::string shop;
    for (auto& n : weaponNames()) shop += (shop.empty() ? "" : ", ") + n;
    if (!inShop) w["name"].fail("must be a weapon of the shop (" + shop + "), not " + w["name"].shown());
    // The label goes on a copy, since the entry itself is const; errors from here on show the
    // weapon's name beside its path.
    DataValue named = w;
    named.setLabel(w.path() + " (" + d.name + ")");
    // A weapon costs at least 1, unlike an upgrade, which may cost 0.
    d.price = named["price"].integer(1, static_cast<int>(kMaxPrice));
    d.projectile = named.text("projectile", 1, 64, "proj_bullet");
    bool painted = false;
    std::string pictures;
    for (auto& p : projectilePictures()) {
        painted = painted || p == d.projectile;
        pictures += (pictures.empty() ? "" : ", ") + p;
    }
    if (!painted) named["projectile"].fail("must be one of the projectile pictures (" + pictures + "), not " +
                                            named["projectile"].shown());
    d.bomba = named.flag("bomba", false);
    d.molotov = named.flag("molotov", false);
    d.fumaca = named.flag("fumaca", false);
    d.geometry = readGeometry(named["geometry"]);
    // A section the data leaves out is skipped, and its component keeps the values it was built
    // with.
    for (const Section& s : kSections) {
        auto values = named.find(s.name);
        if (!values) continue;
        // The projectile's extra parts exist only on the weapons that fire them.
        if (std::string_view(s.name) == "ExplosiveBullet" && !d.bomba && !d.molotov)
            values->fail("only a weapon with \"bomba\" or \"molotov\" fires an explosive projectile");
        // Caught here, the mistake is reported at load. Otherwise it would surface when the
        // projectile is built, as applyValues would find no IceBullet on it and throw.
        if (std::string_view(s.name) == "IceBullet" && !d.fumaca)
            values->fail("only a weapon with \"fumaca\" fires a freezing projectile");
        d.values.push_back(readSection(s, *values));
    }
    named.done();
    d.title = weaponTitle(d.name);
    return d;
}

}  // namespace

// The exact list length, the name check in readWeapon and the duplicate check here together ensure
// that each shop weapon appears exactly once. The result keeps the order of the file.
std::vector<WeaponData> parseWeapons(const std::string& text, const std::string& file) {
    const nlohmann::json j = engine::parseDataText(text, file);
    DataValue top(j, file);
    std::vector<WeaponData> out;
    const std::size_t shopSize = weaponNames().size();
    for (const DataValue& w : top["weapons"].list(shopSize, shopSize)) {
        WeaponData d = readWeapon(w);
        for (auto& other : out)
            if (other.name == d.name) w["name"].fail("\"" + d.name + "\" is listed twice");
        out.push_back(std::move(d));
    }
    top.done();
    return out;
}

// Sets stored values on an object tree that is already built, so the components must be added
// before the call. An error throws midway and leaves the values set so far in place.
void applyValues(engine::Object& root, const std::vector<ComponentValues>& values, const std::string& fileName) {
    std::vector<engine::Object*> all;
    root.collectHierarchy(all, true);
    auto firstOf = [&](const engine::TypeInfo& wanted) -> engine::Component* {
        // Objects are searched in hierarchy order, then their components in turn, each up its
        // chain of base types. A derived component therefore answers for its base, and with
        // several matches only the first one found is set.
        for (engine::Object* o : all)
            for (const auto& slot : o->components())
                for (const engine::TypeInfo* t = slot.type ? slot.type : &slot->type(); t; t = t->base)
                    if (t == &wanted) return slot.get();
        return nullptr;
    };
    for (auto& cv : values) {
        engine::Component* target = firstOf(*cv.type);
        if (!target) throw DataError(fileName + ": " + root.name() + " has no " + cv.type->name);
        for (auto& [field, value] : cv.fields) {
            std::string error = field->set(*target, value);
            // A setter reports failure as text; an empty string means the value was taken.
            if (!error.empty()) throw DataError(fileName + ": " + cv.type->name + "." + field->name + ": " + error);
        }
    }
}

// Gives a weapon's figures before any upgrade, without building its tower. A field the data omits
// keeps Shoot's own default, as it does on a tower from the template.
ShootStats startingStats(const WeaponData& weapon) {
    // A Shoot of its own, never in a scene: the data's values over its defaults.
    towers::Shoot shoot;
    for (const ComponentValues& cv : weapon.values)
        if (cv.type == &towers::Shoot::staticType())
            for (const auto& [field, value] : cv.fields)
                if (field && field->set) (void)field->set(shoot, value);
    return {shoot.fireRate, shoot.fireRange, shoot.fireDano, shoot.firePente};
}

}  // namespace content
