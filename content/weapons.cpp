#include "content/weapons.h"

#include <cmath>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "content/scenes.h"
#include "engine/component.h"

namespace content {

using nlohmann::json;

const std::vector<std::string>& weaponNames() {
    static const std::vector<std::string> names = {"pistola", "uzi", "fumaca", "granada", "molotov",
                                                   "ak47",    "g3",  "ponto50", "bazuca"};
    return names;
}

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& what) { throw DataError(file + ": " + what); }

engine::Value toValue(const json& v, const std::string& where, const std::string& file) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return v.get<int>();
    if (v.is_number_float()) return v.get<float>();
    if (v.is_string()) return v.get<std::string>();
    fail(file, where + " must be a number, true/false or a string");
}

const char* const kSections[] = {"Shoot", "UpgradeTower", "Bullet", "RigidBody", "ExplosiveBullet", "IceBullet"};

float finiteNumber(const json& v, const std::string& where, const std::string& file) {
    if (!v.is_number()) fail(file, where + " must be a number");
    float f = v.get<float>();
    if (!std::isfinite(f)) fail(file, where + " must be a finite number");
    return f;
}

engine::Vec2 point(const json& v, const std::string& where, const std::string& file) {
    if (!v.is_array() || v.size() != 2) fail(file, where + " must be a pair [x, y]");
    return {finiteNumber(v[0], where + "[0]", file), finiteNumber(v[1], where + "[1]", file)};
}

// The largest sizes that still read as one emplacement on a road a unit wide.
constexpr float kMaxTowerRadius = 1.0f;
constexpr float kMaxShopOffset = 2.0f;

WeaponGeometry parseGeometry(const json& g, const std::string& weapon, const std::string& file) {
    const std::string at = weapon + ".geometry";
    if (!g.is_object()) fail(file, at + " must be an object");
    for (auto& [key, value] : g.items())
        if (key != "firePoint" && key != "towerRadius" && key != "projectileRadius" && key != "shopOffset")
            fail(file, at + ": unknown field \"" + key + "\"");
    for (const char* key : {"firePoint", "towerRadius", "projectileRadius", "shopOffset"})
        if (!g.contains(key)) fail(file, at + "." + key + " is missing");
    WeaponGeometry out;
    out.towerRadius = finiteNumber(g["towerRadius"], at + ".towerRadius", file);
    out.projectileRadius = finiteNumber(g["projectileRadius"], at + ".projectileRadius", file);
    out.firePoint = point(g["firePoint"], at + ".firePoint", file);
    out.shopOffset = point(g["shopOffset"], at + ".shopOffset", file);
    if (out.towerRadius <= 0.0f || out.towerRadius > kMaxTowerRadius)
        fail(file, at + ".towerRadius must be above 0 and at most 1");
    if (out.projectileRadius <= 0.0f || out.projectileRadius > out.towerRadius)
        fail(file, at + ".projectileRadius must be above 0 and at most the tower's radius");
    // A shot leaving from beyond the emplacement would miss what stands at the edge of
    // the firing circle, since its flight range is counted from where it leaves.
    if (out.firePoint.length() > out.towerRadius) fail(file, at + ".firePoint must lie within the tower's radius");
    if (out.shopOffset.length() > kMaxShopOffset)
        fail(file, at + ".shopOffset must be at most 2 from the pointer");
    return out;
}

}  // namespace

std::vector<WeaponData> parseWeapons(const std::string& text, const std::string& file) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        fail(file, std::string("not valid JSON (") + e.what() + ")");
    }
    if (!j.is_object() || !j.contains("weapons") || !j["weapons"].is_array()) fail(file, "missing \"weapons\" list");
    std::vector<WeaponData> out;
    try {
        for (const json& w : j["weapons"]) {
            WeaponData d;
            d.name = w.at("name").get<std::string>();
            d.price = w.at("price").get<int>();
            if (d.price < 0) fail(file, d.name + ": the price cannot be negative");
            d.projectile = w.value("projectile", "proj_bullet");
            d.bomba = w.value("bomba", false);
            d.molotov = w.value("molotov", false);
            d.fumaca = w.value("fumaca", false);
            if (!w.contains("geometry")) fail(file, d.name + ": \"geometry\" is missing");
            d.geometry = parseGeometry(w["geometry"], d.name, file);
            for (auto& [key, section] : w.items()) {
                if (key == "geometry") continue;
                bool known = false;
                for (const char* s : kSections) known = known || key == s;
                if (!section.is_object()) continue;
                if (!known) fail(file, d.name + ": unknown section \"" + key + "\"");
                ComponentValues cv;
                cv.type = key;
                for (auto& [field, value] : section.items())
                    cv.fields.emplace_back(field, toValue(value, d.name + "." + key + "." + field, file));
                d.values.push_back(std::move(cv));
            }
            for (auto& other : out)
                if (other.name == d.name) fail(file, "\"" + d.name + "\" is listed twice");
            out.push_back(std::move(d));
        }
    } catch (const json::exception& e) {
        fail(file, std::string("a weapon is incomplete or has a value of the wrong type (") + e.what() + ")");
    }
    for (auto& name : weaponNames()) {
        bool found = false;
        for (auto& d : out) found = found || d.name == name;
        if (!found) fail(file, "the shop weapon \"" + name + "\" is missing");
    }
    return out;
}

const std::vector<WeaponData>& weapons() {
    static std::once_flag once;
    static std::vector<WeaponData> list;
    std::call_once(once, [] {
        std::string path = dataDir() + "/weapons.json";
        std::ifstream in(path, std::ios::binary);
        if (!in) throw DataError(path + ": cannot be read");
        std::ostringstream s;
        s << in.rdbuf();
        list = parseWeapons(s.str(), path);
    });
    return list;
}

const WeaponData& weapon(const std::string& name) {
    for (auto& w : weapons())
        if (w.name == name) return w;
    throw DataError("no weapon named \"" + name + "\"");
}

void applyValues(engine::Object& root, const std::vector<ComponentValues>& values, const std::string& fileName) {
    std::vector<engine::Object*> all;
    root.collectHierarchy(all, true);
    for (auto& cv : values) {
        engine::Component* target = nullptr;
        for (engine::Object* o : all)
            if ((target = o->componentByTypeName(cv.type))) break;
        if (!target) throw DataError(fileName + ": " + root.name() + " has no " + cv.type);
        for (auto& [field, value] : cv.fields) {
            std::string error = engine::setField(*target, field, value);
            if (!error.empty()) throw DataError(fileName + ": " + error);
        }
    }
}

}  // namespace content
