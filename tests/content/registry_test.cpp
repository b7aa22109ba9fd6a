// SPDX-License-Identifier: MIT
// The registry of fields and operations, as data files, bindings and scripts reach it:
// every component type is described with every public field, what the weapon data
// sets by name exists and takes its value, and every field of the built scenes reads
// and writes back by name, pictures, sounds and templates included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "battle/enemy_generator.h"
#include "battle/game_manager.h"
#include "battle/pause_hold.h"
#include "battle/rounds.h"
#include "content/content.h"
#include "content/effects.h"
#include "content/feedback.h"
#include "content/hud_layout.h"
#include "content/match_hints.h"
#include "content/match_record.h"
#include "content/ranking_ui.h"
#include "content/replay_view.h"
#include "content/weapons.h"
#include "enemies/draw_path.h"
#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "enemies/progress_bar.h"
#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/sprite_renderer.h"
#include "engine/ui.h"
#include "match/match_journal.h"
#include "match/match_state.h"
#include "menu/audio_manager.h"
#include "menu/menu_manager.h"
#include "menu/move_control.h"
#include "menu/scale_camera.h"
#include "ranking/demo_script_upload.h"
#include "ranking/lb_controller.h"
#include "ranking/lb_requests.h"
#include "ranking/ui_demo_leaderboard.h"
#include "tests/support/quiet_engine.h"
#include "tests/support/shared_content.h"
#include "towers/auto_rotate.h"
#include "towers/bullet.h"
#include "towers/drag_towers_to_play_ground.h"
#include "towers/explosive_bullet.h"
#include "towers/ice_bullet.h"
#include "towers/multiple_bullet.h"
#include "towers/object_pooler.h"
#include "towers/self_destroy.h"
#include "towers/shoot.h"
#include "towers/upgrade_tower.h"

using namespace engine;

