// SPDX-License-Identifier: MIT
// BM_Box2DBaseline/N/M: the physics work of BM_BattleFrame written straight on Box2D,
// with the game's rules kept only where they decide how much physics there is: the
// same copies of the map with the same static road boxes, bend discs, scenery and
// tower circles, N kinematic circles moved along the same routes as the game moves
// them (SetTransform, the broad phase's box reaching ahead along the walk: the
// engine's own box2d::moveAhead) and replaced at the route's start once through or
// dead, M towers each making one circle query per frame as the game's is made
// (QueryAABB, then the distance between the centres against the two radii, the exact
// test the game's query makes for circles; Box2D's general b2TestOverlap runs a GJK
// for the same answer) and firing on the same timing, magazine and reload, the same dynamic
// sensor shots pushed by a force each frame, and one Step with the same iterations.
// What BM_BattleFrame costs on top of this is what our layer costs.

#include <box2d/b2_collision.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/bench.h"
#include "bench/field.h"
#include "engine/box2d_moves.h"

namespace bench {

namespace {

// Runs the battle on a bare Box2D world and times it frame by frame. The constructor turns a Field
// into static colliders, enemies and towers. Then frame() applies the pushes stored a frame
// earlier, steps the world, settles the contacts gathered meanwhile, lets towers, enemies and
// shots act, and removes what is finished. Fixtures lead back to game state through user data
// pointing at a What, so Enemy and Bullet records must not move in memory while their bodies live.
// The field must outlive the world built on it.
constexpr float kDt = 1.0f / 60.0f;

class Baseline final : b2ContactListener {
public:
    explicit Baseline(const Field& field) : field_(field), tune_(tunings()) {
        world_.SetContactListener(this);
        world_.SetAllowSleeping(true);
        // The map's colliders, each on a static body of its own, as the game gives them.
        for (const RoadBox& r : field.roadBoxes) {
            b2BodyDef def;
            def.type = b2_staticBody;
            def.position = {r.centre.x, r.centre.y};
            def.angle = r.angle;
            b2PolygonShape shape;
            shape.SetAsBox(r.length * 0.5f, r.width * 0.5f);
            world_.CreateBody(&def)->CreateFixture(&shape, 1.0f);
        }
        for (const Disc& d : field.discs) staticDisc(d.centre, d.radius);
        for (Point p : field.towers) {
            staticDisc(p, tune_.towerRadius);
            Tower t;
            t.at = p;
            t.pente = staggeredMagazine(static_cast<int>(towers_.size()), tune_.firstMagazine);
            towers_.push_back(t);
        }
        // Sized once and never grown afterwards: the fixtures below keep the address of e.what,
        // and a reallocation would leave them pointing at freed memory.
        enemies_.resize(field.enemies.size());
        for (std::size_t i = 0; i < enemies_.size(); ++i) {
            Enemy& e = enemies_[i];
            const EnemyStart& s = field.enemies[i];
            b2BodyDef def;
            def.type = b2_kinematicBody;
            def.position = {s.at.x, s.at.y};
            e.body = world_.CreateBody(&def);
            b2CircleShape shape;
            shape.m_radius = tune_.enemyRadius;
            b2FixtureDef fd;
            fd.shape = &shape;
            fd.density = 1.0f;
            fd.userData.pointer = reinterpret_cast<std::uintptr_t>(&e.what);
            e.body->CreateFixture(&fd);
            e.what = {Kind::Enemy, static_cast<int>(i)};
            e.route = s.route;
            e.nodeID = s.nodeID;
            e.x = s.at.x;
            e.y = s.at.y;
            e.life = tune_.enemyLife;
        }
    }

    ~Baseline() override {
        for (Bullet* b : bullets_) delete b;
    }

    void frame() {
        // The step, with the forces asked for in the last frame.
        for (Bullet* b : bullets_) {
            if (!b->started) continue;
            b2Vec2 f = b2Mul(b->body->GetTransform().q, b2Vec2(b->force, 0.0f));
            if (f.x != 0.0f || f.y != 0.0f) b->body->ApplyForceToCenter(f, true);
            b->force = 0.0f;
        }
        world_.Step(kDt, 8, 3);
        // Either fixture of a pair may be the shot, so both orders are tried; hit() returns early
        // for the wrong one.
        for (auto [a, c] : begun_) {
            hit(a, c);
            hit(c, a);
        }
        // Emptied before any body is destroyed below, because the queued fixture pointers die with
        // their bodies.
        begun_.clear();

        // Frame steps, towers before enemies before shots (creation order).
        for (Tower& t : towers_) shoot(t);
        for (Enemy& e : enemies_) walk(e);
        for (Bullet* b : bullets_) {
            if (!b->started) {
                b->started = true;  // a shot fired in a frame first moves in the next
                continue;
            }
            // Only stored here, for the next frame to apply. A shot fired in frame 10 is marked
            // started in frame 10, gets its first force after the step of frame 11 and is first
            // pushed in the step of frame 12.
            b->force = tune_.bulletSpeed * kDt * 60.0f;
            b2Vec2 d = b->body->GetPosition() - b->start;
            if (d.Length() > tune_.fireRange) b->dead = true;
        }
        // Removals, last.
        std::size_t kept = 0;
        for (Bullet* b : bullets_) {
            if (b->dead) {
                world_.DestroyBody(b->body);
                delete b;
            } else {
                bullets_[kept++] = b;
            }
        }
        bullets_.resize(kept);
        // walk() sets the countdown earlier in the same frame, so that frame already counts: with
        // removalSeconds 0.5 it goes from 30 to 29 at once, and the enemy is back at the start 29
        // frames later.
        for (Enemy& e : enemies_)
            if (e.dying > 0 && --e.dying == 0) respawn(e);
    }

