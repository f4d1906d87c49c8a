// Checks and lookups shared by the name-keyed tables (blend modes, resize methods, codecs,
// script effects): every row carries its own `name`, and a table is sound when every name
// is non-empty and no two are equal. The checks are constexpr so that a table can assert
// them where it is defined.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace cvx::catalogue {

// True when `name` is non-null and non-empty.
constexpr bool hasName(const char* name) noexcept {
    return name != nullptr && name[0] != '\0';
}

// True when every row of `rows` has a non-empty name and no two names are equal (exact
// comparison, case included).
template <class Row> constexpr bool namesAreSound(std::span<const Row> rows) noexcept {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!hasName(rows[i].name)) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (std::string_view(rows[i].name) == std::string_view(rows[j].name)) return false;
    }
    return true;
}
template <class Row, std::size_t N> constexpr bool namesAreSound(const Row (&rows)[N]) noexcept {
    return namesAreSound(std::span<const Row>(rows, N));
}

// The row named exactly `name` (case included), or nullptr; a null name matches nothing.
template <class Row>
constexpr const Row* findByName(std::span<const Row> rows, const char* name) noexcept {
    if (!name) return nullptr;
    for (const Row& row : rows)
        if (std::string_view(row.name) == std::string_view(name)) return &row;
    return nullptr;
}

} // namespace cvx::catalogue
