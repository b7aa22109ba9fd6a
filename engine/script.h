// SPDX-License-Identifier: MIT
#pragma once
// The scenario runner: plays a plain-text script against a live Engine, one command a
// line, pressing widgets through the pointer as a player would and checking what the
// game shows through the registered fields. `zamborel --headless --script FILE` runs
// one; the integration tests of the real program are such scripts.
//
// Commands (coordinates are screen pixels, origin top-left):
//   frames N                  run N frames
//   timed N                   run N frames and print how long they took (wall clock)
//   tap X Y                   pointer down, a frame, pointer up, a frame
//   down X Y | move X Y | up X Y      one pointer event, then a frame
//   drag X1 Y1 X2 Y2 [STEPS]  down and a frame, STEPS moves (10) a frame each, up and a frame;
//                             either end may be a PATH instead (a widget's centre, or where
//                             the main camera shows a world object)
//   press PATH                tap at the centre of a widget, or where the main camera
//                             shows a world object
//   locate PATH               "PATH at X Y": where press PATH would tap; no frame runs
//   call PATH.Operation [ARG] a registered operation, as a bound button calls it
//   key NAME                  key down, a frame, key up
//   scene NAME                load the scene and run its first frame
//   screen W H                the screen takes that size (a window resized), then a frame
//   set PATH VALUE            write a field or an object's state
//   expect PATH OP VALUE      OP: == != < <= > >=; stops the script when it fails
//   print PATH                "PATH = value" on the output
//   # comment, blank lines
// VALUE: a number, true, false, none, or a "quoted string".
//
// PATH: a root, then steps.
//   roots   Name | "Name with spaces" | #Tag | #Tag[k] (k-th active) | @Type (first active
//           component of the type); stand-alone: #Tag.count, time.scale, time.frame,
//           setting:KEY, played:CLIP, log:TEXT (or log:"text with spaces")
//   /X      the current object's component of type X when one follows with .member,
//           else its child named X ("quoted" names are always children); /3 by index
//   .m      on an object: active, name, tag, position|rotation|scale[.x|.y|.z] (world
//           position, Euler degrees, local scale), childCount, else the first component
//           with a field or operation m; on a component: its field or operation m, else
//           the state of its object. A field holding a reference goes on from the object
//           it names; vector and colour fields take .x .y .z / .r .g .b .a.
// A name finds the first active object of that name, else the first inactive one, so
// a hidden panel's `.active` can be checked.
//
// Comparisons: numbers numerically (a float field against a literal compares in float,
// so `== 0.1` means 0.1f); bools, strings and references with == and != only (a
// reference equals none when empty, or a string when the object has that name).
// Values of different kinds are simply unequal.
//
// Exit codes: 0 when every line ran, 1 at the first failed expectation (or a press on
// an inactive object), 2 for a bad line: unknown command, malformed path, unknown object
// or field, wrong arity, bad value. Every line is parsed before the first one runs.

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Engine;

struct ScriptResult {
    int exitCode = 0;
    std::string message;  // "FILE:LINE: ..." when exitCode != 0
    int line = 0;         // the failing line, 0 when none failed
};

// Parses every line of a script without running any: exit code 0, or 2 and the message of
// the first bad line. Needs no engine.
ScriptResult checkScript(std::istream& script, const std::string& fileName);

class ScriptRunner {
public:
    explicit ScriptRunner(Engine& engine);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // `print` writes here; std::cout by default.
    void setOutput(std::ostream& out) { out_ = &out; }

    // Runs one frame first when the engine has run none, so the script starts on a
    // scene that is on screen, as after `scene NAME`.
    ScriptResult run(std::istream& script, std::string fileName);
    // Reads the file; one that cannot be opened gives exit code 2.
    ScriptResult runFile(const std::string& path);

    struct Command;

private:
    struct Failure;
    void execute(const Command& c);
    void frame();
    void tap(float x, float y);

    Engine& engine_;
    std::ostream* out_;
    std::string fileName_;
    std::map<std::string, int> playedAtStart_;
    std::map<std::string, int> logAtStart_;
};

}  // namespace engine