namespace {

// One row of the list the tests compare with the headers. The bare class name is the key both
// sides share, since the header scan only learns the name written inside ZB_COMPONENT; info is the
// description the registry holds for that class.
struct Described {
    std::string className;  // without its namespace
    const TypeInfo* info;
};

// Cuts after the last "::", so "content::KillPay" becomes "KillPay" while "Camera" comes back
// unchanged. Two components with the same bare name in different namespaces would share one key in
// the completeness test.
std::string unqualified(std::string name) {
    auto at = name.rfind("::");
    return at == std::string::npos ? name : name.substr(at + 2);
}

// #T turns the argument into text just as it is written in the list, qualifier included, which is
// why unqualified() has to strip it. The address of staticType()'s result is kept for the whole
// run, so it must refer to an object that lives that long.
#define ZB_TYPE(T)                        \
    Described {                           \
        unqualified(#T), &T::staticType() \
    }

// Every component type of the game and the engine. Describing a type registers it,
// so listing them here also puts each in the registry for the walks below.
const std::vector<Described>& everyType() {
    // Built on the first call only, and it is that call which runs each staticType(). Tests that
    // go through describedTypes() or findType() therefore call everyType() first even when they
    // ignore its result; run alone, they could otherwise meet a registry that lacks types.
    static const std::vector<Described> all = {
        ZB_TYPE(RigidBody),
        ZB_TYPE(Collider),
        ZB_TYPE(CircleCollider),
        ZB_TYPE(BoxCollider),
        ZB_TYPE(PolygonCollider),
        ZB_TYPE(Camera),
        ZB_TYPE(Canvas),
        ZB_TYPE(RectTransform),
        ZB_TYPE(VerticalLayout),
        ZB_TYPE(Graphic),
        ZB_TYPE(UiImage),
        ZB_TYPE(Text),
        ZB_TYPE(Button),
        ZB_TYPE(InputField),
        ZB_TYPE(LongPress),
        ZB_TYPE(Slider),
        ZB_TYPE(Group),
        ZB_TYPE(HitTester),
        ZB_TYPE(Cover),
        ZB_TYPE(SpriteRenderer),
        ZB_TYPE(Animator),
        ZB_TYPE(AudioSource),
        ZB_TYPE(content::OneShotEffect),
        ZB_TYPE(content::MatchRecord),
        ZB_TYPE(content::HudLayout),
        ZB_TYPE(content::PanelFit),
        ZB_TYPE(content::BattleCamera),
        ZB_TYPE(content::RankingRowFit),
        ZB_TYPE(content::KillPay),
        ZB_TYPE(content::Floater),
        ZB_TYPE(content::LivesFlash),
        ZB_TYPE(content::PriceTint),
        ZB_TYPE(content::WavePreview),
        ZB_TYPE(content::LeakDanger),
        ZB_TYPE(content::FirstHints),
        ZB_TYPE(content::MedalWatch),
        ZB_TYPE(content::Notice),
        ZB_TYPE(content::UpgradePips),
        ZB_TYPE(menu::AudioManager),
        ZB_TYPE(menu::MenuManager),
        ZB_TYPE(menu::MoveControl),
        ZB_TYPE(menu::ScaleCamera),
        ZB_TYPE(towers::SelfDestroy),
        ZB_TYPE(towers::MultipleBullet),
        ZB_TYPE(towers::AutoRotate),
        ZB_TYPE(towers::Bullet),
        ZB_TYPE(towers::IceBullet),
        ZB_TYPE(towers::ObjectPooler),
        ZB_TYPE(towers::Shoot),
        ZB_TYPE(towers::UpgradeTower),
        ZB_TYPE(towers::ExplosiveBullet),
        ZB_TYPE(towers::DragTowersToPlayGround),
        ZB_TYPE(enemies::ProgressBar),
        ZB_TYPE(enemies::ProgressBarCircle),
        ZB_TYPE(enemies::Demo),
        ZB_TYPE(enemies::DrawPath),
        ZB_TYPE(enemies::FollowPath),
        ZB_TYPE(enemies::Enemy),
        ZB_TYPE(battle::Rounds),
        ZB_TYPE(battle::EnemyGenerator),
        ZB_TYPE(battle::GameManager),
        ZB_TYPE(match::MatchState),
        ZB_TYPE(battle::PauseHold),
        ZB_TYPE(match::MatchJournal),
        ZB_TYPE(content::ReplayControls),
        ZB_TYPE(ranking::DemoScriptUpload),
        ZB_TYPE(ranking::LB_Controller),
        ZB_TYPE(ranking::LB_Request),
        ZB_TYPE(ranking::LB_StoreScore),
        ZB_TYPE(ranking::LB_GetAllScores),
        ZB_TYPE(ranking::LB_ChangeUsername),
        ZB_TYPE(ranking::UI_DemoLeaderboard),
        ZB_TYPE(ranking::UIDemoLeaderboardEntry),
        ZB_TYPE(ranking::LeaderBoardEntrySizeFitter),
    };
    return all;
}

// ---- The public fields the sources declare ----------------------------------------

std::string withoutComments(const std::string& s) {
    // Comments have to go before any other step, because the later steps work on single
    // characters: a semicolon, colon or brace inside a comment would otherwise end a statement,
    // look like a label or upset the brace count.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
            // The inner loop stops on the newline and the outer ++i then steps over it, so the
            // newline is put back here. It keeps the last word before the comment apart from the
            // first word of the next line.
            out += '\n';
        } else if (s.compare(i, 2, "/*") == 0) {
            auto end = s.find("*/", i + 2);
            // Lands on the closing slash, and the loop's own ++i moves past it. A comment that is
            // never closed swallows the rest of the text.
            i = end == std::string::npos ? s.size() : end + 1;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Drops what lies between matching `open` and `close` (template arguments, attributes).
std::string withoutNested(const std::string& s, char open, char close) {
    // The delimiters go along with what they enclose, and depth handles nesting:
    // "std::vector<std::pair<int, float>> rows" becomes "std::vector rows". A closing character
    // met at depth 0 is kept as ordinary text, while an opening one that is never matched drops
    // everything after it.
    std::string out;
    int depth = 0;
    for (char ch : s) {
        if (ch == open)
            ++depth;
        else if (ch == close && depth > 0)
            --depth;
        else if (depth == 0)
            out += ch;
    }
    return out;
}

std::string trimmed(const std::string& s) {
    auto a = s.find_first_not_of(" \t\n\r");
    // Blank text must leave here: substr() throws when its start is npos.
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\n\r") - a + 1);
}

// Splits text into runs of letters, digits and underscores, dropping everything else. "std::vector
// rows" gives "std", "vector" and "rows", so the last word of a plain declaration is the name it
// declares.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::string w;
    // The added space ends the last word, so the loop needs no extra push after it.
    for (char ch : s + " ") {
        // The cast is needed because isalnum() is undefined for negative values, which a plain
        // char can hold for bytes outside ASCII.
        if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') {
            w += ch;
        } else if (!w.empty()) {
            out.push_back(w);
            w.clear();
        }
    }
    return out;
}

// Tells a function from data by where the first parenthesis stands. Template arguments go first,
// so "std::function<void(int)> callback" has no parenthesis left and counts as data.
bool isFunction(const std::string& declaration) {
    std::string d = withoutNested(declaration, '<', '>');
    auto paren = d.find('(');
    // In "int n = size(2)" the parenthesis comes after the '=', so it belongs to an initialiser.
    // With no '=' at all, find() gives npos, the largest value, and any parenthesis passes the
    // comparison.
    return paren != std::string::npos && paren < d.find('=') && d.find("operator") == std::string::npos;
}

// The data members a declaration at class level names (none for functions, types,
// statics and the like).
std::vector<std::string> membersDeclared(std::string declaration) {
    // Array bounds and attributes are cut first, then template arguments, whose commas would
    // otherwise be taken for the commas between names. "int last[3] = {}" becomes "int last = {}".
    declaration = trimmed(withoutNested(withoutNested(declaration, '[', ']'), '<', '>'));
    std::vector<std::string> w = words(declaration);
    if (w.empty() || isFunction(declaration)) return {};
    // This must follow the isFunction() test, which needs the parentheses as evidence. From here
    // on, the commas left in the text are the ones that separate names.
    declaration = withoutNested(declaration, '(', ')');  // an initialiser's arguments
    // Only the first word is compared with this set, so "static Ref<Sample> instance" is dropped
    // because "static" leads it. A keyword further along in the declaration has no effect.
    static const std::set<std::string> notData = {"using", "friend",   "static",  "enum",         "struct",
                                                  "class", "template", "typedef", "static_assert"};
    if (notData.count(w.front())) return {};
    std::vector<std::string> out;
    std::stringstream parts(declaration);
    for (std::string part; std::getline(parts, part, ',');) {
        // Keeps what stands before the initialiser, whichever form comes first. A form that is
        // absent gives npos, and substr(0, npos) keeps the whole part. "int last = {}" is cut to
        // "int last ", whose final word is the field's name; in "std::shared_ptr a, b" the second
        // part is just " b" and still yields its name.
        part = part.substr(0, std::min(part.find('='), part.find('{')));
        std::vector<std::string> pw = words(part);
        if (!pw.empty()) out.push_back(pw.back());
    }
    return out;
}

// Public data members of a class body (without its braces).
std::vector<std::string> publicFields(std::string body, bool isStruct) {
    // The macro ends in `private:`.
    for (auto at = body.find("ZB_COMPONENT("); at != std::string::npos; at = body.find("ZB_COMPONENT(", at))
        body.replace(at, body.find(')', at) + 1 - at, "private:");
    std::vector<std::string> out;
    // A struct starts public and a class private. The macro has been rewritten to "private:" by
    // now, so it acts as a label like any other: even in a struct, fields after the macro count
    // only once a "public:" follows.
    bool isPublic = isStruct;
    // Text collected since the last semicolon, access label or inline function body. Each of those
    // ends a statement and must clear it, or its words would run into the next declaration.
    std::string statement;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char ch = body[i];
        // Braced text is jumped over as a block, so what it holds is never read as members of this
        // class: the "int x;" inside a nested Row does not become a field.
        if (ch == '{') {
            int depth = 1;
            std::size_t j = i + 1;
            for (; j < body.size() && depth > 0; ++j) depth += body[j] == '{' ? 1 : body[j] == '}' ? -1 : 0;
            // j has gone one past the matching brace; stepping back puts i on the brace itself,
            // and the loop's ++i then continues right after it.
            i = j - 1;
            // The text before the brace decides. An inline function has no semicolon after its
            // body, so its statement ends here. Otherwise "{}" stands in for the contents: "Color
            // tint{1, 1, 1, 1}" is kept as "Color tint{}", which takes the inner commas away
            // before membersDeclared() splits on commas.
            if (isFunction(statement))
                statement.clear();  // an inline body ends the function
            else
                statement += "{}";
            continue;
        }
        // Only a single colon can end an access label, so both neighbours are checked to rule out
        // "::". The index tests guard the first and last characters of the body.
        if (ch == ':' && (i + 1 >= body.size() || body[i + 1] != ':') && (i == 0 || body[i - 1] != ':')) {
            std::vector<std::string> w = words(statement);
            // A single colon after some other word is not a label; it falls through and is added
            // to the statement like any other character.
            if (!w.empty() && (w.back() == "public" || w.back() == "private" || w.back() == "protected")) {
                isPublic = w.back() == "public";
                statement.clear();
                continue;
            }
        }
        if (ch == ';') {
            // Statements in a private or protected section are not parsed, but they are still
            // cleared below, so a hidden declaration cannot leak into the next public one.
            if (isPublic)
                for (std::string& m : membersDeclared(statement)) out.push_back(m);
            statement.clear();
            continue;
        }
        statement += ch;
    }
    return out;
}

