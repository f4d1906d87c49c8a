#include "platform/script/script.h"

#include <algorithm>
#include <vector>

#include "base/catalogue.h"
#include "platform/script/script_effects.h"

namespace cvx::platform::script {
namespace {

struct Step {
    EffectBody body;
    bool enabled;
    EffectValues values;
};

struct Session {
    bool active = false;
    std::vector<Step> steps;
};

Session& session() noexcept {
    static Session s;
    return s;
}

struct Registration {
    int32_t number;
    EffectBody body;
};

std::vector<Registration>& registered() noexcept {
    static std::vector<Registration> rows;
    return rows;
}

} // namespace

bool initialize() noexcept {
    Session& s = session();
    s.steps.clear();
    s.active = true;
    return true;
}

void finish() noexcept {
    Session& s = session();
    s.steps.clear();
    s.steps.shrink_to_fit();
    s.active = false;
}

bool active() noexcept {
    return session().active;
}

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

bool registerEffect(int32_t number, EffectBody body) noexcept {
    if (!body) return false;
    auto& rows = registered();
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

int32_t builtinEffectNumber(const char* name) noexcept {
    const EffectRow* row = catalogue::findByName(builtinEffects(), name);
    return row ? row->number : -1;
}

} // namespace cvx::platform::script
