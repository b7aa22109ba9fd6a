// SPDX-License-Identifier: MIT
#pragma once
// Fields and operations by name. Every component type describes its public fields
// and its button-bindable operations once; data files, button bindings, the
// scenario runner and debug tools all go through this one description.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"

namespace engine {

class Component;
class Object;
struct Sprite;
struct AudioClip;
struct Template;

// A field's or argument's value. References are carried as the object they name.
using Value = std::variant<std::monostate, bool, int, float, std::string, Ref<Object>, Vec3, Color>;

enum class ValueKind { None, Bool, Int, Float, String, Object, Vec3, Color };

const char* kindName(ValueKind kind);
ValueKind kindOf(const Value& v);
// Converts where a script or data file means the same thing (an int literal for a
// float field, a float with no fraction for an int field); nullopt when it cannot.
std::optional<Value> convertValue(const Value& v, ValueKind to);
std::string formatValue(const Value& v);

struct FieldInfo {
    std::string name;
    ValueKind kind = ValueKind::None;
    bool writable = true;
    std::function<Value(const Component&)> get;
    // Takes a value already converted to kind; returns an error text (a resource name
    // that names nothing), empty on success.
    std::function<std::string(Component&, const Value&)> set;
};

struct OperationInfo {
    std::string name;
    ValueKind argument = ValueKind::None;  // None, Bool, Int, Float or String
    std::function<void(Component&, const Value&)> call;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    const FieldInfo* field(std::string_view n) const;
    const OperationInfo* operation(std::string_view n) const;
    bool isA(std::string_view typeName) const;
};

namespace detail {
template <class F> struct FieldKind;
template <> struct FieldKind<bool> { static constexpr ValueKind kind = ValueKind::Bool; };
template <> struct FieldKind<int> { static constexpr ValueKind kind = ValueKind::Int; };
template <> struct FieldKind<float> { static constexpr ValueKind kind = ValueKind::Float; };
template <> struct FieldKind<std::string> { static constexpr ValueKind kind = ValueKind::String; };
template <> struct FieldKind<Vec3> { static constexpr ValueKind kind = ValueKind::Vec3; };
template <> struct FieldKind<Color> { static constexpr ValueKind kind = ValueKind::Color; };

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };

template <class T> struct IsVector : std::false_type {};
template <class E, class A> struct IsVector<std::vector<E, A>> : std::true_type { using Element = E; };

Object* objectOf(Component* c);
Object* objectOf(Object* o);
template <class T>
Ref<T> refFromObject(const Ref<Object>& o);

// Fields holding shared resources (pictures, sounds, templates) read and write as the
// resource's name, looked up in the component's engine; an empty name is none. On a
// name that names nothing `error` says so and the result is empty.
std::string nameOf(const Sprite* s);
std::string nameOf(const AudioClip* a);
std::string nameOf(const Template& t);
std::shared_ptr<const Sprite> spriteNamed(const Component& c, const std::string& name, std::string& error);
std::shared_ptr<const AudioClip> clipNamed(const Component& c, const std::string& name, std::string& error);
std::shared_ptr<const Template> templateNamed(const Component& c, const std::string& name, std::string& error);
// Lists read as their entries' names joined by ", " ("none" for an empty entry); a
// list of pictures is written from such a text.
std::string joinNames(const std::vector<std::string>& names);
std::vector<std::string> splitNames(const std::string& text);
std::string nameOfObject(const Object* o);
}  // namespace detail

