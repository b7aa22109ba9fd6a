// SPDX-License-Identifier: MIT
// Launches the game again and again as a player would and times each launch from the
// moment it is started to its first frame: in a window, the frame presented on screen;
// headless, the first frame stepped. Each run is a whole process (loader, libraries,
// window and GL set-up, pictures, sounds, the menu scene), so nothing a player waits
// for is left out. The game says when its frame is out through its start-up trace
// (ZAMBOREL_TRACE_STARTUP), read here from a pipe as it comes.
//
// Two cases: the first launch (no game cache, so the art is painted) and a second
// launch (the cache the previous run left). Both keep what other libraries cache in the
// same folder (Mesa's compiled shaders), as a player's machine does after any GL
// program ran; --cold empties the whole folder before each first launch instead, as on
// a machine where nothing ever drew. With --floor the same timing is taken of a bare
// window: SDL's video, a window, its renderer and one cleared, presented frame, which
// is what no game can start under on this machine; once with the GL renderer and once
// with the software one drawing to the window's pixels, which the game takes where
// the only GL is a software rasterizer.
//
//   zamborel-startup-bench [--runs N] [--game PATH] [--headless] [--floor] [--cold] [-- game args]

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kFloorChild = "--floor-child";

// The bare window: what every windowed launch pays before it can show anything.
int floorChild(bool software) {
    auto begin = Clock::now();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                          SDL_WINDOW_RESIZABLE);
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 40, 80, 40, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    double s = std::chrono::duration<double>(Clock::now() - begin).count();
    std::fprintf(stderr, "startup %.4f s: first frame presented\n", s);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

struct Run {
    double firstFrame = -1.0;  // seconds from the spawn to the line, -1 when it never came
    double inside = -1.0;      // what the program itself counted to that line
    double exit = 0.0;         // seconds from the spawn to the process reaped
    int status = 0;
};

// Spawns argv with `env` added, reads its stderr line by line and notes when `line`
// first shows.
std::optional<Run> launch(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& line) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    for (const std::string& add : env) {
        std::string key = add.substr(0, add.find('=') + 1);
        envStore.erase(std::remove_if(envStore.begin(), envStore.end(),
                                      [&](const std::string& s) { return s.rfind(key, 0) == 0; }),
                       envStore.end());
        envStore.push_back(add);
    }
    std::vector<char*> envp, args;
    for (std::string& s : envStore) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore = argv;
    for (std::string& s : argStore) args.push_back(s.data());
    args.push_back(nullptr);

    Run run;
    pid_t pid = 0;
    const auto start = Clock::now();
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(rc));
        return std::nullopt;
    }
    std::string pending;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const auto now = Clock::now();
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            std::string text = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (run.firstFrame < 0.0 && text.rfind("startup ", 0) == 0 && text.find(line) != std::string::npos) {
                run.firstFrame = std::chrono::duration<double>(now - start).count();
                run.inside = std::atof(text.c_str() + 8);
            }
        }
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exit = std::chrono::duration<double>(Clock::now() - start).count();
    run.status = status;
    return run;
}

struct Figures {
    double min = 0, median = 0, max = 0;
};

Figures figures(std::vector<double> v) {
    Figures f;
    if (v.empty()) return f;
    std::sort(v.begin(), v.end());
    f.min = v.front();
    f.max = v.back();
    std::size_t m = v.size() / 2;
    f.median = v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2.0;
    return f;
}

void print(const char* label, const std::vector<Run>& runs) {
    std::vector<double> first, inside, exit;
    int failed = 0;
    for (const Run& r : runs) {
        if (r.firstFrame < 0.0 || !WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0) ++failed;
        if (r.firstFrame >= 0.0) first.push_back(r.firstFrame);
        if (r.inside >= 0.0) inside.push_back(r.inside);
        exit.push_back(r.exit);
    }
    auto row = [](const char* what, const std::vector<double>& v) {
        Figures f = figures(v);
        std::printf("  %-34s median %.3f s   min %.3f   max %.3f\n", what, f.median, f.min, f.max);
    };
    std::printf("%s: %zu runs%s\n", label, runs.size(), failed ? " (some failed: see above)" : "");
    row("start to first frame", first);
    row("  of it counted inside (from init)", inside);
    row("start to exit", exit);
    if (failed) std::printf("  %d runs ended badly or never showed their first frame\n", failed);
}

double loadAverage() {
    double l[1] = {0};
    return getloadavg(l, 1) == 1 ? l[0] : -1.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kFloorChild) == 0) return floorChild(std::strcmp(argv[2], "software") == 0);

    int runs = 15;
    bool headless = false, floor = false, cold = false;
    fs::path self = fs::read_symlink("/proc/self/exe");
    std::string game = (self.parent_path() / "zamborel").string();
    std::vector<std::string> gameArgs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::min(100, std::atoi(argv[++i])));
        else if (a == "--game" && i + 1 < argc) game = argv[++i];
        else if (a == "--headless") headless = true;
        else if (a == "--floor") floor = true;
        else if (a == "--cold") cold = true;
        else if (a == "--") {
            for (++i; i < argc; ++i) gameArgs.emplace_back(argv[i]);
        } else {
            std::fprintf(stderr,
                         "usage: zamborel-startup-bench [--runs N] [--game PATH] [--headless] [--floor] [--cold] [-- game args]\n");
            return 2;
        }
    }
    if (!headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "no display: run it under xvfb-run, or with --headless\n");
        return 2;
    }

    // A home of its own: the player's real settings, ranking and cache are left alone.
    char pattern[] = "/tmp/zamborel-startup-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path home = pattern;
    const fs::path cache = home / "cache";
    std::vector<std::string> env = {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
                                    "XDG_CONFIG_HOME=" + (home / "config").string(),
                                    "XDG_CACHE_HOME=" + cache.string(), "ZAMBOREL_TRACE_STARTUP=1"};
    std::vector<std::string> argvGame = {game, "--frames", "1"};
    if (headless) argvGame.emplace_back("--headless");
    argvGame.insert(argvGame.end(), gameArgs.begin(), gameArgs.end());
    const std::string line = headless ? "first frame done" : "first frame presented";

    std::printf("load average %.2f on %ld processors; %s, %d runs each\n", loadAverage(), sysconf(_SC_NPROCESSORS_ONLN),
                headless ? "headless" : "in a window", runs);
    std::error_code ec;
    const fs::path emptied = cold ? cache : cache / "zamborel";
    auto series = [&](const std::vector<std::string>& command, bool emptyCache) {
        std::vector<Run> out;
        // One launch first, not counted: the libraries into the page cache, and the cache
        // folder filled for the second-launch case.
        fs::remove_all(emptied, ec);
        launch(command, env, line);
        for (int i = 0; i < runs; ++i) {
            if (emptyCache) fs::remove_all(emptied, ec);
            if (auto r = launch(command, env, line)) out.push_back(*r);
        }
        return out;
    };
    if (floor) {
        print("bare window, GL renderer and one frame", series({self.string(), kFloorChild, "gpu"}, true));
        print("bare window, software renderer and one frame", series({self.string(), kFloorChild, "software"}, true));
    } else {
        print(cold ? "first launch (the whole cache folder empty)" : "first launch (no game cache)",
              series(argvGame, true));
        print("second launch (with the cache)", series(argvGame, false));
    }
    std::printf("load average %.2f at the end\n", loadAverage());
    fs::remove_all(home, ec);
    return 0;
}
