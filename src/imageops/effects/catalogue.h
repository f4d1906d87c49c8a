// The catalogue of named image effects: one row per name, in catalogue order, each naming the
// function that runs it. A row function picks its own pipeline (pipelines.h) by the one it
// calls, so the pipeline is written in one place only. Rows without a function are names
// whose effect is not built yet; they behave like names outside the catalogue.
#pragma once

#include <span>

#include "imageops/effects/pipelines.h"

namespace cvx::imageops::effects {

struct EffectRow {
    const char* name; // matched exactly, case included
    void (*run)(Context& c);
};

std::span<const EffectRow> effectRows() noexcept;
// The row named exactly `name`; nullptr for a null name or one outside the catalogue.
const EffectRow* findEffectRow(const char* name) noexcept;

} // namespace cvx::imageops::effects
