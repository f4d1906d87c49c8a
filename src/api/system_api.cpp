// Exports: system services. None is guarded: nothing here throws.
#include "corvex/corvex.h"
#include "system/colours.h"
#include "system/files.h"
#include "system/lua_filter.h"
#include "system/memory.h"

using namespace cvx;
using system::MemoryFigure;

extern "C" {

uint32_t CVX_GetWindowBackgroundColor(void) noexcept {
    return system::windowBackgroundColour();
}
uint32_t CVX_GetWindowTextColor(void) noexcept {
    return system::windowTextColour();
}
// The six memory exports differ only in the enumerator given to memoryFigure. Their uint32_t
// result cannot exceed 4294967295, so a larger figure has to be dealt with before it is returned.
uint32_t CVX_GetTotalPhyMemory(void) noexcept {
    return system::memoryFigure(MemoryFigure::TotalPhysical);
}
uint32_t CVX_GetAvailPhyMemory(void) noexcept {
    return system::memoryFigure(MemoryFigure::AvailablePhysical);
}
uint32_t CVX_GetTotalPgMemory(void) noexcept {
    return system::memoryFigure(MemoryFigure::TotalPaging);
}
uint32_t CVX_GetAvailPgMemory(void) noexcept {
    return system::memoryFigure(MemoryFigure::AvailablePaging);
}
uint32_t CVX_GetTotalVirMemory(void) noexcept {
    return system::memoryFigure(MemoryFigure::TotalVirtual);
}
uint32_t CVX_GetAvailVirMemory(void) noexcept {
    return system::memoryFigure(MemoryFigure::AvailableVirtual);
}
// The pointer is passed on without a copy, so its lifetime is whatever dataDirectory provides.
const char* CVX_GetDirInfo(void) noexcept {
    return system::dataDirectory();
}
// The bool result is spelled out as 1 for true and 0 for false, the integer form a C host tests.
int32_t CVX_RenameFile(const char* oldPath, const char* newPath) noexcept {
    return system::renameNoReplace(oldPath, newPath) ? 1 : 0;
}
void CVX_SetGrid(int32_t) noexcept {}
void CVX_SetGridSpacing(int32_t) noexcept {}
void CVX_LuaFilter(int32_t) noexcept {
    system::runLuaFilter();
}

} // extern "C"