// Class name to public fields, for every described component in the game's sources.
std::map<std::string, std::vector<std::string>> declaredComponents() {
    namespace fs = std::filesystem;
    std::map<std::string, std::vector<std::string>> out;
    // The headers are read from disk while the test runs, so ZB_SOURCE_DIR must lead to a source
    // tree that is present on the machine running it.
    const fs::path root = ZB_SOURCE_DIR;
    for (const char* folder :
         {"engine", "match", "battle", "enemies", "towers", "menu", "content", "ranking", "bot", "app"}) {
        // The iterator throws for a folder that does not exist, so a missing one is skipped
        // instead.
        if (!fs::exists(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            // Only headers are scanned. A component declared in a .cpp file stays out of the
            // result, and listing it in everyType() would fail the reverse check of the
            // completeness test.
            if (entry.path().extension() != ".h") continue;
            std::ifstream in(entry.path());
            std::stringstream buffer;
            buffer << in.rdbuf();
            const std::string text = withoutComments(buffer.str());
            for (auto at = text.find("ZB_COMPONENT("); at != std::string::npos;
                 at = text.find("ZB_COMPONENT(", at + 1)) {
                // 13 is the length of "ZB_COMPONENT(", so the name runs from just behind the
                // parenthesis up to the next ')'.
                const std::string name = text.substr(at + 13, text.find(')', at) - at - 13);
                // The class or struct of that name (a whole word) that holds the macro.
                auto headOf = [&](const std::string& keyword) {
                    const std::string key = keyword + " " + name;
                    // Searches backwards from the macro, so the nearest head above it wins. When h
                    // is 0 the search has to stop: h - 1 would wrap round to npos, and rfind()
                    // would start again from the end of the text.
                    for (auto h = text.rfind(key, at); h != std::string::npos;
                         h = h > 0 ? text.rfind(key, h - 1) : std::string::npos) {
                        // Rejects a longer name that merely begins the same way: looking for
                        // "Bullet", a match on "class BulletHolder" has 'H' behind it and the
                        // search goes on upwards.
                        const char after = text[h + key.size()];
                        if (!std::isalnum(static_cast<unsigned char>(after)) && after != '_') return h;
                    }
                    return std::string::npos;
                };
                auto head = headOf("class");
                bool isStruct = false;
                // "struct" is tried only after "class" has found nothing. Which keyword matched
                // matters beyond the position, as it sets the default access publicFields() starts
                // with.
                if (head == std::string::npos) {
                    head = headOf("struct");
                    isStruct = true;
                }
                if (head == std::string::npos) continue;  // the macro's own definition
                // The first brace after the head opens the body, so a base class list in between
                // is passed over.
                const auto open = text.find('{', head);
                int depth = 1;
                std::size_t close = open + 1;
                for (; close < text.size() && depth > 0; ++close)
                    depth += text[close] == '{' ? 1 : text[close] == '}' ? -1 : 0;
                // close stands one past the matching brace, so 2 is taken off to leave out both
                // braces. For "{ab}" open is 0 and close is 4, which gives 4 - 0 - 2 = 2
                // characters from index 1: "ab".
                out[name] = publicFields(text.substr(open + 1, close - open - 2), isStruct);
            }
        }
    }
    return out;
}

TEST(RegistryTest, TheSourceScanFindsPublicFieldsAsDeclared) {
    // What the scan below must read right: several names in one line, initialisers
    // with braces and commas, template arguments, inline bodies, statics and labels.
    const std::string body = R"(
        ZB_COMPONENT(Sample)
        int hidden = 0;
    public:
        static Ref<Sample> instance;
        std::shared_ptr<const Sprite> a, b;
        Color tint{1, 1, 1, 1};
        std::vector<std::pair<int, float>> rows;
        std::function<void(int)> callback;
        float speed = 1.0f;  // a note: with a colon
        int Count() const { return 1; }
        Sample() { speed = 2.0f; }
        struct Row { int x; };
        bool Ready() const;
    protected:
        int later = 0;
    public:
        int last[3] = {1, 2, 3};
    private:
        int gone = 0;
    )";
    // Comparing whole vectors checks the order and that nothing extra slips in. "hidden", "later"
    // and "gone" are dropped by access, "instance" as a static, Row by its leading "struct", and
    // Count, the constructor and Ready as functions.
    EXPECT_EQ(publicFields(withoutComments(body), false),
              (std::vector<std::string>{"a", "b", "tint", "rows", "callback", "speed", "last"}));
}

