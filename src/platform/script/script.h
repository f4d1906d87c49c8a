// The image-script component: a script is a list of numbered effects, each with integer
// values, run in order on a 32-bit image in blue-green-red-alpha byte order, in place.
//
// A session pairs initialize() with finish(); use ScriptSession so that every path out
// finishes. Effects come from a registry keyed by number: the built-in table
// (script_effects.cpp, one row per effect) and effects registered at run time.
#pragma once

#include <array>
#include <cstdint>

namespace cvx::platform::script {

// Value slots of an effect: indexes kFirstValueIndex .. kValueSlots - 1 are settable.
inline constexpr int32_t kFirstValueIndex = 3;
inline constexpr int32_t kValueSlots = 32;
using EffectValues = std::array<int32_t, kValueSlots>;

// An effect body: changes `bgra` (width x height pixels, rows width * 4 bytes apart) using
// its values; false on failure.
using EffectBody = bool (*)(uint8_t* bgra, int32_t width, int32_t height,
                            const EffectValues& values);

// A built-in effect: its number, its name (exact, case included) and its body.
struct EffectRow {
    int32_t number;
    const char* name;
    EffectBody body;
};

// Starts a session with an empty script; true when ready. A second call starts afresh.
bool initialize() noexcept;
// Ends the session and drops the script. Harmless without a session.
void finish() noexcept;
bool active() noexcept;

// Appends effect `number` (with `enabled` nonzero it runs; zero keeps it in the list but
// skips it). False without a session, for an unregistered number or when memory runs out.
bool addEffect(int32_t number, int32_t enabled) noexcept;
// Sets value `valueIndex` (kFirstValueIndex..kValueSlots-1) of the effect added
// `effectIndex`-th (from 0). False without a session or for an index out of range.
bool setEffectValue(int32_t effectIndex, int32_t valueIndex, int32_t value) noexcept;
// Runs the script on `bgra` in place; false without a session, for a null image or a side
// below 1, or when an effect fails (the effects before it have run).
bool executeScriptOnImage(uint8_t* bgra, int32_t width, int32_t height) noexcept;

// Registry. registerEffect adds or replaces a run-time effect (false for a null body or
// when memory runs out); unregisterEffect removes it. findEffect looks in run-time
// registrations first, then the built-in table; nullptr when absent.
bool registerEffect(int32_t number, EffectBody body) noexcept;
void unregisterEffect(int32_t number) noexcept;
EffectBody findEffect(int32_t number) noexcept;
// Number of the built-in effect named exactly `name`, or -1.
int32_t builtinEffectNumber(const char* name) noexcept;

// Pairs initialize() with finish() on every path out of a scope.
class ScriptSession {
  public:
    ScriptSession() noexcept : ok_(initialize()) {}
    ~ScriptSession() {
        if (ok_) finish();
    }
    ScriptSession(const ScriptSession&) = delete;
    ScriptSession& operator=(const ScriptSession&) = delete;
    bool ok() const noexcept { return ok_; }
    explicit operator bool() const noexcept { return ok_; }

  private:
    bool ok_;
};

} // namespace cvx::platform::script