    int bulletCount() const { return static_cast<int>(bullets_.size()); }
    int kills() const { return kills_; }

private:
    enum class Kind { Enemy, Bullet };
    // The tag a fixture's user data points to. It has to stay the first member of Bullet, since
    // hit() casts its address to the whole Bullet; index is read for enemies only.
    struct What {
        Kind kind;
        int index;
    };
    struct Enemy {
        What what{Kind::Enemy, 0};
        b2Body* body = nullptr;
        int route = 0;
        int nodeID = 0;
        float x = 0.0f, y = 0.0f;
        int life = 0;
        int dying = 0;        // frames left until removal
        int generation = 0;   // a respawn is a new enemy to the towers
    };
    struct Tower {
        Point at;
        float timer = 100.0f;
        int pente = 0;
        float reloadLeft = -1.0f;  // >= 0 while reloading
        int target = -1;
        int targetGeneration = 0;
    };
    struct Bullet {
        What what{Kind::Bullet, 0};
        b2Body* body = nullptr;
        b2Vec2 start;
        float force = 0.0f;
        bool started = false;
        bool hitOnce = false;
        bool dead = false;
    };

    // Runs inside Step, while the world is locked against creating or destroying bodies, so it
    // only queues the pair for frame(). Shots are the only sensors, so each queued pair has one in
    // it.
    void BeginContact(b2Contact* contact) override {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        if (a->IsSensor() || b->IsSensor()) begun_.emplace_back(a, b);
    }

    void staticDisc(Point at, float radius) {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = {at.x, at.y};
        b2CircleShape shape;
        shape.m_radius = radius;
        world_.CreateBody(&def)->CreateFixture(&shape, 1.0f);
    }

    // Null for the map's static fixtures, which are made without user data; callers must test for
    // it.
    static What* whatOf(b2Fixture* f) { return reinterpret_cast<What*>(f->GetUserData().pointer); }

    void hit(b2Fixture* self, b2Fixture* other) {
        What* s = whatOf(self);
        What* o = whatOf(other);
        if (!s || !o || s->kind != Kind::Bullet || o->kind != Kind::Enemy) return;
        auto* b = reinterpret_cast<Bullet*>(s);
        // A shot may begin several contacts in one step, but only the first costs an enemy life:
        // of two enemies touched at once, the second is unharmed.
        if (b->hitOnce) return;
        b->hitOnce = true;
        b->dead = true;
        enemies_[static_cast<std::size_t>(o->index)].life -= tune_.fireDano;
    }

    void walk(Enemy& e) {
        if (e.life <= 0) {
            if (e.dying == 0) {
                e.dying = static_cast<int>(tune_.removalSeconds * 60.0f);
                ++kills_;
            }
            return;  // the dead stand still until removed
        }
        const Route& r = field_.routes[static_cast<std::size_t>(e.route)];
        Point t = r.nodes[static_cast<std::size_t>(e.nodeID)];
        float dx = t.x - e.x, dy = t.y - e.y;
        float dist = std::sqrt(dx * dx + dy * dy);
        float step = kDt * tune_.enemySpeed;
        const b2Vec2 from(e.x, e.y);
        if (dist <= step || dist == 0.0f) {
            e.x = t.x;
            e.y = t.y;
        } else {
            e.x += dx * (step / dist);
            e.y += dy * (step / dist);
        }
        engine::box2d::moveAhead(world_, e.body, from, {e.x, e.y}, 0.0f);
        if (std::hypot(e.x - t.x, e.y - t.y) < tune_.nextNodeDistance) ++e.nodeID;
        if (e.nodeID == static_cast<int>(r.nodes.size()) - 1) respawn(e);
    }