// Checks the header scan against everyType() in both directions. A new component therefore needs a
// line in that list, and a new public field needs a description under its exact C++ name.
TEST(RegistryTest, EveryComponentTypeIsDescribedWithEveryPublicField) {
    std::map<std::string, const TypeInfo*> known;
    for (const Described& d : everyType()) known[d.className] = d.info;
    const auto declared = declaredComponents();
    // An empty scan, such as a wrong source root gives, would leave the loop below with nothing to
    // check, so the test stops here.
    ASSERT_FALSE(declared.empty());
    for (const auto& [name, fields] : declared) {
        SCOPED_TRACE(name);
        auto it = known.find(name);
        if (it == known.end()) {
            ADD_FAILURE() << name << " is a described component this test does not list: add it to everyType()";
            continue;
        }
        // This goes one way only: a field that is described but has no public member of that name
        // still passes.
        for (const std::string& f : fields)
            EXPECT_NE(it->second->field(f), nullptr) << it->second->name << " does not describe its field " << f;
    }
    // The other direction catches an entry whose class the scan did not find in the headers.
    for (const Described& d : everyType()) EXPECT_TRUE(declared.count(d.className)) << d.className;
}

TEST(RegistryTest, EveryDescribedTypeHasReachableFieldsAndOperations) {
    // Called for its effect alone: it makes sure the types are registered before the walk.
    everyType();
    for (const TypeInfo* t : describedTypes()) {
        SCOPED_TRACE(t->name);
        // Compares addresses, so finding a different description under the same name is not
        // enough.
        EXPECT_EQ(findType(t->name), t);
        // One set serves fields and operations along the whole base chain, so an operation may not
        // share a name with a field either. It starts afresh for each type, as unrelated types are
        // free to reuse names.
        std::set<std::string> names;
        for (const TypeInfo* i = t; i; i = i->base) {
            for (const FieldInfo& f : i->fields) {
                // A name met twice up the chain would hide the base's member from every lookup.
                EXPECT_TRUE(names.insert(f.name).second) << "field " << f.name << " is described twice";
                EXPECT_TRUE(f.get) << f.name;
                // A setter must exist exactly when the field says it is writable.
                // expectRoundTrips() looks at the flag alone before it writes, so the two may not
                // disagree.
                EXPECT_EQ(static_cast<bool>(f.set), f.writable) << f.name;
                EXPECT_NE(f.kind, ValueKind::None) << f.name;
            }
            for (const OperationInfo& o : i->operations) {
                EXPECT_TRUE(names.insert(o.name).second) << "operation " << o.name << " shares a name";
                EXPECT_TRUE(o.call) << o.name;
            }
        }
    }
}

