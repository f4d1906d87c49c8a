/*
 * Keeps one script session for the whole process and a separate table of run-time effects, and
 * runs the session's steps in order on an image. Steps are appended by addEffect and tuned by
 * setEffectValue, or replaced together by loadScriptFromFile; both ways resolve the effect number
 * through findEffect. These calls refuse to work until initialize has made the session active.
 * executeScript paints the loaded start colour and then uses the same loop as
 * executeScriptOnImage.
 */
#include "platform/script/script.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/catalogue.h"
#include "platform/script/script_effects.h"
#include "platform/script/script_file.h"

namespace cvx::platform::script {
namespace {

// The body is resolved when the step is made, so registering or unregistering its number later
// does not change steps already in the list.
struct Step {
    EffectBody body;
    bool enabled;
    EffectValues values;
};

struct Session {
    bool active = false;
    std::vector<Step> steps;
    // The script file loaded into the session: its rendering size and start colour.
    bool loaded = false;
    // Read only while loaded is true; initialize and finish clear that flag and leave these values
    // as they were.
    int32_t width = 0, height = 0;
    uint8_t start[4] = {};
};

Session& session() noexcept {
    static Session s;
    return s;
}

struct Registration {
    int32_t number;
    EffectBody body;
};

// A function-local static is built on first use, so a registration made during another file's
// static initialization still finds a constructed table.
std::vector<Registration>& registered() noexcept {
    static std::vector<Registration> rows;
    return rows;
}

} // namespace

bool initialize() noexcept {
    Session& s = session();
    s.steps.clear();
    s.loaded = false;
    s.active = true;
    return true;
}

// Run-time registrations are held apart from the session and survive this call.
void finish() noexcept {
    Session& s = session();
    s.steps.clear();
    s.steps.shrink_to_fit();
    s.loaded = false;
    s.active = false;
}

bool active() noexcept {
    return session().active;
}

// The new step's index for setEffectValue is the number of steps already in the list, disabled
// ones included. Its values all start at 0.
bool addEffect(int32_t number, int32_t enabled) noexcept {
    Session& s = session();
    if (!s.active) return false;
    const EffectBody body = findEffect(number);
    if (!body) return false;
    try {
        s.steps.push_back(Step{body, enabled != 0, EffectValues{}});
    } catch (...) {
        return false;
    }
    return true;
}

bool setEffectValue(int32_t effectIndex, int32_t valueIndex, int32_t value) noexcept {
    Session& s = session();
    if (!s.active || effectIndex < 0 || static_cast<size_t>(effectIndex) >= s.steps.size())
        return false;
    // Slots 0 to 2 are refused, so a body sees 0 there.
    if (valueIndex < kFirstValueIndex || valueIndex >= kValueSlots) return false;
    s.steps[static_cast<size_t>(effectIndex)].values[static_cast<size_t>(valueIndex)] = value;
    return true;
}

bool executeScriptOnImage(uint8_t* bgra, int32_t width, int32_t height) noexcept {
    Session& s = session();
    if (!s.active || !bgra || width < 1 || height < 1) return false;
    for (const Step& step : s.steps) {
        if (!step.enabled) continue;
        if (!step.body(bgra, width, height, step.values)) return false;
    }
    return true;
}

bool loadScriptFromFile(const char* path) noexcept {
    Session& s = session();
    if (!s.active) return false;
    ScriptFile file;
    if (!readScriptFile(path, file)) return false;
    // Built aside, so a failed lookup or allocation leaves the session's current script in place.
    std::vector<Step> steps;
    try {
        for (const ScriptFileEffect& e : file.effects) {
            Step step{findEffect(e.number), true, EffectValues{}};
            if (!step.body) return false;
            // decodeScript caps the count at 29, so the highest slot written is 3 + 28 = 31, the
            // last of the 32.
            for (std::size_t k = 0; k < e.values.size(); ++k)
                step.values[kFirstValueIndex + k] = e.values[k];
            steps.push_back(step);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    s.steps = std::move(steps);
    s.loaded = true;
    s.width = file.width;
    s.height = file.height;
    std::memcpy(s.start, file.start, 4);
    return true;
}

void initBuffers() noexcept {}

// Steps added after loading run too, because loading fills the same list that addEffect extends.
bool executeScript(uint8_t* bgra, int32_t width, int32_t height) noexcept {
    Session& s = session();
    if (!s.active || !s.loaded || !bgra || width != s.width || height != s.height) return false;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < n; ++i)
        std::memcpy(bgra + i * 4, s.start, 4);
    return executeScriptOnImage(bgra, width, height);
}

bool registerEffect(int32_t number, EffectBody body) noexcept {
    if (!body) return false;
    auto& rows = registered();
    // Overwriting a match keeps at most one row per number, which lets findEffect stop at the
    // first hit.
    for (Registration& r : rows) {
        if (r.number == number) {
            r.body = body;
            return true;
        }
    }
    try {
        rows.push_back({number, body});
    } catch (...) {
        return false;
    }
    return true;
}

// A built-in effect with the same number is found again once the run-time row that hid it is gone.
void unregisterEffect(int32_t number) noexcept {
    auto& rows = registered();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [number](const Registration& r) { return r.number == number; }),
               rows.end());
}

EffectBody findEffect(int32_t number) noexcept {
    for (const Registration& r : registered())
        if (r.number == number) return r.body;
    for (const EffectRow& r : builtinEffects())
        if (r.number == number && r.body) return r.body;
    return nullptr;
}

// Run-time registrations carry no name, so only the built-in table is searched.
int32_t builtinEffectNumber(const char* name) noexcept {
    const EffectRow* row = catalogue::findByName(builtinEffects(), name);
    return row ? row->number : -1;
}

} // namespace cvx::platform::script
