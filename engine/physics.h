#pragma once
// 2D physics on Box2D (the Box2D types stay inside physics.cpp).

namespace engine {

class Engine;

class PhysicsWorld {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    // Step 4 of the frame: bodies take their transforms, the world steps by dt,
    // dynamic bodies write back, then trigger contacts are delivered.
    void step(float dt);

private:
    Engine& engine_;
};

}  // namespace engine