TEST(RegistryTest, WhatTheWeaponDataSetsByNameExistsAndTakesItsValue) {
    everyType();
    for (const content::WeaponData& w : zbtest::sharedContent().data->weapons) {
        for (const content::ComponentValues& cv : w.values) {
            ASSERT_NE(cv.type, nullptr) << w.name;
            const TypeInfo* t = findType(cv.type->name);
            // The data already holds a pointer to the type; looking it up again by name must lead
            // to the same object. The assertion also guarantees that t is not null for the field
            // lookups below.
            ASSERT_EQ(t, cv.type) << w.name << ": no component type " << cv.type->name;
            for (const auto& [field, value] : cv.fields) {
                ASSERT_NE(field, nullptr);
                SCOPED_TRACE(w.name + "." + cv.type->name + "." + field->name);
                const FieldInfo* f = t->field(field->name);
                ASSERT_EQ(f, field);
                EXPECT_TRUE(f->writable);
                // Only the conversion to the field's kind is tried. No component is created and
                // nothing is set, so a bad value shows up here with the weapon, type and field
                // named in the trace.
                EXPECT_TRUE(convertValue(value, f->kind).has_value())
                    << formatValue(value) << " for a " << kindName(f->kind);
            }
        }
    }
}

// Reads every field of every component under the engine's objects and writes each
// writable one back by name: names of pictures, sounds and templates must lead back
// to the very resource, and nothing may refuse its own value.
void expectRoundTrips(Engine& e, const std::string& where) {
    for (const auto& o : e.scene().objects()) {
        for (const auto& slot : o->components()) {
            Component& c = *slot;
            // Starts at the component's actual type and climbs through its bases, so inherited
            // fields are covered too.
            for (const TypeInfo* t = &c.type(); t; t = t->base) {
                for (const FieldInfo& f : t->fields) {
                    SCOPED_TRACE(where + ": " + o->name() + "." + c.type().name + "." + f.name);
                    // Read before the writable test, so that read-only fields have their getter
                    // exercised as well.
                    Value before = f.get(c);
                    if (!f.writable) continue;
                    // Writes through the name, not through f.set, so the lookup is part of what is
                    // tested. The name is resolved from the component's own type even when f came
                    // from a base, which works only if names are unique along the chain, as the
                    // test of described types demands.
                    EXPECT_EQ(setField(c, f.name, before), "");
                    Value after = f.get(c);
                    EXPECT_TRUE(after == before) << formatValue(before) << " became " << formatValue(after);
                }
            }
        }
    }
}

