#include "engine/ui.h"

namespace engine {

UiSystem::UiSystem(Engine& engine) : engine_(engine) {}
UiSystem::~UiSystem() = default;
void UiSystem::processInput() {}

}  // namespace engine
