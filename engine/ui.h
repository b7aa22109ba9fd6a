#pragma once
// UI model and events.

namespace engine {

class Engine;

class UiSystem {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem();
    // Step 1 of the frame: delivers this frame's pointer events to the widgets.
    void processInput();

private:
    Engine& engine_;
};

}  // namespace engine