TEST(RegistryTest, EveryFieldOfTheBuiltScenesWritesBackItsOwnValueByName) {
    Engine e(quiet());
    content::installContent(e, zbtest::sharedContent());
    for (const char* scene : {"Menu", "Scene01", "Scene02"}) {
        e.loadSceneNow(scene);
        e.frame();
        if (std::string(scene) == "Scene01") {
            // A copy of every template stands beside the battle's own objects.
            std::vector<std::string> templates{"Enemy"};
            // Each weapon contributes two templates: a weapon named "uzi" adds "uzi" and "bullet
            // uzi".
            for (const content::WeaponData& w : content::weapons(e)) {
                templates.push_back(w.name);
                templates.push_back("bullet " + w.name);
            }
            for (const std::string& name : templates) {
                auto t = e.resources().load<Template>(name);
                // Two things are tested, that the name leads to a resource and that the template
                // it holds is not empty, because *t is passed to instantiate() next.
                ASSERT_TRUE(t && *t) << name;
                e.scene().instantiate(*t, {40, 40, 0});
            }
            e.frame();
        }
        expectRoundTrips(e, scene);
        // These texts are matched as parts of log messages. If the engine's wording changes, they
        // have to change with it, or the checks will pass without testing anything.
        EXPECT_EQ(e.log().countContaining("has no operation"), 0) << scene;
        EXPECT_EQ(e.log().countContaining("bound to nothing"), 0) << scene;
    }
}

