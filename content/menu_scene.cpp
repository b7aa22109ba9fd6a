#include "content/assets.h"
#include "content/scenes.h"
#include "content/ui_build.h"
#include "engine/camera.h"
#include "menu/audio_manager.h"
#include "menu/scale_camera.h"

namespace content {

using namespace engine;

void buildAudioManager(Engine& e) {
    struct Entry {
        const char* name;
        float volume;
        bool loop;
    };
    // Music under the effects; the shot plays most often, so it is the quietest.
    const Entry entries[] = {{"Music", 0.55f, true},    {"Fire", 0.35f, false},    {"Granade", 0.8f, false},
                             {"Explosion", 0.9f, false}, {"Molotov", 0.8f, false},  {"Smoke", 0.7f, false},
                             {"Voz1", 0.8f, false},      {"Voz2", 0.8f, false},     {"Voz3", 0.8f, false},
                             {"Voz4", 0.8f, false},      {"Voz5", 0.8f, false},     {"Voz6", 0.8f, false},
                             {"Voz7", 0.8f, false}};
    Object& o = e.scene().create("AudioManager");
    auto& manager = o.add<menu::AudioManager>();
    for (const Entry& entry : entries) {
        menu::Audio a;
        a.clipName = entry.name;
        a.Volume = entry.volume;
        a.loop = entry.loop;
        a.clip = e.resources().load<AudioClip>(entry.name);
        manager.audios.push_back(std::move(a));
    }
}

namespace {

// Starts the menu's music on every entry, as long as the music switch is on.
class MenuMusic final : public Component {
    ZB_COMPONENT(MenuMusic)
private:
    void onStart() override {
        auto& audio = menu::AudioManager::instance;
        if (audio && audio->musicKey) audio->Play("Music");
    }
};

ZB_DESCRIBE(MenuMusic, Component) {}

}  // namespace

void buildMenu(Engine& e) {
    buildAudioManager(e);
    Object& cam = e.scene().create("Main Camera");
    cam.add<Camera>();
    cam.add<menu::ScaleCamera>().nativeResolution = {1600, 900};
    cam.add<MenuMusic>();

    Object& root = ui::canvas(e, "Canvas", 0);
    ui::image(root, "Background", ui::fill(), "menu_background");
    ui::image(root, "Shade", ui::at(0, 0.5f, 0, 0, 560, 720), "", Color{0, 0, 0, 0.35f}).raycastTarget = false;
    ui::image(root, "Badge", ui::at(0, 1, 70, -70, 150, 150), "logo_badge").raycastTarget = false;
    Text& title = ui::label(root, "Title", ui::at(0, 1, 230, -78, 560, 110), "ZAMBOREL", 72, TextAlign::MiddleLeft);
    title.outlineWidth = 3;
    title.wrap = false;
    ui::label(root, "Subtitle", ui::at(0, 1, 238, -175, 420, 40), "DEFENDA A ESTRADA", 28, TextAlign::MiddleLeft,
              true, Color::rgba8(255, 214, 90));

    Button& play = ui::button(root, "Play", ui::at(0, 0.5f, 90, -20, 360, 96), "ui_button_green", "JOGAR", 40);
    play.addListener(play, [&e] { e.loadScene("Scene01"); });
    ui::label(root, "Hint", ui::at(0, 0, 90, 60, 520, 40), "Arraste as armas da barra para o campo", 24,
              TextAlign::MiddleLeft, false, Color{1, 1, 1, 0.85f});
}

}  // namespace content
