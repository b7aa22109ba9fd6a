// SPDX-License-Identifier: MIT
#include "engine/script.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <variant>

#include "engine/camera.h"
#include "engine/data_reader.h"
#include "engine/engine.h"
#include "engine/ui.h"

namespace engine {

namespace {

// ---- lines and tokens -------------------------------------------------------------

struct ParseError {
    // Thrown while parsing and again while commands run. It carries no position: parseLines and
    // run add the file name and line number where they catch it, and both report exit code 2.
    std::string message;
};

// Splits on blanks outside double quotes; quotes stay in the tokens so paths and
// values can tell a "quoted" name from a bare one.
std::vector<std::string> tokenize(std::string_view line) {
    // Joins quoted and bare text that touch: /"Big Box".hp stays one token because the blank lies
    // inside quotes. A pair of quotes with nothing between them still makes a token, so an empty
    // string can be passed as a value.
    std::vector<std::string> out;
    std::string cur;
    bool inQuote = false, any = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char ch = line[i];
        if (inQuote) {
            cur += ch;
            // The character after a backslash is copied unexamined, so \" does not close the
            // quote. Both characters stay in the token; readQuoted drops the backslash later.
            if (ch == '\\' && i + 1 < line.size()) cur += line[++i];
            else if (ch == '"') inQuote = false;
        } else if (ch == ' ' || ch == '\t' || ch == '\r') {
            if (any) out.push_back(std::move(cur));
            // A moved-from string has an unspecified content, so it is cleared before the next
            // token is gathered.
            cur.clear();
            any = false;
        } else {
            cur += ch;
            any = true;
            if (ch == '"') inQuote = true;
        }
    }
    if (inQuote) throw ParseError{"unterminated quote"};
    if (any) out.push_back(std::move(cur));
    return out;
}

// Reads a "quoted" string starting at s[pos] == '"'; leaves pos after the closing quote.
std::string readQuoted(std::string_view s, std::size_t& pos) {
    std::string out;
    ++pos;
    while (pos < s.size() && s[pos] != '"') {
        if (s[pos] == '\\' && pos + 1 < s.size()) ++pos;
        out += s[pos++];
    }
    if (pos >= s.size()) throw ParseError{"unterminated quote in '" + std::string(s) + "'"};
    ++pos;
    return out;
}

// The whole text must be one int. "12x", "+5", an empty text and 2147483648 all give nullopt, the
// last because from_chars reports a range error instead of wrapping.
std::optional<int> parseInt(std::string_view s) {
    int v = 0;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    if (ec != std::errc() || p != end || s.empty()) return std::nullopt;
    return v;
}

// Accepts a leading '+', which from_chars does not. It would also read "inf" and "nan" as numbers,
// so the isfinite test turns those away.
std::optional<double> parseNumber(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    if (ec != std::errc() || p != end || s.empty() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A literal VALUE: number, true, false, none or a quoted string.
Value parseValue(const std::string& token) {
    if (token == "true") return true;
    if (token == "false") return false;
    if (token == "none") return Value{};
    if (!token.empty() && token.front() == '"') {
        // The closing quote must end the token. "abc"def is rejected here rather than silently cut
        // down to abc.
        std::size_t pos = 0;
        std::string s = readQuoted(token, pos);
        if (pos != token.size()) throw ParseError{"bad value '" + token + "'"};
        return s;
    }
    // Int is tried first, so 3 becomes an int and 3.0 a float. The difference matters later:
    // compare picks its arithmetic by it, and a setting takes an int but no float. Whatever
    // parseInt refuses, such as +5 or 3000000000, can still end up as a float.
    if (auto i = parseInt(token)) return *i;
    if (auto d = parseNumber(token)) {
        // Converting a double beyond the range of float is undefined behaviour in C++, so the size
        // is tested before the cast. 1e39 stops here.
        if (std::fabs(*d) > static_cast<double>(std::numeric_limits<float>::max()))
            throw ParseError{"number out of range: " + token};
        return static_cast<float>(*d);
    }
    throw ParseError{"bad value '" + token + "' (a number, true, false, none or a \"quoted string\")"};
}

// Pointer positions must lie within plus or minus 1e7. Negative and fractional ones are allowed.
float parseCoordinate(const std::string& token) {
    auto d = parseNumber(token);
    if (!d || std::fabs(*d) > 1e7) throw ParseError{"bad number '" + token + "'"};
    return static_cast<float>(*d);
}

// A bare word or a quoted one (scene and key names).
std::string parseName(const std::string& token) {
    if (!token.empty() && token.front() == '"') {
        std::size_t pos = 0;
        std::string s = readQuoted(token, pos);
        if (pos != token.size()) throw ParseError{"bad name '" + token + "'"};
        return s;
    }
    return token;
}

// ---- paths ------------------------------------------------------------------------

struct Step {
    // The separator decides how Resolver reads the step: '.' looks for a state, field, operation
    // or axis, '/' for a child or a component.
    bool member = false;  // '.m' rather than '/X'
    // A quoted step is taken as a child's name alone; a bare one may also be a child index or a
    // component type.
    bool quoted = false;
    std::string name;
    std::string text;  // as written, for messages
};

// A path in parsed form, not yet tied to any object. Resolver looks it up anew each time a command
// runs, so the same path can find different objects as the scene changes. The roots from TagCount
// on stand for a single value and have no steps.
struct Path {
    enum class Root { Name, Tag, Type, TagCount, TimeScale, TimeFrame, Setting, Played, Log };
    Root root = Root::Name;
    // For Setting, Played and Log this is all the text after the prefix, dots and slashes
    // included, so setting:audio.volume names the key audio.volume.
    std::string name;
    int index = 0;          // #Tag[k]
    std::string rootText;   // as written
    std::vector<Step> steps;
    std::string text;
};

// The characters refused here end a bare name. A name that contains one of them has to be written
// in quotes.
bool isNameChar(char ch) { return ch != '/' && ch != '.' && ch != '[' && ch != '"' && ch != ' ' && ch != '\t'; }

// May return an empty string with pos unmoved when a separator comes at once; callers test for
// that and report it.
std::string readBare(std::string_view s, std::size_t& pos) {
    std::size_t start = pos;
    while (pos < s.size() && isNameChar(s[pos])) ++pos;
    return std::string(s.substr(start, pos - start));
}

// Checks the form alone: whether the objects and fields exist is found out when the command runs.
// The special roots are tried before ordinary names, so a bare time.scale is the clock setting,
// while "time".scale with quotes means the scale of an object named time.
Path parsePath(const std::string& text) {
    Path p;
    p.text = text;
    std::string_view s = text;
    // Builds the error and leaves the throwing to the caller, so each exit stays visible as a
    // throw at the place where it happens.
    auto bad = [&](const std::string& why) { return ParseError{"malformed path '" + text + "': " + why}; };
    if (s.empty()) throw bad("empty");

    // Returns false with p untouched when the prefix does not match, which lets the tests be
    // chained with ||. After a match it either fills in root and name or throws, so setting: with
    // nothing behind it is an error and not an object name.
    auto prefixed = [&](std::string_view prefix, Path::Root root) {
        if (s.substr(0, prefix.size()) != prefix) return false;
        std::string_view rest = s.substr(prefix.size());
        p.root = root;
        if (!rest.empty() && rest.front() == '"') {
            std::size_t pos = 0;
            p.name = readQuoted(rest, pos);
            if (pos != rest.size()) throw bad("text after the closing quote");
        } else {
            p.name = std::string(rest);
        }
        if (p.name.empty()) throw bad("nothing after '" + std::string(prefix) + "'");
        return true;
    };
    if (prefixed("setting:", Path::Root::Setting) || prefixed("played:", Path::Root::Played) ||
        prefixed("log:", Path::Root::Log))
        return p;
    if (s == "time.scale") {
        p.root = Path::Root::TimeScale;
        return p;
    }
    if (s == "time.frame") {
        p.root = Path::Root::TimeFrame;
        return p;
    }

    std::size_t pos = 0;
    if (s[0] == '#' || s[0] == '@') {
        p.root = s[0] == '#' ? Path::Root::Tag : Path::Root::Type;
        ++pos;
        p.name = readBare(s, pos);
        if (p.name.empty()) throw bad(std::string("no name after '") + s[0] + "'");
        // #Enemy[2]/Gun takes the third active object tagged Enemy and goes on with /Gun. Without
        // brackets the index stays 0, the first one.
        if (p.root == Path::Root::Tag && pos < s.size() && s[pos] == '[') {
            std::size_t close = s.find(']', pos);
            if (close == std::string_view::npos) throw bad("missing ']'");
            auto k = parseInt(s.substr(pos + 1, close - pos - 1));
            if (!k || *k < 0) throw bad("the index in '[...]' must be a whole number from 0");
            p.index = *k;
            pos = close + 1;
        } else if (p.root == Path::Root::Tag && s.substr(pos) == ".count") {
            p.root = Path::Root::TagCount;
            p.rootText = text;
            return p;
        }
    } else if (s[0] == '"') {
        p.name = readQuoted(s, pos);
        if (p.name.empty()) throw bad("empty name");
    } else {
        p.name = readBare(s, pos);
        if (p.name.empty()) throw bad(std::string("unexpected '") + s[0] + "'");
    }
    // Kept as written, with any index or quotes, so that a failed lookup can point at this part of
    // the path.
    p.rootText = std::string(s.substr(0, pos));

    // Each turn takes one separator and one name. For Player/Gun.ammo the root stops at Player,
    // then come the steps /Gun and .ammo. Text right after a closing quote or bracket lands here
    // too and fails for want of a separator.
    while (pos < s.size()) {
        std::size_t start = pos;
        Step st;
        char sep = s[pos++];
        if (sep != '/' && sep != '.') throw bad(std::string("unexpected '") + sep + "'");
        st.member = sep == '.';
        if (pos < s.size() && s[pos] == '"') {
            if (st.member) throw bad("a field name cannot be quoted");
            st.quoted = true;
            st.name = readQuoted(s, pos);
        } else {
            st.name = readBare(s, pos);
        }
        // Catches a trailing separator as in Player/ and a doubled one as in Player//Gun.
        if (st.name.empty()) throw bad(std::string("nothing after '") + sep + "'");
        st.text = std::string(s.substr(start, pos - start));
        p.steps.push_back(std::move(st));
    }
    return p;
}

enum class CompareOp { Eq, Ne, Lt, Le, Gt, Ge };

std::optional<CompareOp> parseOp(const std::string& s) {
    if (s == "==") return CompareOp::Eq;
    if (s == "!=") return CompareOp::Ne;
    if (s == "<") return CompareOp::Lt;
    if (s == "<=") return CompareOp::Le;
    if (s == ">") return CompareOp::Gt;
    if (s == ">=") return CompareOp::Ge;
    return std::nullopt;
}

// Callers name T explicitly, so both operands are converted to it before they are compared.
template <class T>
bool ordered(CompareOp op, T a, T b) {
    switch (op) {
        case CompareOp::Eq: return a == b;
        case CompareOp::Ne: return a != b;
        case CompareOp::Lt: return a < b;
        case CompareOp::Le: return a <= b;
        case CompareOp::Gt: return a > b;
        case CompareOp::Ge: return a >= b;
    }
    return false;
}

// A bool is no number here, so true and 1 never compare as equal.
bool isNumber(const Value& v) { return std::holds_alternative<int>(v) || std::holds_alternative<float>(v); }

double asDouble(const Value& v) {
    if (auto* i = std::get_if<int>(&v)) return *i;
    return static_cast<double>(std::get<float>(v));
}

// nullopt: the operator cannot order these values.
std::optional<bool> compare(const Value& found, CompareOp op, const Value& expected) {
    // Two ints are compared exactly. A float found is compared in float, so an int literal is
    // rounded as a float would be: 16777217 becomes 16777216. An int found against a float literal
    // goes through double, which holds both exactly, so 3 > 2.5 is true.
    if (isNumber(found) && isNumber(expected)) {
        if (std::holds_alternative<int>(found) && std::holds_alternative<int>(expected))
            return ordered<long long>(op, std::get<int>(found), std::get<int>(expected));
        if (std::holds_alternative<float>(found))
            return ordered<float>(op, std::get<float>(found), static_cast<float>(asDouble(expected)));
        return ordered<double>(op, asDouble(found), asDouble(expected));
    }
    // Bools, strings, vectors, object references and none know equality alone; the caller turns
    // nullopt into an error instead of a false result.
    if (op != CompareOp::Eq && op != CompareOp::Ne) return std::nullopt;
    bool equal = false;
    // An object can be compared with none or with a name. Any other literal leaves equal false, so
    // == fails and != holds.
    if (auto* ref = std::get_if<Ref<Object>>(&found)) {
        if (std::holds_alternative<std::monostate>(expected)) equal = !*ref;
        else if (auto* name = std::get_if<std::string>(&expected)) equal = *ref && (*ref)->name() == *name;
    } else if (found.index() == expected.index()) {
        equal = found == expected;
    }
    return op == CompareOp::Eq ? equal : !equal;
}

}  // namespace

// ---- commands ---------------------------------------------------------------------

struct ScriptRunner::Command {
    enum class Kind {
        Frames, Timed, Tap, Down, Move, Up, Drag, Press, Locate, Call, Key, Scene, Screen, Set, Expect, Print
    };
    Kind kind = Kind::Frames;
    int line = 0;
    std::string text;  // the line as written, trimmed
    // The meaning depends on kind. Tap, Down, Move and Up store x and y, Screen stores width and
    // height, and Drag stores four numbers, the start and then the end.
    std::vector<float> numbers;
    // Frames to run for Frames and Timed, pointer moves between the two ends for Drag.
    int count = 0;
    std::string name;
    // Set for Press, Locate, Call, Set, Expect and Print, and for a Drag that starts at a path.
    // The code that runs those kinds dereferences it without a test.
    std::optional<Path> path;
    std::optional<Path> toPath;  // drag: the far end, when given as a path
    CompareOp op = CompareOp::Eq;
    // The operator and value as typed, so a failed expectation shows the script's own spelling and
    // not a converted number.
    std::string opText, valueText;
    std::optional<Value> value;
};

// A command that was understood but did not hold, such as an expectation that came out false or a
// press on an inactive object. Both throw it with exit code 1, which keeps them apart from the 2
// of a ParseError.
struct ScriptRunner::Failure {
    int exitCode;
    std::string message;
};

namespace {

using Command = ScriptRunner::Command;

// Needs at least one token; parseLines skips blank lines before it calls this. The line number and
// the text are filled in there as well.
Command parseCommand(const std::vector<std::string>& t) {
    Command c;
    const std::string& word = t[0];
    auto arity = [&](std::size_t lo, std::size_t hi, const char* usage) {
        // The command word itself is not counted, so arity(2, 2, ...) means three tokens.
        std::size_t n = t.size() - 1;
        if (n < lo || n > hi) throw ParseError{std::string("usage: ") + usage};
    };
    auto coords = [&](std::size_t n) {
        for (std::size_t i = 1; i <= n; ++i) c.numbers.push_back(parseCoordinate(t[i]));
    };
    using K = Command::Kind;
    if (word == "frames" || word == "timed") {
        // The temporary string lives until the call ends, which is long enough because arity
        // copies the usage text into the error.
        arity(1, 1, (word + " N").c_str());
        auto n = parseInt(t[1]);
        if (!n || *n < 0) throw ParseError{"bad frame count '" + t[1] + "'"};
        c.kind = word == "frames" ? K::Frames : K::Timed;
        c.count = *n;
    } else if (word == "tap" || word == "down" || word == "move" || word == "up") {
        arity(2, 2, (word + " X Y").c_str());
        c.kind = word == "tap" ? K::Tap : word == "down" ? K::Down : word == "move" ? K::Move : K::Up;
        coords(2);
    } else if (word == "drag") {
        // Each end is "X Y" or the PATH of a widget or world object (its centre).
        const char* usage = "drag FROM TO [STEPS], each end X Y or PATH";
        c.kind = K::Drag;
        c.count = 10;
        std::size_t at = 1;
        // Reads one end and moves at past it. For drag Card 300 200 5 the first end is a path and
        // takes one token, the second takes two, and the 5 left over is the step count; numbers
        // becomes 0, 0, 300, 200. An object whose name looks like a number must be quoted to be
        // taken as a path.
        auto end = [&](std::optional<Path>& path) {
            if (at >= t.size()) throw ParseError{std::string("usage: ") + usage};
            if (parseNumber(t[at])) {
                if (at + 1 >= t.size()) throw ParseError{std::string("usage: ") + usage};
                c.numbers.push_back(parseCoordinate(t[at]));
                c.numbers.push_back(parseCoordinate(t[at + 1]));
                at += 2;
            } else {
                path = parsePath(t[at]);
                // Two zeros hold the place so that the far end stays at positions 2 and 3. execute
                // overwrites the point once the path is resolved.
                c.numbers.push_back(0);
                c.numbers.push_back(0);
                at += 1;
            }
        };
        end(c.path);
        end(c.toPath);
        // Exactly one token may be left. At least one step is required because execute divides by
        // the count.
        if (at + 1 == t.size()) {
            auto n = parseInt(t[at]);
            if (!n || *n < 1) throw ParseError{"bad step count '" + t[at] + "'"};
            c.count = *n;
        } else if (at != t.size()) {
            throw ParseError{std::string("usage: ") + usage};
        }
    } else if (word == "press" || word == "locate") {
        arity(1, 1, (word + " PATH").c_str());
        c.kind = word == "press" ? K::Press : K::Locate;
        c.path = parsePath(t[1]);
    } else if (word == "call") {
        arity(1, 2, "call PATH.Operation [ARG]");
        c.kind = K::Call;
        c.path = parsePath(t[1]);
        // This proves no more than that the path ends in a dot and a name. Whether the name is an
        // operation is known once the object is found, in execute.
        if (c.path->steps.empty() || !c.path->steps.back().member)
            throw ParseError{"call needs PATH.Operation, got '" + t[1] + "'"};
        if (t.size() == 3) c.value = parseValue(t[2]);
    } else if (word == "key") {
        arity(1, 1, "key NAME");
        c.kind = K::Key;
        c.name = parseName(t[1]);
    } else if (word == "scene") {
        arity(1, 1, "scene NAME");
        c.kind = K::Scene;
        c.name = parseName(t[1]);
    } else if (word == "screen") {
        arity(2, 2, "screen W H");
        c.kind = K::Screen;
        for (std::size_t i = 1; i <= 2; ++i) {
            auto n = parseInt(t[i]);
            if (!n || *n < 1 || *n > 16384) throw ParseError{"bad screen size '" + t[i] + "'"};
            // Whole numbers up to 16384 are exact in a float, so the cast back to int in execute
            // returns the same size.
            c.numbers.push_back(static_cast<float>(*n));
        }
    } else if (word == "set") {
        arity(2, 2, "set PATH VALUE");
        c.kind = K::Set;
        c.path = parsePath(t[1]);
        c.value = parseValue(t[2]);
        c.valueText = t[2];
    } else if (word == "expect") {
        arity(3, 3, "expect PATH OP VALUE");
        c.kind = K::Expect;
        c.path = parsePath(t[1]);
        auto op = parseOp(t[2]);
        if (!op) throw ParseError{"unknown comparison '" + t[2] + "' (== != < <= > >=)"};
        c.op = *op;
        c.opText = t[2];
        c.value = parseValue(t[3]);
        c.valueText = t[3];
    } else if (word == "print") {
        arity(1, 1, "print PATH");
        c.kind = K::Print;
        c.path = parsePath(t[1]);
    } else {
        throw ParseError{"unknown command '" + word + "'"};
    }
    return c;
}

// ---- resolving a path against the scene ------------------------------------------

// Where a path ends: something that can be read, and maybe written or called.
struct Target {
    enum class Kind { Object, Component, ObjectState, Field, Operation, Standalone };
    Kind kind = Kind::Object;
    Object* object = nullptr;
    Component* component = nullptr;
    const FieldInfo* field = nullptr;
    const OperationInfo* operation = nullptr;
    std::string state;  // ObjectState: active, name, ...; Standalone: the root's name
    // -1 means the whole value.
    int axis = -1;      // x y z (or r g b a) of a vector or colour value

    // Starts from a fresh Target, so no field, state or axis of the previous step survives a
    // change of kind.
    static Target at(Kind kind, Object* object, Component* component = nullptr) {
        Target t;
        t.kind = kind;
        t.object = object;
        t.component = component;
        return t;
    }
};

// Returns -1 for a letter that does not fit. The two sets do not mix: .x on a colour is refused,
// and so is .r on a vector.
int axisOf(const std::string& n, bool colour) {
    if (colour) return n == "r" ? 0 : n == "g" ? 1 : n == "b" ? 2 : n == "a" ? 3 : -1;
    return n == "x" ? 0 : n == "y" ? 1 : n == "z" ? 2 : -1;
}

bool isVectorState(const std::string& n) { return n == "position" || n == "rotation" || n == "scale"; }
bool isObjectState(const std::string& n) {
    return n == "active" || n == "name" || n == "tag" || n == "childCount" || isVectorState(n);
}

std::string describe(const Object& o) { return "'" + o.name() + "'"; }

// Walks a Path from its root to a Target. It keeps references, so the Path has to outlive it;
// execute makes one, calls resolve and lets it go within a single expression.
class Resolver {
public:
    Resolver(Engine& engine, const Path& path) : engine_(engine), path_(path) {}

    Target resolve() {
        Target t;
        switch (path_.root) {
            case Path::Root::TagCount:
            case Path::Root::TimeScale:
            case Path::Root::TimeFrame:
            case Path::Root::Setting:
            case Path::Root::Played:
            case Path::Root::Log:
                t.kind = Target::Kind::Standalone;
                return t;
            case Path::Root::Name: t = Target::at(Target::Kind::Object, byName(path_.name)); break;
            case Path::Root::Tag: t = Target::at(Target::Kind::Object, byTag()); break;
            case Path::Root::Type: {
                Component* c = engine_.scene().findFirstByTypeName(path_.name);
                if (!c) {
                    // Tells a misspelt type from one that exists but has no active component in
                    // the scene at the moment.
                    if (!findType(path_.name)) fail(path_.rootText, "no component type named " + path_.name);
                    fail(path_.rootText, "no active " + path_.name + " in the scene");
                }
                t.kind = Target::Kind::Component;
                t.component = c;
                t.object = &c->object();
                break;
            }
        }
        for (std::size_t i = 0; i < path_.steps.size(); ++i) step(t, i);
        return t;
    }

private:
    [[noreturn]] void fail(const std::string& segment, const std::string& why) const {
        throw ParseError{"cannot resolve '" + path_.text + "' at '" + segment + "': " + why};
    }

    // An active object wins over an inactive one of the same name. The second pass exists so that
    // a script can reach a hidden object, for instance to set its .active to true.
    Object* byName(const std::string& name) const {
        if (Object* o = engine_.scene().find(name)) return o;
        for (auto& o : engine_.scene().objects())
            if (o->alive() && o->name() == name) return o.get();
        fail(path_.rootText, "no object named \"" + name + "\"");
    }

    Object* byTag() const {
        // Covers active objects alone, in creation order, so the numbering shifts when one before
        // it is hidden or removed. parsePath has refused negative indexes, which makes the cast
        // below sound.
        auto all = engine_.scene().withTag(path_.name);
        if (static_cast<std::size_t>(path_.index) >= all.size())
            fail(path_.rootText, std::to_string(all.size()) + " active object(s) tagged " + path_.name);
        return all[static_cast<std::size_t>(path_.index)];
    }

    // Applies step i to t and replaces t with the result. When t is a component or a reference
    // field and the step really belongs to an object, t is turned into that object and the same
    // step is tried again; that second call goes straight to the part after the switch.
    void step(Target& t, std::size_t i) {
        const Step& s = path_.steps[i];
        bool last = i + 1 == path_.steps.size();
        bool memberFollows = !last && path_.steps[i + 1].member;
        switch (t.kind) {
            case Target::Kind::ObjectState:
                // Player.position.x ends here with axis 0. An axis must be the last step and can
                // be given once.
                if (isVectorState(t.state) && t.axis < 0 && s.member && last && axisOf(s.name, false) >= 0) {
                    t.axis = axisOf(s.name, false);
                    return;
                }
                fail(s.text, "nothing to follow after '." + t.state + "'");
            case Target::Kind::Field: {
                bool colour = t.field->kind == ValueKind::Color;
                if ((t.field->kind == ValueKind::Vec3 || colour) && t.axis < 0 && s.member && last &&
                    axisOf(s.name, colour) >= 0) {
                    t.axis = axisOf(s.name, colour);
                    return;
                }
                // A field that refers to an object lets the path go on inside that object: in
                // Turret.target.position the step .position is looked up on whatever target refers
                // to now.
                if (t.field->kind != ValueKind::Object) fail(s.text, "nothing to follow after '." + t.field->name + "'");
                Value v = t.field->get(*t.component);
                Object* next = std::get<Ref<Object>>(v).get();
                if (!next) fail(s.text, t.component->type().name + "." + t.field->name + " is none");
                t = Target::at(Target::Kind::Object, next);
                // The same index is passed on because this step has not been used yet; it applies
                // to the object just reached.
                step(t, i);
                return;
            }
            case Target::Kind::Operation: fail(s.text, "nothing to follow after an operation");
            case Target::Kind::Standalone: fail(s.text, "nothing to follow");
            case Target::Kind::Component:
                // Children belong to the object, so a '/' after a component goes back to the
                // object it sits on.
                if (!s.member) {
                    t = Target::at(Target::Kind::Object, t.object);
                    step(t, i);
                    return;
                }
                // On a component its own fields and operations come before the object's states. On
                // an object the order is reversed, so a field called name has to be reached
                // through the component, as in Player/Badge.name.
                if (const FieldInfo* f = t.component->type().field(s.name)) {
                    t.kind = Target::Kind::Field;
                    t.field = f;
                    return;
                }
                if (const OperationInfo* op = t.component->type().operation(s.name)) {
                    t.kind = Target::Kind::Operation;
                    t.operation = op;
                    return;
                }
                if (isObjectState(s.name)) {
                    t = Target::at(Target::Kind::ObjectState, t.object);
                    t.state = s.name;
                    return;
                }
                fail(s.text, t.component->type().name + " has no field or operation '" + s.name + "'");
            case Target::Kind::Object: break;
        }

        Object& o = *t.object;
        if (!s.member) {
            // A bare number is a child index and does not fall back to a name when it is out of
            // range. Row/2 is the third child; Row/"2" is the child named 2.
            if (!s.quoted)
                if (auto k = parseInt(s.name)) {
                    if (*k < 0 || *k >= o.childCount())
                        fail(s.text, describe(o) + " has " + std::to_string(o.childCount()) + " child(ren)");
                    t = Target::at(Target::Kind::Object, o.child(*k));
                    return;
                }
            // A component is considered only when a member follows. Player/Health.hp reads a field
            // of the Health component, even if a child has that name too, while Player/Health is
            // the child. Quotes force the child in both cases.
            if (!s.quoted && memberFollows)
                if (Component* c = o.componentByTypeName(s.name)) {
                    t = Target::at(Target::Kind::Component, &o, c);
                    return;
                }
            // Inactive children are found as well, which the lookup by tag does not do.
            for (Object* ch : o.children())
                if (ch->name() == s.name && ch->alive()) {
                    t = Target::at(Target::Kind::Object, ch);
                    return;
                }
            fail(s.text, describe(o) + " has no child" + std::string(s.quoted ? "" : " or component") + " named " + s.name);
        }
        if (isObjectState(s.name)) {
            t.kind = Target::Kind::ObjectState;
            t.state = s.name;
            return;
        }
        // The first component, in their order on the object, that has the field or operation wins.
        // Write the component type into the path to pick another.
        for (auto& c : o.components()) {
            if (const FieldInfo* f = c->type().field(s.name)) {
                t = Target::at(Target::Kind::Field, &o, c.get());
                t.field = f;
                return;
            }
            if (const OperationInfo* op = c->type().operation(s.name)) {
                t = Target::at(Target::Kind::Operation, &o, c.get());
                t.operation = op;
                return;
            }
        }
        fail(s.text, describe(o) + " has no state, field or operation '" + s.name + "'");
    }

    Engine& engine_;
    const Path& path_;
};

// These four helpers expect an axis that axisOf has accepted; an index they do not test for lands
// on the last component, so passing -1 would quietly give z or alpha.
float vecAxis(Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
void setVecAxis(Vec3& v, int axis, float f) { (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = f; }
float colourAxis(Color c, int axis) { return axis == 0 ? c.r : axis == 1 ? c.g : axis == 2 ? c.b : c.a; }
void setColourAxis(Color& c, int axis, float f) { (axis == 0 ? c.r : axis == 1 ? c.g : axis == 2 ? c.b : c.a) = f; }

// Any state other than position and rotation yields the local scale, so callers must have passed
// isVectorState first. Reader::write uses the setter that matches each getter here; if they
// differed, setting one axis would disturb the other two.
Vec3 objectVector(const Object& o, const std::string& state) {
    if (state == "position") return o.transform().position();
    if (state == "rotation") return o.transform().eulerAngles();
    return o.transform().localScale();
}

// The frame counter is 64 bits wide and a Value holds an int, so a larger count stays at the int
// maximum instead of turning negative.
int clampToInt(std::uint64_t v) {
    return v > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                             : static_cast<int>(v);
}

}  // namespace

// ---- the runner -------------------------------------------------------------------

ScriptRunner::ScriptRunner(Engine& engine) : engine_(engine), out_(&std::cout) {}
ScriptRunner::~ScriptRunner() = default;

namespace {

// Reads and writes the Target that a path ended at. It holds references to the runner's start
// counts and is made anew for each command, so it owns no state.
struct Reader {
    Engine& engine;
    const std::map<std::string, int>& playedAtStart;
    const std::map<std::string, int>& logAtStart;

    Value standalone(const Path& p) const {
        switch (p.root) {
            case Path::Root::TagCount: return engine.scene().countWithTag(Tag::of(p.name));
            case Path::Root::TimeScale: return engine.timeScale();
            case Path::Root::TimeFrame: return clampToInt(engine.time().frameCount);
            case Path::Root::Setting: {
                Settings& s = engine.settings();
                // A missing key reads as none rather than as 0 or an empty string, so a script can
                // tell whether the setting exists.
                if (!s.hasKey(p.name)) return Value{};
                if (s.holdsInt(p.name)) return s.getInt(p.name);
                return s.getString(p.name);
            }
            // at() throws if the name was not counted beforehand; run does that for every played:
            // and log: path before the first command. With 3 plays at the start and 5 now, the
            // result is 2.
            case Path::Root::Played: return engine.audio().playCount(p.name) - playedAtStart.at(p.name);
            case Path::Root::Log: return engine.log().countContaining(p.name) - logAtStart.at(p.name);
            default: return Value{};
        }
    }

    Value read(const Path& p, const Target& t) const {
        switch (t.kind) {
            case Target::Kind::Standalone: return standalone(p);
            // A component reads as the object it sits on. Together with compare this lets expect
            // @Player == "Hero" test the name of the object that carries the component.
            case Target::Kind::Object:
            case Target::Kind::Component: return Ref<Object>(t.object);
            case Target::Kind::Operation:
                throw ParseError{"'" + p.text + "' is an operation; use call"};
            case Target::Kind::ObjectState: {
                const Object& o = *t.object;
                if (t.state == "active") return o.activeSelf();
                if (t.state == "name") return o.name();
                if (t.state == "tag") return o.tag().name();
                if (t.state == "childCount") return o.childCount();
                Vec3 v = objectVector(o, t.state);
                if (t.axis < 0) return v;
                return vecAxis(v, t.axis);
            }
            case Target::Kind::Field: {
                Value v = t.field->get(*t.component);
                if (t.axis < 0) return v;
                // Resolver sets an axis on vector and colour fields alone, so a value that is not
                // a Vec3 must be a Color here.
                if (auto* vec = std::get_if<Vec3>(&v)) return vecAxis(*vec, t.axis);
                return colourAxis(std::get<Color>(v), t.axis);
            }
        }
        return Value{};
    }

    void write(const Path& p, const Target& t, const Value& v) const {
        auto wrongKind = [&](ValueKind want) {
            return ParseError{"'" + p.text + "' is " + kindName(want) + ", not " + kindName(kindOf(v))};
        };
        // Runs when a branch asks for it and not up front, since a string or a bool is a proper
        // value for other targets.
        auto asFloat = [&]() {
            auto f = convertValue(v, ValueKind::Float);
            if (!f) throw wrongKind(ValueKind::Float);
            return std::get<float>(*f);
        };
        switch (t.kind) {
            case Target::Kind::Standalone:
                if (p.root == Path::Root::TimeScale) {
                    engine.setTimeScale(asFloat());
                    return;
                }
                // Setting none deletes the key. Bools and floats are refused, so 1 is accepted
                // where 1.0 and true are not.
                if (p.root == Path::Root::Setting) {
                    if (auto* i = std::get_if<int>(&v)) engine.settings().setInt(p.name, *i);
                    else if (auto* s = std::get_if<std::string>(&v)) engine.settings().setString(p.name, *s);
                    else if (std::holds_alternative<std::monostate>(v)) engine.settings().deleteKey(p.name);
                    else throw ParseError{"a setting holds an int or a string, not " + std::string(kindName(kindOf(v)))};
                    return;
                }
                throw ParseError{"'" + p.text + "' cannot be set"};
            case Target::Kind::Object:
            case Target::Kind::Component:
            case Target::Kind::Operation: throw ParseError{"'" + p.text + "' is not a field or state"};
            case Target::Kind::ObjectState: {
                Object& o = *t.object;
                if (t.state == "active") {
                    // No conversion takes place: 1 and 0 are refused in place of true and false.
                    if (!std::holds_alternative<bool>(v)) throw wrongKind(ValueKind::Bool);
                    o.setActive(std::get<bool>(v));
                } else if (t.state == "name" || t.state == "tag") {
                    auto* s = std::get_if<std::string>(&v);
                    if (!s) throw wrongKind(ValueKind::String);
                    if (t.state == "name") o.setName(*s);
                    else o.setTag(*s);
                } else if (t.state == "childCount") {
                    throw ParseError{"'" + p.text + "' cannot be set"};
                } else {
                    // A script literal has no form for a whole vector, so one axis is written at a
                    // time: the current vector is read, one component replaced, and the result
                    // stored.
                    if (t.axis < 0) throw ParseError{"set one axis of '" + p.text + "' (.x .y .z)"};
                    Vec3 vec = objectVector(o, t.state);
                    setVecAxis(vec, t.axis, asFloat());
                    if (t.state == "position") o.transform().setPosition(vec);
                    else if (t.state == "rotation") o.transform().setEulerAngles(vec);
                    else o.transform().setLocalScale(vec);
                }
                return;
            }
            case Target::Kind::Field: {
                // Without an axis the literal goes to setField as it is, which reports a refusal
                // through its text. With an axis the current value is fetched and changed in one
                // component first, so the others keep what they had.
                Value nv = v;
                if (t.axis >= 0) {
                    nv = t.field->get(*t.component);
                    if (auto* vec = std::get_if<Vec3>(&nv)) setVecAxis(*vec, t.axis, asFloat());
                    else setColourAxis(std::get<Color>(nv), t.axis, asFloat());
                }
                std::string err = setField(*t.component, t.field->name, nv);
                if (!err.empty()) throw ParseError{err};
                return;
            }
        }
    }
};

}  // namespace

namespace {

// Every line parsed before any runs, so a bad line late in a script stops it before the
// first frame.
ScriptResult parseLines(std::istream& script, const std::string& fileName, std::vector<Command>& commands) {
    // Stops at the first bad line and returns its number with exit code 2. Commands parsed before
    // it remain in the vector, so callers must look at the result before they use them.
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        try {
            auto tokens = tokenize(line);
            // A '#' at the start of the line marks a comment. This does not clash with tag paths,
            // as those never stand first; a command word does.
            if (tokens.empty() || tokens[0].front() == '#') continue;
            Command c = parseCommand(tokens);
            c.line = number;
            // At least one token exists at this point, so the line holds a visible character and
            // both searches succeed.
            std::size_t a = line.find_first_not_of(" \t"), b = line.find_last_not_of(" \t\r");
            c.text = line.substr(a, b - a + 1);
            commands.push_back(std::move(c));
        } catch (const ParseError& e) {
            return {2, fileName + ":" + std::to_string(number) + ": " + e.message, number};
        }
    }
    return {};
}

}  // namespace

// Needs no engine, so it finds faults of form alone. A path to an object that does not exist
// passes here and fails when the script runs.
ScriptResult checkScript(std::istream& script, const std::string& fileName) {
    std::vector<Command> commands;
    return parseLines(script, fileName, commands);
}

ScriptResult ScriptRunner::runFile(const std::string& path) {
    std::string text;
    try {
        // Only a regular file: a pipe or a device in its place must not hang the run.
        text = readDataFile(path);
    } catch (const DataError& e) {
        return {2, e.what(), 0};
    }
    std::istringstream in(text);
    return run(in, path);
}

ScriptResult ScriptRunner::run(std::istream& script, std::string fileName) {
    // Parses everything, notes the start counts, makes sure a frame has run and then executes the
    // commands in order. The first one that fails ends the run.
    fileName_ = std::move(fileName);
    std::vector<Command> commands;
    if (ScriptResult bad = parseLines(script, fileName_, commands); bad.exitCode != 0) return bad;

    // Counters are read net of what was there when the script began.
    playedAtStart_.clear();
    logAtStart_.clear();
    // The names are gathered from the commands because counts are kept per name. This happens
    // before the first frame below, so a sound or log line from that frame counts as new.
    for (const Command& c : commands) {
        if (!c.path) continue;
        if (c.path->root == Path::Root::Played) playedAtStart_[c.path->name] = engine_.audio().playCount(c.path->name);
        if (c.path->root == Path::Root::Log) logAtStart_[c.path->name] = engine_.log().countContaining(c.path->name);
    }

    // Scene loads run inside a frame, so an engine that has not run one gets it here, before the
    // first command looks for objects. An engine already in use keeps its state and is not
    // advanced.
    if (engine_.time().frameCount == 0) frame();
    for (const Command& c : commands) {
        try {
            execute(c);
        } catch (const Failure& f) {
            return {f.exitCode, fileName_ + ":" + std::to_string(c.line) + ": " + f.message, c.line};
        } catch (const ParseError& e) {
            // A path that cannot be resolved shows up only now, and counts as an error in the
            // script with code 2, not as a failed expectation.
            return {2, fileName_ + ":" + std::to_string(c.line) + ": " + e.message, c.line};
        }
    }
    return {};
}

void ScriptRunner::frame() { engine_.frame(); }

// Press and release fall in separate frames, so the game sees one frame with the pointer down
// before it goes up. A tap therefore advances the game by two frames.
void ScriptRunner::tap(float x, float y) {
    engine_.input().pointerDown({x, y});
    frame();
    engine_.input().pointerUp({x, y});
    frame();
}

// Commands that feed input, resize the screen or load a scene run frames themselves. set, call,
// expect, print and locate run none, so what a set or call leaves for the next frame shows after a
// later command such as frames 1.
void ScriptRunner::execute(const Command& c) {
    using K = Command::Kind;
    Input& input = engine_.input();
    Reader reader{engine_, playedAtStart_, logAtStart_};
    auto resolve = [&] { return Resolver(engine_, *c.path).resolve(); };
    auto resolveAt = [&](const Path& p) { return Resolver(engine_, p).resolve(); };
    // The centre of a widget, or where the main camera shows a world object.
    auto screenPointOf = [&](const Target& t, const std::string& text, const char* verb) -> Vec2 {
        if (t.kind != Target::Kind::Object && t.kind != Target::Kind::Component)
            throw ParseError{"'" + text + "' is not an object"};
        Object& o = *t.object;
        // Tested before the position is asked for. Being inactive is a state of the game, so it
        // gives code 1; a path to something that is not an object gives code 2.
        if (!o.activeInHierarchy()) throw Failure{1, "cannot " + std::string(verb) + " '" + text + "': it is not active"};
        // dynamic_cast of a null pointer gives null, so an object without a RectTransform simply
        // falls through to the camera.
        if (auto* rect = dynamic_cast<RectTransform*>(o.componentByTypeName("RectTransform")))
            return rect->screenRect().centre();
        Camera* camera = mainCamera(engine_);
        if (!camera) throw ParseError{"no camera shows '" + text + "' on the screen"};
        Vec3 s = camera->worldToScreen(o.transform().position());
        return {s.x, s.y};
    };
    switch (c.kind) {
        case K::Frames: engine_.frames(c.count); return;
        case K::Timed: {
            using Clock = std::chrono::steady_clock;
            // Wall time from a steady clock, which adjustments of the system time do not move. The
            // rate is guarded against a division by zero when the measured time is nothing.
            const auto t0 = Clock::now();
            engine_.frames(c.count);
            const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            char line[128];
            std::snprintf(line, sizeof line, "timed %d frames: %.3f s, %.1f frames/s\n", c.count, seconds,
                          seconds > 0.0 ? c.count / seconds : 0.0);
            *out_ << line;
            return;
        }
        case K::Tap: tap(c.numbers[0], c.numbers[1]); return;
        case K::Down: input.pointerDown({c.numbers[0], c.numbers[1]}); frame(); return;
        case K::Move: input.pointerMove({c.numbers[0], c.numbers[1]}); frame(); return;
        case K::Up: input.pointerUp({c.numbers[0], c.numbers[1]}); frame(); return;
        case K::Drag: {
            Vec2 from{c.numbers[0], c.numbers[1]}, to{c.numbers[2], c.numbers[3]};
            // Both ends are fixed before the pointer goes down. If the target moves along during
            // the drag, the pointer still heads for where it was at the start.
            if (c.path) from = screenPointOf(resolve(), c.path->text, "drag");
            if (c.toPath) to = screenPointOf(resolveAt(*c.toPath), c.toPath->text, "drag");
            input.pointerDown(from);
            frame();
            // With 4 steps from 0 to 100 the pointer moves to 25, 50, 75 and 100. It starts at 1
            // because the press already stands at the first point, and the last factor is exactly
            // 1. Press and release add a frame each, six in all.
            for (int i = 1; i <= c.count; ++i) {
                float f = static_cast<float>(i) / static_cast<float>(c.count);
                input.pointerMove(from + (to - from) * f);
                frame();
            }
            input.pointerUp(to);
            frame();
            return;
        }
        case K::Press:
        case K::Locate: {
            const char* verb = c.kind == K::Press ? "press" : "locate";
            Target t = resolve();
            // screenPointOf makes the same test; doing it here first lets the message name the
            // command.
            if (t.kind != Target::Kind::Object && t.kind != Target::Kind::Component)
                throw ParseError{std::string(verb) + " needs an object, and '" + c.path->text + "' is not one"};
            Vec2 at = screenPointOf(t, c.path->text, verb);
            // Prints the point where press would tap and leaves the game untouched.
            if (c.kind == K::Locate) {
                *out_ << c.path->text << " at " << formatValue(at.x) << " " << formatValue(at.y) << "\n";
                return;
            }
            tap(at.x, at.y);
            return;
        }
        case K::Call: {
            Target t = resolve();
            if (t.kind != Target::Kind::Operation)
                throw ParseError{"'" + c.path->text + "' is not an operation"};
            // A call without an argument passes none, the same as writing none in the script.
            std::string err = callOperation(*t.component, t.operation->name, c.value.value_or(Value{}));
            if (!err.empty()) throw ParseError{err};
            return;
        }
        case K::Key:
            // The key is held for one frame. No frame follows the release, so the game sees it in
            // the first frame of a later command, unlike in a tap.
            input.keyDown(c.name);
            frame();
            input.keyUp(c.name);
            return;
        case K::Screen:
            engine_.platform().setScreenSize(static_cast<int>(c.numbers[0]), static_cast<int>(c.numbers[1]));
            frame();
            return;
        case K::Scene: {
            // Checked up front so that the message can list the names that exist.
            if (!engine_.hasScene(c.name)) {
                std::string names;
                for (auto& n : engine_.sceneNames()) names += (names.empty() ? "" : ", ") + n;
                throw ParseError{"no scene named '" + c.name + "' (scenes: " + names + ")"};
            }
            // loadScene comes first and the frame after it, so the next command already works on
            // the new scene.
            engine_.loadScene(c.name);
            frame();
            return;
        }
        case K::Set: reader.write(*c.path, resolve(), *c.value); return;
        case K::Expect: {
            Value found = reader.read(*c.path, resolve());
            auto ok = compare(found, c.op, *c.value);
            // An ordering that makes no sense, such as < on a string, is an error in the script
            // with code 2. A comparison that is valid but false ends with code 1 below.
            if (!ok)
                throw ParseError{"cannot order " + std::string(kindName(kindOf(found))) + " values with " + c.opText};
            if (!*ok)
                throw Failure{1, "expected " + c.path->text + " " + c.opText + " " + c.valueText + ", found " +
                                     formatValue(found)};
            return;
        }
        case K::Print: *out_ << c.path->text << " = " << formatValue(reader.read(*c.path, resolve())) << "\n"; return;
    }
}

}  // namespace engine
