// SPDX-License-Identifier: MIT
// Any bytes as the weapon list: either refused with a DataError, or read into values that
// every component takes as they are, so that applying them inside a match cannot fail.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/weapons.h"
#include "engine/reflect.h"

namespace {

// The list must be as long as the table of weapon names, so a missing or surplus entry fails
// before any weapon is looked at.
bool appliesCleanly(const std::vector<content::WeaponData>& list) {
    if (list.size() != content::weaponNames().size()) return false;
    for (auto& w : list) {
        if (w.price < 1) return false;
        const content::WeaponGeometry& g = w.geometry;
        // The comparisons are negated so that NaN fails them: NaN > 0 is false, and its negation
        // rejects the weapon. A plain "<= 0" would let NaN through.
        if (!(g.towerRadius > 0.0f) || !(g.projectileRadius > 0.0f) || g.projectileRadius > g.towerRadius ||
            !(g.firePoint.length() <= g.towerRadius) || !(g.shopOffset.length() <= 2.0f))
            return false;
        bool painted = false;
        for (auto& p : content::projectilePictures()) painted = painted || p == w.projectile;
        if (!painted) return false;
        for (auto& cv : w.values) {
            const engine::TypeInfo* type = cv.type;
            if (!type) return false;
            // These two bullet types are accepted only on weapons that carry a matching flag:
            // either bomba or molotov for the explosive one, fumaca for the ice one.
            if (type->name == "ExplosiveBullet" && !w.bomba && !w.molotov) return false;
            if (type->name == "IceBullet" && !w.fumaca) return false;
            for (auto& [field, value] : cv.fields) {
                // Looking the name up again and comparing addresses proves that the field belongs
                // to this very type, not to another type with a field of the same name.
                if (!field || type->field(field->name) != field || !field->writable || !field->set) return false;
                // The converted result is thrown away; what matters is that the conversion to the
                // field's kind succeeds.
                if (!engine::convertValue(value, field->kind)) return false;
                if (const float* f = std::get_if<float>(&value); f && !std::isfinite(*f)) return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<content::WeaponData> list;
    try {
        list = content::parseWeapons(text, "fuzz.json");
    } catch (const content::DataError&) {
        return 0;
    }
    if (!appliesCleanly(list)) __builtin_trap();
    return 0;
}