    // Reuses the record and its body, so the enemy count and the fixture pointers stay as they
    // are; the raised generation tells towers that a remembered target is gone.
    void respawn(Enemy& e) {
        EnemyStart s = pointAlong(field_, e.route, 0.0f);
        e.x = s.at.x;
        e.y = s.at.y;
        e.nodeID = 0;
        e.life = tune_.enemyLife;
        e.dying = 0;
        ++e.generation;
        e.body->SetTransform({e.x, e.y}, 0.0f);
    }

    void shoot(Tower& t) {
        struct Query final : b2QueryCallback {
            b2Vec2 centre;
            float range = 0.0f;
            std::vector<int>* out = nullptr;
            bool ReportFixture(b2Fixture* f) override {
                What* w = whatOf(f);
                if (!w || w->kind != Kind::Enemy) return true;
                const auto* circle = static_cast<const b2CircleShape*>(f->GetShape());
                if (b2Distance(centre, b2Mul(f->GetBody()->GetTransform(), circle->m_p)) <= range + circle->m_radius)
                    out->push_back(w->index);
                return true;
            }
        } q;
        q.range = tune_.fireRange;
        q.centre = {t.at.x, t.at.y};
        inRange_.clear();
        q.out = &inRange_;
        b2AABB box;
        box.lowerBound = {t.at.x - tune_.fireRange, t.at.y - tune_.fireRange};
        box.upperBound = {t.at.x + tune_.fireRange, t.at.y + tune_.fireRange};
        world_.QueryAABB(&q, box);

        if (t.reloadLeft >= 0.0f) {
            t.reloadLeft -= kDt;
            if (t.reloadLeft < 0.0f) t.pente = tune_.reloadMagazine;
        }
        if (t.pente <= 0) {
            if (t.reloadLeft >= 0.0f) t.timer += kDt;
            else t.reloadLeft = tune_.reloadSeconds;
            return;
        }
        int best = 0;
        bool any = false;
        for (int i : inRange_) {
            const Enemy& e = enemies_[static_cast<std::size_t>(i)];
            if (e.life <= 0) continue;
            any = true;
            if (e.nodeID > best) {
                best = e.nodeID;
                t.target = i;
                t.targetGeneration = e.generation;
            }
        }
        t.timer += kDt;
        if (!any || t.timer <= tune_.fireRate) return;
        if (t.target < 0 || enemies_[static_cast<std::size_t>(t.target)].generation != t.targetGeneration) return;
        const Enemy& e = enemies_[static_cast<std::size_t>(t.target)];
        fire(t, std::atan2(e.y - (t.at.y + tune_.firePointY), e.x - (t.at.x + tune_.firePointX)));
    }

    void fire(Tower& t, float angle) {
        auto* b = new Bullet;
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = {t.at.x + tune_.firePointX, t.at.y + tune_.firePointY};
        def.angle = angle;
        def.linearDamping = tune_.bulletDamping;
        def.angularDamping = tune_.bulletAngularDamping;
        def.allowSleep = false;
        b->body = world_.CreateBody(&def);
        b2CircleShape shape;
        shape.m_radius = tune_.bulletRadius;
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = 1.0f;
        fd.isSensor = true;
        fd.userData.pointer = reinterpret_cast<std::uintptr_t>(&b->what);
        b->body->CreateFixture(&fd);
        b2MassData md;
        b->body->GetMassData(&md);
        md.I *= tune_.bulletMass / md.mass;
        md.mass = tune_.bulletMass;
        b->body->SetMassData(&md);
        b->start = def.position;
        bullets_.push_back(b);
        t.timer = 0.0f;
        t.pente -= 1;
    }

    const Field& field_;
    const Tunings& tune_;
    b2World world_{b2Vec2(0.0f, 0.0f)};
    std::vector<Tower> towers_;
    std::vector<Enemy> enemies_;
    std::vector<Bullet*> bullets_;
    std::vector<int> inRange_;
    std::vector<std::pair<b2Fixture*, b2Fixture*>> begun_;
    int kills_ = 0;
};

// Kept out of line so it stays a symbol of its own for the '*timedFrame*' pattern that main
// prints; the warm-up calls frame() directly and stays out of that count.
[[gnu::noinline]] void timedFrame(Baseline& world) { world.frame(); }

void BM_Box2DBaseline(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    const Field field = makeField(n, m);
    Baseline world(field);
    for (int i = 0; i < kWarmUpFrames; ++i) world.frame();
    const int killedBefore = world.kills();
    FrameStats stats;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        timedFrame(world);
        auto t1 = std::chrono::steady_clock::now();
        stats.add(state, std::chrono::duration<double>(t1 - t0).count());
        if (stats.frames % 8 == 1) stats.sampleBullets(world.bulletCount());
    }
    stats.report(state, "BM_Box2DBaseline", n, m, world.kills() - killedBefore);
}

}  // namespace

void registerBox2DBaseline() { registerPairs("BM_Box2DBaseline", BM_Box2DBaseline); }

}  // namespace bench
