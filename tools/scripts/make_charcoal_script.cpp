// Writes the shipped charcoal script: the colour inverted (effect 60), then blurred with the
// alpha set from the dodge strength (effect 61; values 3 radius and 4 strength, which the
// "Charcoal" effect sets from its own arguments).
#include <cstdio>

#include "platform/script/charcoal_effects.h"
#include "platform/script/script_file.h"

int main(int argc, char** argv) {
    namespace sc = cvx::platform::script;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.isf\n", argv[0]);
        return 2;
    }
    sc::ScriptFile script;
    script.width = 1;
    script.height = 1;
    script.effects.push_back({sc::kInvertColourEffect, {}});
    script.effects.push_back({sc::kBlurAndFadeEffect, {4, 50}});
    if (!sc::writeScriptFile(argv[1], script)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
