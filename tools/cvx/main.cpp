// cvx: runs Lua 5.1 scripts against the corvex library. Every export is cvx.Name (without
// CVX_); cvx.buffer(n [, byte]) makes a byte buffer to pass where a pointer goes, and every
// pointer argument is checked against the bytes the library will touch before the call.
#include <cstdio>
#include <cstring>
#include <string>

#include "buffer.h"
#include "call.h"
#include "cvx_exports.h"

extern "C" {
#include <lualib.h>
}

namespace cvxhost {
namespace {

// Runs a Lua script or a line of Lua with the engine's functions in a global table, or prints what
// those functions are. main reads options up to the first one that decides the job; help and
// listings are answered from kExports and the engine's catalogues without creating a Lua state.
// For a script, run opens the libraries, then the cvx table, then fills arg, and only then loads
// and calls the chunk under a message handler. The functions that do a job return the process exit
// status, which main passes on.
constexpr const char* kUsage =
    "usage: cvx [--debug] SCRIPT [ARGS...]   run a Lua script (ARGS in `arg` and `...`)\n"
    "       cvx [--debug] -e CODE [ARGS...]  run a line of Lua\n"
    "       cvx --list [WHAT]                every export as a signature; WHAT is one of\n"
    "                                        blend, mix, resize, formats, errors\n"
    "       cvx --help NAME                  an export's signature, comment and buffer sizes\n"
    "       cvx --help | -h | --version\n"
    "\n"
    "Every export is cvx.Name (cvx.CreateLayer for CVX_CreateLayer). cvx.buffer(n [, byte])\n"
    "makes an n-byte buffer: #b, b:get(kind, off), b:set(kind, off, v) (kinds u8 u16 i32 u32),\n"
    "b:fill(byte), b:string(off, len). Pass a buffer (or, where the library only reads, a\n"
    "string) for a pointer; a buffer smaller than the library needs is an error. A wrong,\n"
    "missing or extra argument is an error. --debug opens Lua's debug library.\n"
    "Exit status: 0 success, 1 script error, 2 usage error.\n";

// Registry key that openLibraries writes and the message handler reads. Without the debug library
// a script has no way to the registry, so it cannot replace the function stored here.
constexpr const char* kTraceback = "cvx.traceback";

// The separator goes before every parameter but the first, and an empty list prints as C's (void).
void printSignature(std::FILE* out, const Export& e) {
    std::fprintf(out, "%s %s(", e.result, e.name);
    for (int i = 0; i < e.count; ++i)
        std::fprintf(out, "%s%s %s", i ? ", " : "", e.params[i].type, e.params[i].name);
    std::fprintf(out, "%s)\n", e.count ? "" : "void");
}

// Accepts Undo, CVX_Undo and cvx.Undo alike. The prefixes are taken off in this order, once each,
// so cvx.CVX_Undo is left as CVX_Undo and finds nothing. The comparison is case-sensitive.
const Export* findExport(const char* name) {
    if (!std::strncmp(name, "CVX_", 4)) name += 4;
    if (!std::strncmp(name, "cvx.", 4)) name += 4;
    for (const Export& e : kExports)
        if (!std::strcmp(e.name, name)) return &e;
    return nullptr;
}

int help(const char* name) {
    const Export* e = findExport(name);
    if (!e) {
        std::fprintf(stderr, "cvx: no export named %s (cvx --list shows them)\n", name);
        return 2;
    }
    printSignature(stdout, *e);
    std::printf("  %s\n", e->doc);
    for (int i = 0; i < e->count; ++i) {
        const Param& p = e->params[i];
        // Nil and Handle rows print their rule as it stands, so they must have one. For other
        // kinds a null rule means there is no buffer to describe, and the parameter is left out.
        if (p.kind == Kind::Nil || p.kind == Kind::Handle)
            std::printf("  %s: %s\n", p.name, p.rule);
        else if (p.rule)
            std::printf("  %s: a cvx.buffer%s; bytes needed: %s\n", p.name,
                        p.kind == Kind::In ? " or a string" : "", p.rule);
    }
    std::printf("  (%s)\n", e->section);
    return 0;
}

int listCatalogue(const char* what) {
    struct Shown {
        const char* name;
        int32_t catalogue;
        bool numbered;
    };
    static const Shown kShown[] = {{"blend", CVX_CATALOGUE_BLEND, true},
                                   {"mix", CVX_CATALOGUE_MIX, true},
                                   {"resize", CVX_CATALOGUE_RESIZE, false},
                                   {"formats", CVX_CATALOGUE_FORMATS, false},
                                   {"errors", CVX_CATALOGUE_ERRORS, false}};
    for (const Shown& s : kShown) {
        if (std::strcmp(s.name, what)) continue;
        int32_t number = 0;
        // The catalogue has no count: indices are tried from 0 until the engine returns null. The
        // call also rewrites number, whose meaning depends on the catalogue.
        for (int32_t i = 0; const char* entry = CVX_GetCatalogueEntry(s.catalogue, i, &number);
             ++i) {
            // For formats, number is a set of bits: 1 can be read, 2 written from RGB24, 4 written
            // from RGBA32. So 7 prints "read, written from RGB24 and RGBA32", and 4 prints "not
            // read, written from RGBA32".
            if (s.catalogue == CVX_CATALOGUE_FORMATS)
                std::printf("%s  %s%s%s%s%s\n", entry, number & 1 ? "read" : "not read",
                            number & 6 ? ", written from " : "", number & 2 ? "RGB24" : "",
                            (number & 6) == 6 ? " and " : "", number & 4 ? "RGBA32" : "");
            else if (s.numbered)
                std::printf("%3d  %s\n", number, entry);
            else
                std::printf("%s\n", entry);
        }
        return 0;
    }
    std::fprintf(stderr, "cvx: --list takes blend, mix, resize, formats or errors, not %s\n", what);
    return 2;
}

// Message handler of the protected call: the message and a traceback.
int traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, kTraceback);
    lua_pushstring(L, msg ? msg : "(error object is not a string)");
    // Level 2 leaves out debug.traceback's caller, this handler, so the trace starts at the
    // function that raised the error.
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

// Loading stays with source text: binary chunks are refused (a forged one can make the
// interpreter read or write outside its memory), and C libraries cannot be loaded.
constexpr const char* kPrelude = R"lua(
local rawloadstring, open, concat = loadstring, io.open, table.concat
local function source(s, name)
  if type(s) == "string" and s:byte(1) == 27 then return nil, "binary chunks are not accepted" end
  return rawloadstring(s, name)
end
loadstring = source
function load(f, name)
  local parts = {}
  while true do
    local p = f()
    if p == nil or p == "" then break end
    if type(p) ~= "string" then return nil, "reader function must return a string" end
    parts[#parts + 1] = p
  end
  return source(concat(parts), name or "=(load)")
end
function loadfile(path)
  if path == nil then return source(io.read("*a"), "=stdin") end
  local fh, err = open(path, "rb")
  if not fh then return nil, err end
  local text = fh:read("*a")
  fh:close()
  if text:sub(1, 1) == "#" then text = "--" .. text end
  return source(text, "@" .. path)
end
function dofile(path)
  local f = assert(loadfile(path))
  return f()
end
package.loadlib = nil
package.cpath = ""
local preload = package.loaders[1]
package.loaders = {preload, function(name)
  local tried = {}
  for pattern in package.path:gmatch("[^;]+") do
    local path = pattern:gsub("%?", (name:gsub("%.", "/")))
    local fh = open(path, "rb")
    if fh then
      fh:close()
      local f, err = loadfile(path)
      if not f then error(err, 0) end
      return f
    end
    tried[#tried + 1] = "\n\tno file '" .. path .. "'"
  end
  return concat(tried)
end}
string.dump = nil
)lua";

void openLibraries(lua_State* L, bool debug) {
    static const luaL_Reg kLibs[] = {{"", luaopen_base},
                                     {LUA_LOADLIBNAME, luaopen_package},
                                     {LUA_TABLIBNAME, luaopen_table},
                                     {LUA_IOLIBNAME, luaopen_io},
                                     {LUA_OSLIBNAME, luaopen_os},
                                     {LUA_STRLIBNAME, luaopen_string},
                                     {LUA_MATHLIBNAME, luaopen_math},
                                     {LUA_DBLIBNAME, luaopen_debug}};
    for (const luaL_Reg& lib : kLibs) {
        lua_pushcfunction(L, lib.func);
        lua_pushstring(L, lib.name);
        // Lua 5.1 wants its luaopen functions called through lua_call, not directly from C.
        lua_call(L, 1, 0);
    }
    // The traceback stays reachable for error reports; the debug library itself (which can
    // move metatables and reach any local) only with --debug.
    lua_getglobal(L, LUA_DBLIBNAME);
    lua_getfield(L, -1, "traceback");
    lua_setfield(L, LUA_REGISTRYINDEX, kTraceback);
    lua_pop(L, 1);
    if (!debug) {
        lua_pushnil(L);
        lua_setglobal(L, LUA_DBLIBNAME);
        // Clearing the global is not enough: require("debug") would still hand the library out
        // from package.loaded, so that entry goes too.
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "loaded");
        lua_pushnil(L);
        lua_setfield(L, -2, LUA_DBLIBNAME);
        lua_pop(L, 2);
    }
    // The prelude needs the libraries open, since it keeps the original loadstring, io.open and
    // table.concat in locals, and it must run before any script does. Its module loader turns dots
    // into slashes: with "./?.lua" in package.path, require "a.b" looks for ./a/b.lua. A first
    // line starting with # is turned into a Lua comment rather than cut, which keeps line numbers
    // right.
    luaL_loadbuffer(L, kPrelude, std::strlen(kPrelude), "=cvx");
    lua_call(L, 0, 0);
}

void openCvx(lua_State* L) {
    lua_newtable(L);
    for (const Export& e : kExports) {
        lua_pushcfunction(L, e.fn);
        lua_setfield(L, -2, e.name);
    }
    // openBuffer is called with the new table on top of the stack and must leave it there, because
    // the next line names whatever is on top cvx.
    openBuffer(L);
    lua_setglobal(L, "cvx");
}

// Runs a chunk (script file or -e text); 0, or 1 after printing the error.
int run(const char* code, const char* script, char** args, int nargs, bool debug) {
    lua_State* L = luaL_newstate();
    if (!L) {
        std::fprintf(stderr, "cvx: cannot create a Lua state\n");
        return 1;
    }
    openLibraries(L, debug);
    openCvx(L);
    lua_newtable(L);
    lua_pushstring(L, code ? "-e" : script);
    // Index 0 holds the script name or "-e" and the arguments follow from 1: for "cvx a.lua x",
    // arg[0] is "a.lua" and arg[1] is "x".
    lua_rawseti(L, -2, 0);
    for (int i = 0; i < nargs; ++i) {
        lua_pushstring(L, args[i]);
        lua_rawseti(L, -2, i + 1);
    }
    lua_setglobal(L, "arg");

    // The handler goes on the stack before the chunk, so that it lies below the chunk and its
    // arguments when lua_pcall needs it.
    lua_pushcfunction(L, traceback);
    int status;
    if (code) {
        // Byte 27 starts a precompiled chunk. The comma expression pushes a message and yields 1,
        // so a refusal looks just like a failed luaL_loadbuffer.
        status = code[0] == 27 ? (lua_pushstring(L, "binary chunks are not accepted"), 1)
                               : luaL_loadbuffer(L, code, std::strlen(code), "=(command line)");
    } else {
        lua_getglobal(L, "loadfile");
        lua_pushstring(L, script);
        lua_call(L, 1, 2); // our loadfile: source text only
        // loadfile gives a function and nil, or nil and a message. Either way the nil is removed,
        // leaving the chunk or the error text on top.
        if (lua_isnil(L, -2)) {
            lua_remove(L, -2);
            status = 1;
        } else {
            lua_pop(L, 1);
            status = 0;
        }
    }
    if (status == 0) {
        for (int i = 0; i < nargs; ++i)
            lua_pushstring(L, args[i]);
        // Counts down past the arguments and the chunk to the handler: with two arguments they sit
        // at -1 and -2, the chunk at -3 and the handler at -4.
        status = lua_pcall(L, nargs, 0, -(nargs + 2));
    }
    // What the script printed comes out before the error, and nothing is lost on exit.
    std::fflush(stdout);
    if (status != 0) {
        const char* msg = lua_tostring(L, -1);
        std::fprintf(stderr, "cvx: %s\n", msg ? msg : "(error object is not a string)");
        std::fflush(stderr);
    }
    // Closing the state frees the message text, so it is printed first. Closing also runs
    // finalizers, which may print, hence the second flush.
    lua_close(L);
    std::fflush(stdout);
    return status == 0 ? 0 : 1;
}

int usageError(const char* what) {
    std::fprintf(stderr, "cvx: %s\n%s", what, kUsage);
    return 2;
}

} // namespace
} // namespace cvxhost

