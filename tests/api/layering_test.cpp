// The include direction: every `#include "folder/..."` under src/ and include/ names a folder
// that the includer's row of the layer table (layers.txt, beside this test) allows, and the
// table itself is a layering (no folder reaches one that reaches it back).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Row {
    std::string folder;
    std::vector<std::string> uses;
};

struct Table {
    std::vector<Row> rows;
    std::vector<std::string> errors; // malformed or repeated rows, unknown folders, cycles
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

const Row* rowOf(const Table& t, const std::string& folder) {
    for (const Row& r : t.rows)
        if (r.folder == folder) return &r;
    return nullptr;
}

// Finds a path back to `start` through the rows' uses, depth first.
bool reaches(const Table& t, const std::string& from, const std::string& start,
             std::vector<std::string>& path, std::set<std::string>& seen) {
    const Row* r = rowOf(t, from);
    if (!r) return false;
    for (const std::string& u : r->uses) {
        if (u == start) {
            path.push_back(u);
            return true;
        }
        if (!seen.insert(u).second) continue;
        path.push_back(u);
        if (reaches(t, u, start, path, seen)) return true;
        path.pop_back();
    }
    return false;
}

// Rows are "folder: used folders"; '#' starts a comment line, blank lines are skipped.
Table parseTable(const std::string& text) {
    Table t;
    for (const std::string& raw : lines(text)) {
        if (raw.empty() || raw[0] == '#') continue;
        const auto colon = raw.find(':');
        if (colon == std::string::npos) {
            t.errors.push_back("row without a colon: " + raw);
            continue;
        }
        Row r;
        std::istringstream head(raw.substr(0, colon));
        head >> r.folder;
        std::istringstream rest(raw.substr(colon + 1));
        for (std::string u; rest >> u;)
            r.uses.push_back(u);
        if (rowOf(t, r.folder)) t.errors.push_back("second row for " + r.folder);
        t.rows.push_back(r);
    }
    for (const Row& r : t.rows)
        for (const std::string& u : r.uses)
            if (!rowOf(t, u)) t.errors.push_back(r.folder + " uses " + u + ", which has no row");
    for (const Row& r : t.rows) {
        std::vector<std::string> path{r.folder};
        std::set<std::string> seen;
        if (reaches(t, r.folder, r.folder, path, seen)) {
            std::string cycle;
            for (const std::string& f : path)
                cycle += (cycle.empty() ? "" : " -> ") + f;
            t.errors.push_back("cycle: " + cycle);
            break;
        }
    }
    return t;
}

// The folder a path inside the tree belongs to: the longest row whose folder is a prefix of
// its directories, or "" when none is.
std::string folderOf(const Table& t, const std::string& path) {
    std::string best;
    for (const Row& r : t.rows)
        if (path.rfind(r.folder + "/", 0) == 0 && r.folder.size() > best.size()) best = r.folder;
    return best;
}

// Every violation in the tree at `root` (its src/ and include/ folders), one message each:
// "<file>:<line>: <folder> may not include \"<path>\"", or a file whose folder has no row.
std::vector<std::string> violations(const fs::path& root, const Table& t) {
    std::vector<std::string> out;
    std::vector<fs::path> files;
    for (const char* top : {"src", "include"}) {
        if (!fs::exists(root / top)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".cc"))
                files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        const std::string rel = fs::relative(f, root).generic_string();
        const std::string inTop = rel.substr(rel.find('/') + 1); // below src/ or include/
        const std::string folder = folderOf(t, inTop);
        if (folder.empty()) {
            out.push_back(rel + ": no row for its folder");
            continue;
        }
        const Row& row = *rowOf(t, folder);
        int n = 0;
        for (const std::string& l : lines(readFile(f))) {
            ++n;
            const auto hash = l.find_first_not_of(" \t");
            if (hash == std::string::npos || l.compare(hash, 10, "#include \"") != 0) continue;
            const std::string target = l.substr(hash + 10, l.find('"', hash + 10) - hash - 10);
            if (target.find('/') == std::string::npos) {
                out.push_back(rel + ":" + std::to_string(n) + ": \"" + target +
                              "\" names no folder");
                continue;
            }
            const std::string used = folderOf(t, target);
            if (used == folder ||
                std::find(row.uses.begin(), row.uses.end(), used) != row.uses.end())
                continue;
            out.push_back(rel + ":" + std::to_string(n) + ": " + folder + " may not include \"" +
                          target + "\"");
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v)
        s += x + "\n";
    return s;
}

const fs::path kRoot = CVX_SOURCE_ROOT;

TEST(Layering, EveryIncludeFollowsTheTable) {
    const Table t = parseTable(readFile(kRoot / "tests/api/layers.txt"));
    ASSERT_EQ(joined(t.errors), "");
    EXPECT_EQ(joined(violations(kRoot, t)), "");
}

TEST(Layering, EveryRowNamesAnExistingFolderAndOnlyApiUsesNothingAbove) {
    const Table t = parseTable(readFile(kRoot / "tests/api/layers.txt"));
    for (const Row& r : t.rows) {
        EXPECT_TRUE(fs::is_directory(kRoot / "src" / r.folder) ||
                    fs::is_directory(kRoot / "include" / r.folder))
            << r.folder;
        // api/ is the top: nothing else may include it.
        if (r.folder != "api") {
            EXPECT_EQ(std::count(r.uses.begin(), r.uses.end(), "api"), 0) << r.folder;
        }
    }
}

TEST(Layering, TheArchitectureNotesQuoteTheTable) {
    std::string rows;
    for (const std::string& l : lines(readFile(kRoot / "tests/api/layers.txt")))
        if (!l.empty() && l[0] != '#') rows += l + "\n";
    EXPECT_NE(readFile(kRoot / "docs/ARCHITECTURE.md").find(rows), std::string::npos)
        << "docs/ARCHITECTURE.md should quote these rows as one block:\n"
        << rows;
}

// The checker itself, on a small tree: low/wrong.cpp includes high/high.h.
TEST(Layering, WrongIncludesAndWrongTablesAreCaught) {
    const fs::path fixture = kRoot / "tests/api/layering_fixture";
    struct Case {
        const char* table;
        const char* errors;
        const char* violations;
    };
    const Case cases[] = {
        {"low:\nhigh: low\ncorvex:\n", "",
         "src/low/wrong.cpp:2: low may not include \"high/high.h\"\n"},
        {"low: high\nhigh: low\ncorvex:\n", "cycle: low -> high -> low\n", ""},
        {"low: high\nhigh:\ncorvex:\n", "",
         "src/high/high.h:4: high may not include \"low/low.h\"\n"},
        {"high: low\ncorvex:\n", "high uses low, which has no row\n",
         "src/high/high.h:4: high may not include \"low/low.h\"\n"
         "src/low/low.h: no row for its folder\nsrc/low/wrong.cpp: no row for its folder\n"},
        {"low: ghost\nhigh: low\nlow:\ncorvex:\n",
         "second row for low\nlow uses ghost, which has no row\n",
         "src/low/wrong.cpp:2: low may not include \"high/high.h\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const Table t = parseTable(c.table);
        EXPECT_EQ(joined(t.errors), c.errors);
        EXPECT_EQ(joined(violations(fixture, t)), c.violations);
    }
}

} // namespace
