// SPDX-License-Identifier: MIT
#include "engine/reflect.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {

// Reads and writes component fields, and calls component operations, by name, with every value
// carried in one variant. A request looks the name up in the component's type description and then
// its base types, converts the value to the declared kind, and hands it to the stored accessor. An
// unknown name or unfit value comes back as error text, or as nullopt from a read. Types
// themselves are found by name in one process-wide table behind a mutex.
const char* kindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::None: return "nothing";
        case ValueKind::Bool: return "bool";
        case ValueKind::Int: return "int";
        case ValueKind::Float: return "float";
        case ValueKind::String: return "string";
        case ValueKind::Object: return "object";
        case ValueKind::Vec3: return "vector";
        case ValueKind::Color: return "colour";
    }
    return "?";
}

// ValueKind must list its entries in the order of Value's alternatives: an int sits at index 2,
// and so does Int.
ValueKind kindOf(const Value& v) { return static_cast<ValueKind>(v.index()); }

std::optional<Value> convertValue(const Value& v, ValueKind to) {
    ValueKind from = kindOf(v);
    if (from == to) return v;
    // Large ints may round here: 16777217 becomes 16777216.
    if (to == ValueKind::Float && from == ValueKind::Int) return Value(static_cast<float>(std::get<int>(v)));
    if (to == ValueKind::Int && from == ValueKind::Float) {
        float f = std::get<float>(v);
        // 3.0 becomes 3, while 2.5 is refused. The bound is the largest float below 2^31; casting
        // a float outside int's range is undefined.
        if (std::isfinite(f) && f == std::floor(f) && std::fabs(f) < 2147483520.0f) return Value(static_cast<int>(f));
        return std::nullopt;
    }
    // None clears a reference field: its setter needs a Ref alternative, even an empty one.
    if (to == ValueKind::Object && from == ValueKind::None) return Value(Ref<Object>());
    return std::nullopt;
}

std::string formatValue(const Value& v) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const {
            char buf[64];
            // Nine significant digits are enough to read the same float back; 0.1f prints as
            // 0.100000001.
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
            return buf;
        }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const Ref<Object>& o) const { return o ? "object '" + o->name() + "'" : "none"; }
        std::string operator()(Vec3 p) const {
            return "(" + (*this)(p.x) + ", " + (*this)(p.y) + ", " + (*this)(p.z) + ")";
        }
        std::string operator()(Color c) const {
            return "rgba(" + (*this)(c.r) + ", " + (*this)(c.g) + ", " + (*this)(c.b) + ", " + (*this)(c.a) + ")";
        }
    };
    return std::visit(Visitor{}, v);
}

// The walk starts at the most derived type, so its field hides a base field of the same name. The
// result points into that type's vector.
const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& o : t->operations)
            if (o.name == n) return &o;
    return nullptr;
}

bool TypeInfo::isA(std::string_view typeName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t->name == typeName) return true;
    return false;
}

namespace {
// Process-wide, like the types: each is described once, whichever engine or thread
// first asks, and never changes after.
struct TypeTable {
    std::mutex lock;
    // The transparent std::less lets find take a string_view without building a string.
    std::map<std::string, const TypeInfo*, std::less<>> byName;
};
TypeTable& typeTable() {
    // Built on the first call, so types can register during static initialisation.
    static TypeTable table;
    return table;
}
}  // namespace

void registerType(const TypeInfo& info) {
    TypeTable& t = typeTable();
    std::lock_guard<std::mutex> guard(t.lock);
    // Keeps the address, not a copy; registering a name again replaces the earlier entry.
    t.byName[info.name] = &info;
}

std::vector<const TypeInfo*> describedTypes() {
    TypeTable& t = typeTable();
    std::lock_guard<std::mutex> guard(t.lock);
    std::vector<const TypeInfo*> out;
    for (auto& [name, info] : t.byName) out.push_back(info);
    return out;
}

const TypeInfo* findType(std::string_view name) {
    TypeTable& t = typeTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.byName.find(name);
    return it == t.byName.end() ? nullptr : it->second;
}

// Conversion must come before the setter, which reads its exact alternative with std::get. An int
// 3 reaches a float field as 3.0f.
std::string setField(Component& c, std::string_view name, const Value& v) {
    const FieldInfo* f = c.type().field(name);
    if (!f) return c.type().name + " has no field '" + std::string(name) + "'";
    if (!f->writable || !f->set) return c.type().name + "." + std::string(name) + " cannot be written";
    auto converted = convertValue(v, f->kind);
    if (!converted)
        return c.type().name + "." + std::string(name) + " is " + kindName(f->kind) + ", not " + kindName(kindOf(v));
    std::string error = f->set(c, *converted);
    return error.empty() ? error : c.type().name + "." + std::string(name) + ": " + error;
}

std::optional<Value> getField(const Component& c, std::string_view name) {
    const FieldInfo* f = c.type().field(name);
    if (!f) return std::nullopt;
    return f->get(c);
}

// Operations return nothing, so an empty text says only that the call was made.
std::string callOperation(Component& c, std::string_view name, const Value& arg) {
    const OperationInfo* op = c.type().operation(name);
    if (!op) return c.type().name + " has no operation '" + std::string(name) + "'";
    if (op->argument == ValueKind::None) {
        if (kindOf(arg) != ValueKind::None) return c.type().name + "." + std::string(name) + " takes no argument";
        op->call(c, Value{});
        return {};
    }
    auto converted = convertValue(arg, op->argument);
    if (!converted)
        return c.type().name + "." + std::string(name) + " takes " + kindName(op->argument) + ", not " +
               kindName(kindOf(arg));
    op->call(c, *converted);
    return {};
}

namespace detail {
// These overloads let TypeBuilder treat references to components and to objects alike. The pointer
// must not be null.
Object* objectOf(Component* c) { return &c->object(); }
Object* objectOf(Object* o) { return o; }

}  // namespace detail

}  // namespace engine