int main(int argc, char** argv) {
    using namespace cvxhost;
    bool debug = false;
    int i = 1;
    // Only --debug lets the loop go on, so it must come before the script or -e; whatever follows
    // those belongs to the script.
    for (; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            if (i + 1 < argc) return help(argv[i + 1]);
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!std::strcmp(a, "--version")) {
            std::printf("cvx %s (corvex %s)\n", CVX_VERSION, CVX_VERSION);
            return 0;
        }
        if (!std::strcmp(a, "--list")) {
            if (i + 1 < argc) return listCatalogue(argv[i + 1]);
            for (const Export& e : kExports)
                printSignature(stdout, e);
            return 0;
        }
        if (!std::strcmp(a, "--debug")) {
            debug = true;
            continue;
        }
        if (!std::strcmp(a, "-e")) {
            if (i + 1 >= argc) return usageError("-e needs the Lua code to run");
            return run(argv[i + 1], nullptr, argv + i + 2, argc - i - 2, debug);
        }
        // A lone "-" is not an option and is passed on as a script name.
        if (a[0] == '-' && a[1] != '\0')
            return usageError((std::string("unknown option ") + a).c_str());
        return run(nullptr, a, argv + i + 1, argc - i - 1, debug);
    }
    return usageError("no script given");
}
