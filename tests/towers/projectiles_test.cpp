// SPDX-License-Identifier: MIT
// Projectiles: flight and range, the first contact, grenade and molotov blasts, the
// smoke burst, the ring emitter, and the small helpers (tumble, self-destroy, pool).
#include <cmath>
#include <functional>

#include "engine/reflect.h"
#include "tower_world.h"
#include "towers/auto_rotate.h"
#include "towers/multiple_bullet.h"
#include "towers/object_pooler.h"
#include "towers/self_destroy.h"

namespace towers::testing {
namespace {

using engine::Quat;
using engine::Ref;

// Remembers where its object was when it went.
class LastPosition final : public engine::Component {
public:
    // Called from onDestroy with the object's last position; an unset callback is skipped.
    std::function<void(Vec3)> report;

private:
    void onDestroy() override {
        if (report) report(transform().position());
    }
};

// Fixture for shells made directly from a template, so that place, heading, range and damage are
// chosen by the test and not by a firing tower.
class ProjectileTest : public TowerWorld {
protected:
    // Fills in by hand, before the first frame, the range and damage that a fired shot gets from
    // its tower. The heading is a turn about z in degrees, so 0 flies along +x and 90 along +y.
    Object& shell(Vec2 at, const TowerKit& kit, float range = 10.0f, float degrees = 0.0f) {
        Object& o = scene().instantiate(bulletTemplate(kit), {at.x, at.y, 0.0f}, Quat::euler(0, 0, degrees));
        Bullet& b = *o.get<Bullet>();
        b.bulletRange = range;
        b.fireDano = kit.fireDano;
        // The blast keeps its own copy of the damage, apart from the bullet's. Both are set, or a
        // direct hit and the blast would disagree.
        if (auto* e = o.get<ExplosiveBullet>()) {
            e->fireDano = kit.fireDano;
            e->molotov = kit.molotov;
        }
        return o;
    }
    // Bursts where it stands: the area effects act on any destruction.
    void burst(Object& o) {
        scene().destroy(o);
        // destroy() takes effect at the end of a frame, so the area effect can be checked only
        // after this one.
        engine.frame();
    }
    // The enemies the physics lists around a point, in its order.
    std::vector<Object*> enemiesAround(Vec2 at, float radius) {
        // The order is kept as the query gives it, because the blast tests use the front entry to
        // predict which enemy shows the effect.
        std::vector<Object*> out;
        for (engine::Collider* c : engine.physics().overlapCircleAll(at, radius))
            if (c->object().hasTag(engine::Tag::of("Enemy"))) out.push_back(&c->object());
        return out;
    }
    static bool shown(Object& e, int child) { return e.child(child)->activeSelf(); }
};

// The shell starts at the origin, so its distance from there is the distance flown. While it lives
// that must stay within 2, and the place where it is destroyed must lie beyond 2.
TEST_F(ProjectileTest, FliesAlongItsOwnXAxisAndGoesInTheFirstFrameBeyondItsRange) {
    Object& o = shell({0, 0}, {.bulletSpeed = 3.0f}, 2.0f, 90.0f);
    Ref<Object> ref = o;
    bool gone = false;
    Vec3 end{};
    // Once the shell is gone the Ref is null and its position can't be read, so the end point has
    // to be reported from inside its destruction.
    o.add<LastPosition>().report = [&](Vec3 p) {
        gone = true;
        end = p;
    };
    float lastAlive = 0.0f;
    // The Ref turns null when the shell goes, which ends the loop; 600 frames is a cap for a shell
    // that never does.
    for (int i = 0; i < 600 && ref; ++i) {
        engine.frame();
        // Checked again because the frame just run may have destroyed the shell.
        if (ref) {
            Vec3 p = ref->transform().position();
            lastAlive = engine::distance(p, {0, 0, 0});
            EXPECT_LE(lastAlive, 2.0f);
            EXPECT_NEAR(p.x, 0.0f, 1e-3f);
        }
    }
    ASSERT_TRUE(gone);
    EXPECT_GT(end.length(), 2.0f);
    EXPECT_GT(end.y, 2.0f);  // it flew up, its own x axis turned by 90 degrees
    EXPECT_GT(lastAlive, 1.5f);  // it did fly most of the way before
}

// The shell sits between two enemies 0.1 apart, 0.05 from each centre, so it touches both in the
// same physics step. Which of them is hit is left open; the test asks that one loses the full 7,
// the other nothing, and that the score rises by one.
TEST_F(ProjectileTest, OnlyTheFirstContactCountsEvenWithTwoEnemiesInOneStep) {
    Object& a = enemy({2.0f, 0.0f});
    Object& b = enemy({2.1f, 0.0f});
    const int scoreBefore = gm->score;
    Ref<Object> s = shell({2.05f, 0.0f}, {.fireDano = 7});
    engine.frame();
    const int lostA = 100 - enemyOf(a).enemyLifeCount;
    const int lostB = 100 - enemyOf(b).enemyLifeCount;
    EXPECT_EQ(lostA + lostB, 7);
    EXPECT_TRUE(lostA == 0 || lostB == 0);
    EXPECT_EQ(gm->score - scoreBefore, 1);
    EXPECT_EQ(s, nullptr);
    engine.frames(3);
    // 200 life in total less the single hit of 7: no later frame adds a second one.
    EXPECT_EQ(enemyOf(a).enemyLifeCount + enemyOf(b).enemyLifeCount, 193);
}

TEST_F(ProjectileTest, ContactsWithOtherCollidersAreIgnored) {
    // The wall has a collider and a body but no Enemy tag, and the shell starts right on its
    // centre, so contact is certain.
    Object& wall = scene().create("Road");
    wall.add<engine::RigidBody>().bodyType = engine::BodyType::Static;
    wall.add<engine::BoxCollider>().size = {1, 1};
    wall.transform().setPosition({3, 0, 0});
    const int scoreBefore = gm->score;
    Ref<Object> s = shell({3, 0}, {});
    engine.frames(3);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(gm->score, scoreBefore);
}

// Three enemies stand 1 from the centre, inside the 1.5 circle, and one stands at 5. Damage goes
// to all three, but the blast picture and the sound appear once.
TEST_F(ProjectileTest, AGrenadeDamagesEveryEnemyInItsCircleAndShowsTheBlastOnce) {
    std::vector<Object*> inside = {&enemy({1, 0}), &enemy({0, 1}), &enemy({-1, 0})};
    Object& outside = enemy({5, 0});
    Object& s = shell({0, 0}, {.fireDano = 6, .explosionArea = 1.5f});
    engine.frame();  // the shell starts; nothing touches it
    // Read before the burst, to know which enemy the blast should pick: the first one the query
    // lists.
    std::vector<Object*> order = enemiesAround({0, 0}, 1.5f);
    ASSERT_EQ(order.size(), 3u);
    const int granades = plays("Granade");
    burst(s);
    for (Object* e : inside) {
        EXPECT_EQ(enemyOf(*e).enemyLifeCount, 94);
        EXPECT_EQ(pathOf(*e).timer, 0.0f);  // the freeze clock restarts
        EXPECT_FALSE(enemyOf(*e).enemyflamed);
        EXPECT_EQ(shown(*e, enemies::Enemy::kChildBlast), e == order.front());
        EXPECT_FALSE(shown(*e, enemies::Enemy::kChildFlames));
    }
    EXPECT_EQ(enemyOf(outside).enemyLifeCount, 100);
    // The outside enemy's clock has run on through the same frames, which shows that the zeros
    // above come from the burst.
    EXPECT_GT(pathOf(outside).timer, 0.0f);
    EXPECT_EQ(plays("Granade") - granades, 1);
    EXPECT_EQ(plays("Molotov"), 0);
}

TEST_F(ProjectileTest, AMolotovSetsEveryEnemyInItsCircleBurningAndLightsTheFirstOnly) {
    std::vector<Object*> five;
    // The x positions run from -0.8 to 0.8 in steps of 0.4, at y 0.5. The outermost are about 0.94
    // from the centre, well inside the circle of 2.
    for (int i = 0; i < 5; ++i) five.push_back(&enemy({static_cast<float>(i) * 0.4f - 0.8f, 0.5f}));
    Object& s = shell({0, 0}, {.fireDano = 3, .molotov = true, .explosionArea = 2.0f});
    engine.frame();
    std::vector<Object*> order = enemiesAround({0, 0}, 2.0f);
    ASSERT_EQ(order.size(), 5u);
    burst(s);
    for (Object* e : five) {
        enemies::Enemy& en = enemyOf(*e);
        EXPECT_TRUE(en.enemyflamed);
        EXPECT_EQ(en.timeFlame, 4);
        EXPECT_EQ(en.flameDano, 3);
        // 100 less one loss of 3 at the burst.
        EXPECT_EQ(en.enemyLifeCount, 97);
        const bool first = e == order.front();
        EXPECT_EQ(shown(*e, enemies::Enemy::kChildFlames), first);
        EXPECT_EQ(shown(*e, enemies::Enemy::kChildMolotovFire), first);
        EXPECT_FALSE(shown(*e, enemies::Enemy::kChildBlast));
    }
    EXPECT_EQ(plays("Molotov"), 1);
    EXPECT_EQ(plays("Granade"), 0);
}

// Both kinds of blast are tried with the nearest enemy at 5 and a circle of 1. The sound depends
// on finding an enemy, not on the burst itself.
TEST_F(ProjectileTest, ABlastWithNoEnemyInItsCircleIsSilent) {
    Object& far = enemy({5, 0});
    for (bool molotov : {false, true}) {
        Object& s = shell({0, 0}, {.molotov = molotov, .explosionArea = 1.0f});
        engine.frame();
        burst(s);
    }
    EXPECT_EQ(plays("Granade"), 0);
    EXPECT_EQ(plays("Molotov"), 0);
    EXPECT_FALSE(shown(far, enemies::Enemy::kChildBlast));
    EXPECT_EQ(enemyOf(far).enemyLifeCount, 100);
}

// The contact takes 5 and destroys the shell, whose blast then takes 5 more from the same enemy:
// 100 - 5 - 5 = 90. The score counts the contact alone, so it rises by one.
TEST_F(ProjectileTest, ADirectHitByAGrenadeTakesItsDamageTwice) {
    Object& e = enemy({2, 0});
    const int scoreBefore = gm->score;
    shell({2, 0}, {.fireDano = 5, .explosionArea = 1.0f});
    engine.frame();
    EXPECT_EQ(enemyOf(e).enemyLifeCount, 90);
    EXPECT_EQ(gm->score - scoreBefore, 1);
    EXPECT_EQ(plays("Granade"), 1);
}

TEST_F(ProjectileTest, AShellThatRunsOutOfRangeBurstsWhereItWasDestroyed) {
    // It flies away from the enemy, touches nothing, and bursts at the end of its range.
    Object& e = enemy({1.5f, 0});
    // It starts 0.5 from the enemy, too far to touch it, and flies along +x. After its range of
    // 0.2 it is a little over 0.7 away, still within the blast circle of 1.
    Ref<Object> s = shell({2, 0}, {.fireDano = 4, .bulletSpeed = 2.0f, .explosionArea = 1.0f}, 0.2f);
    for (int i = 0; i < 300 && s; ++i) engine.frame();
    ASSERT_EQ(s, nullptr);
    EXPECT_EQ(enemyOf(e).enemyLifeCount, 96);
    EXPECT_EQ(plays("Granade"), 1);
    // Blast damage without a contact scores nothing.
    EXPECT_EQ(gm->score, 0);
}

TEST_F(ProjectileTest, SmokeFreezesOnlyTheEnemiesNotYetFrozenAndHissesOnce) {
    Object& a = enemy({1, 0});
    Object& b = enemy({0, 1});
    Object& frozen = enemy({-1, 0});
    // Just the flag is set, and the walk is left alone. If the smoke did act on this enemy,
    // isMoving and the timer would change and give it away.
    enemyOf(frozen).enemyfreezed = true;
    Object& s = shell({0, 0}, {.freezArea = 2.0f});
    s.get<IceBullet>()->freezTime = 3.5f;
    engine.frame();
    burst(s);
    for (Object* e : {&a, &b}) {
        EXPECT_EQ(pathOf(*e).isMoving, 0);
        EXPECT_FLOAT_EQ(pathOf(*e).freezeTime, 3.5f);
        EXPECT_EQ(pathOf(*e).timer, 0.0f);
        EXPECT_TRUE(enemyOf(*e).enemyfreezed);
        EXPECT_EQ(enemyOf(*e).enemyLifeCount, 100);  // smoke itself does no harm
    }
    EXPECT_EQ(pathOf(frozen).isMoving, 1);
    EXPECT_GT(pathOf(frozen).timer, 0.0f);
    EXPECT_EQ(plays("Smoke"), 1);
}

// The hiss needs at least one newly frozen enemy; finding enemies in the circle is not enough.
TEST_F(ProjectileTest, SmokeOverOnlyFrozenEnemiesFreezesNobodyAndIsSilent) {
    Object& frozen = enemy({1, 0});
    enemyOf(frozen).enemyfreezed = true;
    Object& s = shell({0, 0}, {.freezArea = 2.0f});
    engine.frame();
    burst(s);
    EXPECT_EQ(pathOf(frozen).isMoving, 1);
    EXPECT_EQ(plays("Smoke"), 0);
}

TEST_F(ProjectileTest, AShotFlagsWhetherItCarriesSmoke) {
    Object& plain = shell({0, 0}, {});
    Object& smoke = shell({0, 2}, {.freezArea = 1.0f});
    // With no enemy about and a range of 10, both shells outlive this frame and can still be read.
    engine.frame();
    EXPECT_FALSE(plain.get<Bullet>()->iceBullet);
    EXPECT_TRUE(smoke.get<Bullet>()->iceBullet);
}

class RingTest : public ProjectileTest {
protected:
    // Builds an emitter at (1, 1) that releases n plain shells. angle is the heading of the first
    // shell in degrees, while ownRotation turns the emitter object itself.
    Object& emitter(int n, float angle, float range, float ownRotation = 0.0f) {
        TowerKit kit;
        engine::Template ring{"Ring", [kit, n, angle, range](Object& root) {
                                  auto& m = root.add<MultipleBullet>();
                                  m.singleBullet = bulletTemplate(kit);
                                  m.numberOfBullets = n;
                                  m.angle = angle;
                                  m.bulletRange = range;
                              }};
        return scene().instantiate(ring, {1, 1, 0}, Quat::euler(0, 0, ownRotation));
    }
};

// The step is 360 / 7 = 51.43 cut to 51. From 10 degrees the last shell points at 10 + 6 * 51 =
// 316, which leaves a slightly wider gap of 54 before the first. Had the emitter's 45 degrees been
// added, the first would point at 55.
TEST_F(RingTest, SevenProjectilesStepBy51DegreesFromTheGivenAngle) {
    emitter(7, 10.0f, 2.5f, 45.0f);  // the emitter's own turn is not added
    engine.frame();
    // The index is used as the place in the ring, so this relies on bullets() listing the shells
    // in the order they were released.
    auto ring = bullets();
    ASSERT_EQ(ring.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        Bullet& b = *ring[static_cast<std::size_t>(i)];
        EXPECT_TRUE(engine::sameRotation(b.transform().rotation(), Quat::euler(0, 0, 10.0f + 51.0f * static_cast<float>(i))))
            << "projectile " << i;
        EXPECT_FLOAT_EQ(b.bulletRange, 2.5f);
        // The shells were made during this frame and first start in the next, so they still stand
        // on the emitter.
        EXPECT_NEAR(b.transform().position().x, 1.0f, 1e-4f);
        EXPECT_NEAR(b.transform().position().y, 1.0f, 1e-4f);
    }
    EXPECT_TRUE(engine::sameRotation(ring.back()->transform().rotation(), Quat::euler(0, 0, 316.0f)));
}

TEST_F(RingTest, NoProjectilesForACountOfZeroOrLess) {
    for (int n : {0, -3}) {
        emitter(n, 0.0f, 1.0f);
        engine.frame();
        EXPECT_TRUE(bullets().empty()) << n;
    }
}

TEST_F(RingTest, TheEmitterGoesTwoSecondsAfterItStarted) {
    Ref<Object> e = emitter(6, 0.0f, 1.0f);
    engine.frames(110);  // 1.83 s
    EXPECT_NE(e, nullptr);
    // 122 frames in all, about 2.03 s, just past the limit.
    engine.frames(12);
    EXPECT_EQ(e, nullptr);
    // ...and at time scale 0 it never goes.
    engine.setTimeScale(0.0f);
    Ref<Object> paused = emitter(6, 0.0f, 1.0f);
    // 300 frames would be 5 s at normal speed, so the wait runs on scaled time.
    engine.frames(300);
    EXPECT_NE(paused, nullptr);
}

TEST_F(ProjectileTest, AutoRotateTumblesAt50DegreesPerSecondOfScaledTime) {
    Object& o = scene().create("Debris");
    o.add<AutoRotate>();
    engine.frame();  // starts, then turns one frame
    const Quat q = o.transform().rotation();
    // w is the cosine of half the turn. The absolute value is taken because q and -q are the same
    // rotation, and the cap at 1 keeps a rounding error from making acos return NaN.
    const float degrees = 2.0f * std::acos(std::min(1.0f, std::fabs(q.w))) * engine::kRadToDeg;
    // 50 / 60 is about 0.83 degrees for one frame.
    EXPECT_NEAR(degrees, 50.0f * engine::kFrameSeconds, 1e-2f);
    engine.setTimeScale(0.0f);
    engine.frames(10);
    EXPECT_TRUE(engine::sameRotation(o.transform().rotation(), q));
}

TEST_F(ProjectileTest, SelfDestroyRemovesItsObjectThroughItsOperationName) {
    Object& fx = scene().create("Blast");
    auto& c = fx.add<SelfDestroy>();
    Ref<Object> ref = fx;
    // The operation is looked up by its text name, so renaming it breaks callers that the compiler
    // can't point out.
    EXPECT_EQ(engine::callOperation(c, "DestroyObject", {}), "");
    EXPECT_NE(ref, nullptr);  // gone at the end of the frame, not at once
    engine.frame();
    EXPECT_EQ(ref, nullptr);
}

class PoolTest : public TowerWorld {
protected:
    ObjectPooler* pool = nullptr;
    void SetUp() override {
        Object& o = scene().create("Pool");
        pool = &o.add<ObjectPooler>();
        // The item is a name plus a builder. The place and turn set in the builder are what a
        // spawned copy is expected to have.
        pool->poolItem = {"Crate", [](Object& root) {
                              root.transform().setPosition({3, 4, 0});
                              root.transform().setRotation(Quat::euler(0, 0, 30));
                          }};
        // The pooler registers itself as the instance when it starts, which takes a frame.
        engine.frame();
    }
};

TEST_F(PoolTest, TheLastPoolerToStartIsTheInstance) {
    EXPECT_EQ(ObjectPooler::instance.get(), pool);
    Object& other = scene().create("Pool2");
    auto& second = other.add<ObjectPooler>();
    // Until this frame starts the second pooler, the first one is still the instance.
    engine.frame();
    EXPECT_EQ(ObjectPooler::instance.get(), &second);
}

// Nothing has been despawned, so each call has to build; the two results must be different
// objects.
TEST_F(PoolTest, AnEmptyPoolBuildsANewCopyAtTheTemplatesOwnPlaceEachTime) {
    Object* a = pool->SpawnPooledObject();
    Object* b = pool->SpawnPooledObject();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->name(), "Crate");
    EXPECT_EQ(a->transform().position(), (Vec3{3, 4, 0}));
    EXPECT_TRUE(engine::sameRotation(a->transform().rotation(), Quat::euler(0, 0, 30)));
}

// Idle objects are handed out last in, first out: a then b go in, b then a come out. Despawn hides
// an object and spawning shows it again.
TEST_F(PoolTest, DespawnedObjectsComeBackShownInReverseOrder) {
    Object* a = pool->SpawnPooledObject();
    Object* b = pool->SpawnPooledObject();
    pool->Despawn(*a);
    pool->Despawn(*b);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(pool->SpawnPooledObject(), b);
    EXPECT_TRUE(b->activeSelf());
    EXPECT_EQ(pool->SpawnPooledObject(), a);
    EXPECT_TRUE(a->activeSelf());
    Object* c = pool->SpawnPooledObject();  // empty again: a fresh copy
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
}

// b went in last and would come out first. Since it has been destroyed, the pool must pass over it
// and return a, not a dead object or a fresh copy.
TEST_F(PoolTest, AnIdleObjectDestroyedMeanwhileIsSkipped) {
    Object* a = pool->SpawnPooledObject();
    Object* b = pool->SpawnPooledObject();
    pool->Despawn(*a);
    pool->Despawn(*b);
    scene().destroy(*b);
    // The destruction happens at the end of this frame; without it b would still be alive in the
    // pool.
    engine.frame();
    EXPECT_EQ(pool->SpawnPooledObject(), a);
}

}  // namespace
}  // namespace towers::testing