// Gives a field's value as text for comparison. A missing field becomes a readable "(no field
// ...)" text, so the test fails with a clear message and an empty optional is never dereferenced.
std::string read(const Component& c, const std::string& field) {
    std::optional<Value> v = getField(c, field);
    return v ? formatValue(*v) : "(no field " + field + ")";
}

TEST(RegistryTest, ResourceFieldsAreSetByNameAndABadNameChangesNothing) {
    Engine e(quiet());
    content::installContent(e, zbtest::sharedContent());
    Object& o = e.scene().create("shop");
    auto& drag = o.add<towers::DragTowersToPlayGround>();
    auto& image = o.add<UiImage>();

    EXPECT_EQ(setField(drag, "tower", std::string("uzi")), "");
    EXPECT_EQ(drag.tower.name, "uzi");
    EXPECT_TRUE(static_cast<bool>(drag.tower));
    // Reading gives the name back in quotes, since formatValue() quotes strings.
    EXPECT_EQ(read(drag, "tower"), "\"uzi\"");
    EXPECT_EQ(setField(drag, "tower", std::string("canhão")),
              "DragTowersToPlayGround.tower: no template named 'canhão'");
    // The failed write must leave the earlier template in place rather than clear it.
    EXPECT_EQ(drag.tower.name, "uzi");
    // A default-built string is accepted and clears the reference, unlike a name that cannot be
    // found.
    EXPECT_EQ(setField(drag, "tower", std::string()), "");
    EXPECT_FALSE(static_cast<bool>(drag.tower));

    // A list is given as one string split at commas, with spaces around the entries ignored.
    // "none" is a valid entry that yields a null picture and keeps its place, so three entries
    // give a vector of size 3.
    EXPECT_EQ(setField(drag, "canon_rangeSprite", std::string("range_ok, none,range_bad")), "");
    ASSERT_EQ(drag.canon_rangeSprite.size(), 3u);
    EXPECT_EQ(drag.canon_rangeSprite[0], e.resources().load<Sprite>("range_ok"));
    EXPECT_EQ(drag.canon_rangeSprite[1], nullptr);
    // Reading back writes the list in one fixed form, with a space after each comma, although the
    // input had none before "range_bad".
    EXPECT_EQ(read(drag, "canon_rangeSprite"), "\"range_ok, none, range_bad\"");
    // A single unknown name refuses the whole list. "range_ok" is valid but is not applied on its
    // own, so the three earlier entries remain.
    EXPECT_NE(setField(drag, "canon_rangeSprite", std::string("range_ok, no_such_picture")), "");
    EXPECT_EQ(drag.canon_rangeSprite.size(), 3u);
    EXPECT_EQ(setField(drag, "canon_rangeSprite", std::string("")), "");
    EXPECT_TRUE(drag.canon_rangeSprite.empty());

    EXPECT_EQ(setField(image, "sprite", std::string("range_ok")), "");
    EXPECT_EQ(image.sprite, e.resources().load<Sprite>("range_ok"));
    // The message says Image while the C++ class is UiImage: errors use the registry's name for a
    // type, which need not be the class name.
    EXPECT_EQ(setField(image, "sprite", std::string("no_such_picture")),
              "Image.sprite: no picture named 'no_such_picture'");
    EXPECT_EQ(image.sprite, e.resources().load<Sprite>("range_ok"));
    // A value of the wrong kind is refused outright; the int is not turned into the text "3" and
    // looked up as a picture.
    EXPECT_EQ(setField(image, "sprite", 3), "Image.sprite is string, not int");
}

}  // namespace