template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F>
    TypeBuilder& field(const char* name, F C::*member) {
        FieldInfo f;
        f.name = name;
        if constexpr (detail::IsRef<F>::value) {
            using Target = typename detail::IsRef<F>::Target;
            f.kind = ValueKind::Object;
            f.get = [member](const Component& c) -> Value {
                Target* t = (static_cast<const C&>(c).*member).get();
                return Ref<Object>(t ? detail::objectOf(t) : nullptr);
            };
            f.set = [member](Component& c, const Value& v) {
                static_cast<C&>(c).*member = detail::refFromObject<Target>(std::get<Ref<Object>>(v));
                return std::string();
            };
        } else if constexpr (std::is_same_v<F, std::shared_ptr<const Sprite>> ||
                             std::is_same_v<F, std::shared_ptr<const AudioClip>>) {
            f.kind = ValueKind::String;
            f.get = [member](const Component& c) -> Value {
                return detail::nameOf((static_cast<const C&>(c).*member).get());
            };
            f.set = [member](Component& c, const Value& v) {
                std::string error;
                F found = lookUp<F>(c, std::get<std::string>(v), error);
                if (error.empty()) static_cast<C&>(c).*member = std::move(found);
                return error;
            };
        } else if constexpr (std::is_same_v<F, Template>) {
            f.kind = ValueKind::String;
            f.get = [member](const Component& c) -> Value { return detail::nameOf(static_cast<const C&>(c).*member); };
            f.set = [member](Component& c, const Value& v) {
                std::string error;
                auto found = detail::templateNamed(c, std::get<std::string>(v), error);
                if (error.empty()) static_cast<C&>(c).*member = *found;
                return error;
            };
        } else if constexpr (detail::IsVector<F>::value) {
            using E = typename detail::IsVector<F>::Element;
            static_assert(detail::IsRef<E>::value || std::is_same_v<E, std::shared_ptr<const Sprite>>,
                          "describe other lists through a property");
            f.kind = ValueKind::String;
            f.get = [member](const Component& c) -> Value {
                std::vector<std::string> names;
                for (const E& e : static_cast<const C&>(c).*member) {
                    if constexpr (detail::IsRef<E>::value) {
                        auto* t = e.get();
                        names.push_back(detail::nameOfObject(t ? detail::objectOf(t) : nullptr));
                    } else {
                        names.push_back(detail::nameOf(e.get()));
                    }
                }
                return detail::joinNames(names);
            };
            if constexpr (std::is_same_v<E, std::shared_ptr<const Sprite>>) {
                f.set = [member](Component& c, const Value& v) {
                    std::string error;
                    F list;
                    for (const std::string& n : detail::splitNames(std::get<std::string>(v))) {
                        list.push_back(lookUp<E>(c, n, error));
                        if (!error.empty()) return error;
                    }
                    static_cast<C&>(c).*member = std::move(list);
                    return error;
                };
            } else {
                // A list of objects reads as their names; a name need not name one
                // object, so it is not written by name.
                f.writable = false;
            }
        } else {
            f.kind = detail::FieldKind<F>::kind;
            f.get = [member](const Component& c) -> Value { return static_cast<const C&>(c).*member; };
            f.set = [member](Component& c, const Value& v) {
                static_cast<C&>(c).*member = std::get<F>(v);
                return std::string();
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A value behind a getter and (optionally) a setter, e.g. a clamped property.
    template <class G>
    TypeBuilder& property(const char* name, G (C::*getter)() const) {
        using F = std::decay_t<G>;
        FieldInfo f;
        f.name = name;
        f.kind = detail::FieldKind<F>::kind;
        f.writable = false;
        f.get = [getter](const Component& c) -> Value { return F((static_cast<const C&>(c).*getter)()); };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    template <class G, class S>
    TypeBuilder& property(const char* name, G (C::*getter)() const, void (C::*setter)(S)) {
        using F = std::decay_t<G>;
        property(name, getter);
        FieldInfo& f = info_.fields.back();
        f.writable = true;
        f.set = [setter](Component& c, const Value& v) {
            (static_cast<C&>(c).*setter)(std::get<F>(v));
            return std::string();
        };
        return *this;
    }

    // A read-only value worked out from the component, e.g. a list of records as text.
    template <class Fn>
    TypeBuilder& computed(const char* name, Fn fn) {
        using F = std::decay_t<std::invoke_result_t<Fn, const C&>>;
        FieldInfo f;
        f.name = name;
        f.kind = detail::FieldKind<F>::kind;
        f.writable = false;
        f.get = [fn](const Component& c) -> Value { return F(fn(static_cast<const C&>(c))); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    TypeBuilder& op(const char* name, void (C::*fn)()) {
        info_.operations.push_back({name, ValueKind::None, [fn](Component& c, const Value&) { (static_cast<C&>(c).*fn)(); }});
        return *this;
    }
    TypeBuilder& op(const char* name, void (C::*fn)(bool)) {
        info_.operations.push_back(
            {name, ValueKind::Bool, [fn](Component& c, const Value& v) { (static_cast<C&>(c).*fn)(std::get<bool>(v)); }});
        return *this;
    }
    TypeBuilder& op(const char* name, void (C::*fn)(int)) {
        info_.operations.push_back(
            {name, ValueKind::Int, [fn](Component& c, const Value& v) { (static_cast<C&>(c).*fn)(std::get<int>(v)); }});
        return *this;
    }
    TypeBuilder& op(const char* name, void (C::*fn)(float)) {
        info_.operations.push_back(
            {name, ValueKind::Float, [fn](Component& c, const Value& v) { (static_cast<C&>(c).*fn)(std::get<float>(v)); }});
        return *this;
    }
    TypeBuilder& op(const char* name, void (C::*fn)(std::string)) {
        info_.operations.push_back({name, ValueKind::String,
                                    [fn](Component& c, const Value& v) { (static_cast<C&>(c).*fn)(std::get<std::string>(v)); }});
        return *this;
    }
    TypeBuilder& op(const char* name, void (C::*fn)(const std::string&)) {
        info_.operations.push_back({name, ValueKind::String,
                                    [fn](Component& c, const Value& v) { (static_cast<C&>(c).*fn)(std::get<std::string>(v)); }});
        return *this;
    }

private:
    template <class P>
    static P lookUp(const Component& c, const std::string& name, std::string& error) {
        if constexpr (std::is_same_v<P, std::shared_ptr<const Sprite>>) return detail::spriteNamed(c, name, error);
        else return detail::clipNamed(c, name, error);
    }

    TypeInfo& info_;
};

// Every described type, by name (filled as each type is first described).
const TypeInfo* findType(std::string_view name);
void registerType(const TypeInfo& info);
// The types described so far, by name.
std::vector<const TypeInfo*> describedTypes();

// Sets a field by name, converting the value; returns an error text, empty on success.
std::string setField(Component& c, std::string_view field, const Value& v);
std::optional<Value> getField(const Component& c, std::string_view field);
// Calls an operation by name; returns an error text, empty on success.
std::string callOperation(Component& c, std::string_view op, const Value& arg);

}  // namespace engine

// Inside a component class: declares its type description.
#define ZB_COMPONENT(Type)                                                         \
public:                                                                            \
    using DescribedType = Type;                                                    \
    static const ::engine::TypeInfo& staticType();                                 \
    const ::engine::TypeInfo& type() const override { return staticType(); }       \
                                                                                   \
private:                                                                           \
    friend class ::engine::TypeBuilder<Type>;                                      \
    static void describe(::engine::TypeBuilder<Type>& t);

// In the component's .cpp: `ZB_DESCRIBE(Type, Base) { t.field(...).op(...); }`.
// Base is the described parent type (::engine::Component for most).
#define ZB_DESCRIBE(Type, Base)                                                    \
    const ::engine::TypeInfo& Type::staticType() {                                 \
        static const ::engine::TypeInfo info = [] {                                \
            ::engine::TypeInfo i;                                                  \
            i.name = #Type;                                                        \
            i.base = &Base::staticType();                                          \
            ::engine::TypeBuilder<Type> b(i);                                      \
            Type::describe(b);                                                     \
            ::engine::registerType(i);                                             \
            return i;                                                              \
        }();                                                                       \
        return info;                                                               \
    }                                                                              \
    void Type::describe([[maybe_unused]] ::engine::TypeBuilder<Type>& t)
