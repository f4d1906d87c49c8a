// cvx-studio over HTTP without a browser: bad input, the token and Origin checks, two
// painters at once, a storm of segments and a client that leaves mid-stroke.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

// Starts a real server process for each test and talks to it over loopback HTTP. The process
// wrapper learns the port and token from the first line the server prints, sends the token with
// its requests and, when the test ends, demands a clean exit with no files left behind. Strokes go
// through begin, points and end, tied together by the id that begin returns. Tests then judge the
// outcome from the JSON state, the undo history and the raw layer pixels. Unless a test passes
// another size, the picture is 320 x 200, and the pixel helpers count on that width.
extern char** environ;

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// One cvx-studio process on a free port.
class Studio {
  public:
    // Returns once the server has printed its address line, so requests can follow at once.
    // Failures are recorded with EXPECT because gtest's ASSERT macros return from the function and
    // cannot be used in a constructor.
    explicit Studio(std::vector<std::string> extra = {}) {
        // The process id keeps parallel test runs apart, and the counter keeps apart several
        // servers within one run.
        tmp_ = std::filesystem::temp_directory_path() /
               ("studio-server-test-" + std::to_string(getpid()) + "-" + std::to_string(count_++));
        std::filesystem::create_directories(tmp_);
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        // Port 0 lets the system pick a free port. The extra arguments come last, so a second
        // --size takes the place of this one.
        std::vector<std::string> args = {CVX_STUDIO_BIN, "--port", "0", "--size", "320x200"};
        args.insert(args.end(), extra.begin(), extra.end());
        // The pointers lead into the strings of args, which must neither change nor go away before
        // the spawn. The same holds for envp and env below.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The inherited TMPDIR is dropped and replaced, so the server's temporary files land in
        // tmp_, where the destructor can look for leftovers.
        std::vector<std::string> env = {"TMPDIR=" + tmp_.string()};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe; the read end is of no use
        // to it.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its own write end, or the read below would never see end of file
        // if the child died before printing a line.
        close(out[1]);
        std::string line;
        char c;
        // Reads one byte at a time to stop exactly at the newline; this wait is also what tells
        // the test that the server is up.
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        std::smatch m;
        EXPECT_TRUE(
            std::regex_search(line, m, std::regex(R"(127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))")))
            << line;
        // A full match has three parts: the whole text, the port and the hexadecimal token.
        // Without one, port stays 0 and token stays empty.
        if (m.size() == 3) {
            port = std::stoi(m[1]);
            token = m[2];
        }
    }

    // Waits for the process before looking at the folder, since the server clears its files on the
    // way out. A server killed by a signal, or one that exits with a non-zero status, fails the
    // test that used it.
    ~Studio() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "server exit " << status;
        // The server's private folder is gone.
        EXPECT_TRUE(std::filesystem::is_empty(tmp_));
        std::filesystem::remove_all(tmp_);
    }

    // Builds a new client for each call, so several threads can share one Studio without sharing a
    // connection. Pass false to leave out the token header.
    httplib::Client client(bool withToken = true) const {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(20s);
        if (withToken) c.set_default_headers({{"X-Studio-Token", token}});
        return c;
    }

    // Gives back null JSON when no reply came, and a discarded value instead of an exception when
    // the body is not JSON. The status is checked against `expect`, so refusals can be tested
    // through here too.
    json post(const std::string& path, const json& body, int expect = 200) const {
        auto r = client().Post(path, body.dump(), "application/json");
        EXPECT_TRUE(r) << path;
        if (!r) return {};
        EXPECT_EQ(r->status, expect) << path << " " << r->body;
        return json::parse(r->body, nullptr, false);
    }

    json state() const {
        auto r = client().Get("/api/state");
        EXPECT_TRUE(r && r->status == 200);
        return r ? json::parse(r->body) : json();
    }

    json catalogue() const {
        auto r = client().Get("/api/catalogue");
        EXPECT_TRUE(r && r->status == 200);
        return r ? json::parse(r->body) : json();
    }

    // The reply body is raw RGBA, four bytes per pixel, row by row from the top. Slot 2 is the
    // layer that strokes land on in a new picture.
    std::string layer(int slot) const {
        auto r = client().Get("/api/layer-pixels?slot=" + std::to_string(slot));
        EXPECT_TRUE(r && r->status == 200);
        return r ? r->body : "";
    }

    int port = 0;
    std::string token;

  private:
    // Shared by all instances, as it numbers their folders.
    static inline int count_ = 0;
    pid_t pid_ = -1;
    std::filesystem::path tmp_;
};

// All points get full pressure and time 0, which leaves position as the one thing that varies.
json points(std::initializer_list<std::pair<double, double>> xy) {
    json list = json::array();
    for (auto [x, y] : xy)
        list.push_back({{"x", x}, {"y", y}, {"pressure", 1.0}, {"time", 0}});
    return list;
}

// Paints one horizontal stroke from x 20 to x 200, which adds a single undo step.
int64_t paint(const Studio& s, const std::string& color, double y) {
    int64_t id =
        s.post("/api/stroke/begin", {{"brush", {{"size", 8}, {"color", color}}}})["stroke"];
    s.post("/api/stroke/points", {{"stroke", id}, {"points", points({{20, y}, {200, y}})}});
    s.post("/api/stroke/end", {{"stroke", id}});
    return id;
}

// The width 320 is fixed here, so this fits only layers of the default picture. The cast matters
// where char is signed: alpha 255 would otherwise read as -1.
uint8_t alphaAt(const std::string& rgba, int x, int y) {
    return static_cast<uint8_t>(rgba[(std::size_t(y) * 320 + x) * 4 + 3]);
}

struct BadCase {
    const char* method;
    std::string path;
    std::string body;
    int status;
    std::string error = {}; // the exact error text, where the case names one
};

TEST(StudioServer, BadInputIsRefusedAndChangesNothing) {
    // The upload limit is lowered to 1 so that a body of 2^21 bytes is enough to be refused with
    // 413.
    Studio s({"--max-upload", "1"});
    paint(s, "#102030", 40); // something to undo, so that a changed history would show
    json before = s.state();
    std::string pixels = s.layer(2);
    // A stroke is left open so that the rows for /api/stroke/points carry a valid id and can fail
    // only because of their points.
    int64_t open = s.post("/api/stroke/begin", {{"brush", json::object()}})["stroke"];
    std::string id = std::to_string(open);
    std::string big(1u << 21, 'x');
    std::string truncated;
    {
        auto r = s.client().Get("/api/save?format=png");
        ASSERT_TRUE(r && r->status == 200);
        // Half a PNG still starts with a proper signature, so the refusal has to come from
        // decoding the data and not from a look at the first bytes.
        truncated = r->body.substr(0, r->body.size() / 2);
    }
    // The statuses follow a pattern: 400 for malformed or out-of-range values, 404 for a stroke,
    // slot, menu entry or path that does not exist, 413 for a body that is too large and 415 for
    // data that does not decode as an image.
    const BadCase cases[] = {
        {"POST", "/api/stroke/begin", "{brush:", 400},
        {"POST", "/api/stroke/begin", "[1,2]", 400},
        {"POST", "/api/stroke/begin", "{}", 400},
        {"POST", "/api/stroke/begin", R"({"brush":{"size":"big"}})", 400},
        {"POST", "/api/stroke/begin", R"({"brush":{"size":0}})", 400},
        {"POST", "/api/stroke/begin", R"({"brush":{"size":100000}})", 400},
        {"POST", "/api/stroke/begin", R"({"brush":{"mixMode":31}})", 400},
        {"POST", "/api/stroke/begin", R"({"brush":{"color":"red"}})", 400},
        {"POST", "/api/stroke/begin", R"({"brush":{"pressure":"tilt"}})", 400},
        {"POST", "/api/stroke/begin", R"({"brush":{"banks":["#000000"]}})", 400},
        {"POST", "/api/stroke/begin", R"({"brush":{"banks":[1,2,3,4]}})", 400},
        {"POST", "/api/stroke/points", R"({"stroke":)" + id + R"(,"points":{}})", 400},
        {"POST", "/api/stroke/points", R"({"stroke":)" + id + R"(,"points":[{"x":1e7,"y":5}]})",
         400},
        {"POST", "/api/stroke/points", R"({"stroke":)" + id + R"(,"points":[{"x":5}]})", 400},
        {"POST", "/api/stroke/points",
         R"({"stroke":)" + id + R"(,"points":[{"x":5,"y":5,"pressure":2}]})", 400},
        {"POST", "/api/stroke/points", R"({"stroke":)" + id + R"(,"points":[{"x":"5","y":5}]})",
         400},
        {"POST", "/api/stroke/points", R"({"stroke":99999,"points":[{"x":5,"y":5}]})", 404},
        {"POST", "/api/layer/options", R"({"slot":2,"blend":"multiply"})", 400},
        {"POST", "/api/layer/options", R"({"slot":2,"opacity":101})", 400},
        {"POST", "/api/layer/options", R"({"slot":40,"opacity":50})", 404},
        {"POST", "/api/layer/delete", R"({"slot":1})", 400},
        {"POST", "/api/layer/delete", R"({"slot":"2"})", 400},
        {"POST", "/api/layer/swap", R"({"a":1,"b":2})", 400},
        {"POST", "/api/layer/merge-down", R"({"slot":1})", 400},
        {"POST", "/api/new", R"({"width":0,"height":10})", 400},
        {"POST", "/api/new", R"({"width":10001,"height":10})", 400},
        {"POST", "/api/new", R"({"width":10})", 400},
        {"POST", "/api/menu", R"({"id":"explode"})", 404, "unknown menu entry explode"},
        {"POST", "/api/menu", R"({"id":"resize","width":10,"height":10,"method":"bilinear"})", 400,
         "unknown resize method 'bilinear'"},
        {"POST", "/api/menu", R"({"id":"resize","width":0,"height":10,"method":"Bilinear"})", 400,
         "field 'width' must be within 1..10000"},
        {"POST", "/api/open?as=layer", "this is not an image", 415},
        {"POST", "/api/open?as=picture", truncated, 415},
        {"POST", "/api/open?as=somewhere", "x", 400},
        {"POST", "/api/open?as=layer", big, 413},
        {"GET", "/api/view?x=0&y=0&w=10&h=10&zoom=0", "", 400},
        {"GET", "/api/view?x=0&y=0&w=10&h=10&zoom=5", "", 400},
        {"GET", "/api/view?x=0&y=0&w=0&h=10", "", 400},
        {"GET", "/api/view?x=0&y=0&w=10001&h=10", "", 400},
        {"GET", "/api/view?x=zero&y=0&w=10&h=10", "", 400},
        {"GET", "/api/save?format=gif", "", 400},
        {"GET", "/api/layer-pixels?slot=70", "", 400},
        {"GET", "/api/nothing", "", 404},
        {"GET", "/../etc/passwd", "", 404},
    };
    for (const BadCase& c : cases) {
        // A new client per row keeps one refused request from affecting the connection of the
        // next.
        auto cli = s.client();
        auto r = std::string(c.method) == "GET" ? cli.Get(c.path)
                                                : cli.Post(c.path, c.body, "application/json");
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, c.status)
            << c.path << " " << c.body.substr(0, 80) << " -> " << r->body;
        // Parsing without exceptions turns a reply that is not JSON into a failed check that names
        // the row.
        json reply = json::parse(r->body, nullptr, false);
        EXPECT_TRUE(reply.is_object() && reply["error"].is_string() &&
                    !reply["error"].get<std::string>().empty())
            << c.path << " -> " << r->body;
        if (!c.error.empty()) {
            EXPECT_EQ(reply["error"], c.error) << c.path << " " << c.body;
        }
    }
    s.post("/api/stroke/end", {{"stroke", open}});
    json after = s.state();
    // The stroke field is taken out of the comparison, because a stroke was opened and ended since
    // the first snapshot.
    after["stroke"] = before["stroke"];
    EXPECT_EQ(after, before);
    EXPECT_EQ(s.layer(2), pixels);
    // One undo empties the history, so paint() left the only step: neither the refused requests
    // nor the stroke without points added one.
    EXPECT_EQ(s.post("/api/undo", json::object())["state"]["canUndo"], false);
}

TEST(StudioServer, TokenHostAndOriginAreChecked) {
    Studio s;
    auto plain = s.client(false);
    auto r = plain.Get("/api/state");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    // One character too many, then below the right length with a wrong first character: neither a
    // matching prefix nor a matching length is enough.
    EXPECT_EQ(plain.Get("/api/state", {{"X-Studio-Token", s.token + "0"}})->status, 401);
    std::string wrong = s.token;
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    EXPECT_EQ(plain.Get("/api/state", {{"X-Studio-Token", wrong}})->status, 401);
    EXPECT_EQ(plain.Get("/api/state?token=" + s.token)->status, 401); // only the page takes it
    EXPECT_EQ(plain.Post("/api/undo", "{}", "application/json")->status, 401);

    // The first page load takes the token from the query and hands out a cookie.
    r = plain.Get("/?token=" + s.token);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    std::string cookie = r->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    // Keeps the name=value part before the first semicolon, which is what a browser sends back.
    // The client stores no cookies, so the header is passed by hand.
    std::string pair = cookie.substr(0, cookie.find(';'));
    EXPECT_EQ(plain.Get("/api/state", {{"Cookie", pair}})->status, 200);
    EXPECT_EQ(plain.Get("/main.js", {{"Cookie", pair}})->status, 200);
    // The same client without the cookie is still refused, so the earlier page load did not open
    // access for the connection.
    EXPECT_EQ(plain.Get("/main.js")->status, 401);

    // This client sends the right token, so the 403 replies below can come only from the Host and
    // Origin checks.
    auto cli = s.client();
    std::string self = "127.0.0.1:" + std::to_string(s.port);
    EXPECT_EQ(cli.Get("/api/state", {{"Host", "evil.example:" + std::to_string(s.port)}})->status,
              403);
    EXPECT_EQ(cli.Get("/api/state", {{"Host", "127.0.0.1:1"}})->status, 403);
    EXPECT_EQ(cli.Get("/api/state", {{"Origin", "http://evil.example"}})->status, 403);
    // This origin begins with the server's own, so a comparison of prefixes alone would let it
    // through.
    EXPECT_EQ(cli.Get("/api/state", {{"Origin", "http://" + self + ".evil.example"}})->status, 403);
    EXPECT_EQ(cli.Get("/api/state", {{"Origin", "http://" + self}})->status, 200);
    EXPECT_EQ(cli.Get("/api/state", {{"Host", "localhost:" + std::to_string(s.port)}})->status,
              200);
    r = cli.Post("/api/undo", {{"Origin", "http://evil.example"}}, "{}", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    EXPECT_TRUE(json::parse(r->body)["error"].is_string());
}

TEST(StudioServer, TwoPaintersAtOnceBothLand) {
    Studio s;
    // Each painter lays ten strokes on one line. Segment k runs from 20 + 28k to 48 + 28k, so the
    // ten join up from x 20 to x 300.
    auto painter = [&](const std::string& color, double y) {
        for (int i = 0; i < 10; ++i) {
            int64_t id =
                s.post("/api/stroke/begin", {{"brush", {{"size", 6}, {"color", color}}}})["stroke"];
            for (int k = 0; k < 10; ++k)
                s.post(
                    "/api/stroke/points",
                    {{"stroke", id}, {"points", points({{20.0 + 28 * k, y}, {48.0 + 28 * k, y}})}});
            s.post("/api/stroke/end", {{"stroke", id}});
        }
    };
    std::thread a(painter, "#ff0000", 50), b(painter, "#0000ff", 150);
    a.join();
    b.join();
    std::string layer = s.layer(2);
    // The samples run 24, 47, ... 300, up to the end of the line. The row at y 100 lies between
    // the painters and must stay empty.
    for (int x = 24; x <= 300; x += 23) {
        EXPECT_GT(alphaAt(layer, x, 50), 200) << x;
        EXPECT_GT(alphaAt(layer, x, 150), 200) << x;
        EXPECT_EQ(alphaAt(layer, x, 100), 0) << x;
    }
    EXPECT_TRUE(s.state()["canUndo"]);
}

TEST(StudioServer, StaysResponsiveDuringAStrokeStorm) {
    Studio s;
    // All four threads feed this one stroke, so their segments compete for the same state.
    int64_t id = s.post("/api/stroke/begin", {{"brush", {{"size", 24}}}})["stroke"];
    std::atomic<int> sent{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> storm;
    for (int t = 0; t < 4; ++t)
        storm.emplace_back([&, t] {
            auto cli = s.client();
            for (int i = 0; i < 500; ++i) {
                // Start points stay within 320 x 200, but x + 10 can reach 329, so some segments
                // run past the edge and must still be accepted.
                double x = (i * 7 + t * 50) % 320, y = (i * 3 + t * 40) % 200;
                json body = {{"stroke", id}, {"points", points({{x, y}, {x + 10, y + 5}})}};
                auto r = cli.Post("/api/stroke/points", body.dump(), "application/json");
                if (!r || r->status != 200) ok = false;
                // Counts failed requests too; otherwise one failure would keep the loop below from
                // reaching 2000, which is 4 x 500.
                ++sent;
            }
        });
    int views = 0;
    auto cli = s.client();
    while (sent < 2000) {
        auto start = std::chrono::steady_clock::now();
        auto r = cli.Get("/api/view?x=0&y=0&w=320&h=200&zoom=1");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body.size(), 320u * 200 * 4);
        // The time covers the whole exchange, with the body of 320 x 200 x 4 = 256000 bytes, while
        // the segments keep coming.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        ++views;
    }
    for (auto& t : storm)
        t.join();
    EXPECT_TRUE(ok);
    EXPECT_GT(views, 0);
    s.post("/api/stroke/end", {{"stroke", id}});
    EXPECT_TRUE(s.state()["canUndo"]);
}

TEST(StudioServer, AClientThatLeavesMidStrokeLeavesOneUndoStep) {
    Studio s({"--stroke-timeout", "200"});
    std::string blank = s.layer(2);
    int64_t id = s.post("/api/stroke/begin", {{"brush", {{"size", 10}}}})["stroke"];
    s.post("/api/stroke/points", {{"stroke", id}, {"points", points({{10, 10}, {300, 190}})}});
    std::this_thread::sleep_for(600ms); // no end arrives
    // No end was sent, yet the stroke must be closed and stored as an undo step.
    json state = s.state();
    EXPECT_TRUE(state["stroke"].is_null());
    EXPECT_TRUE(state["canUndo"]);
    std::string painted = s.layer(2);
    EXPECT_NE(painted, blank);
    // Late points continue the stroke as a step of their own.
    s.post("/api/stroke/points", {{"stroke", id}, {"points", points({{300, 10}})}});
    s.post("/api/stroke/end", {{"stroke", id}});
    s.post("/api/undo", json::object());
    EXPECT_EQ(s.layer(2), painted);
    // The first undo removes the late points and the second the original stroke. With the history
    // then empty, there were exactly two steps.
    json undone = s.post("/api/undo", json::object());
    EXPECT_EQ(s.layer(2), blank);
    EXPECT_FALSE(undone["state"]["canUndo"]);
}

TEST(StudioServer, ServesThePageFromAFolderOnRequest) {
    Studio s({"--web", CVX_STUDIO_WEB});
    auto r = s.client().Get("/main.js");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->get_header_value("Content-Type").find("javascript"), std::string::npos);
    EXPECT_EQ(s.client().Get("/missing.js")->status, 404);
    // %2F is an encoded slash, so the path climbs out of the folder only after decoding; it must
    // be answered like a missing file.
    EXPECT_EQ(s.client().Get("/..%2Fstudio.h")->status, 404);
}

TEST(StudioServer, BankMixModesPaintTheBanks) {
    Studio s;
    // nlohmann reads a list of pairs that start with a string as an object. The four plain strings
    // in banks do not have that form and become an array.
    json brush = {{"size", 12},
                  {"softness", 0},
                  {"color", "#000000"},
                  {"mixMode", 249},
                  {"banks", {"#ff0000", "#00ff00", "#0000ff", "#ffffff"}}};
    int64_t id = s.post("/api/stroke/begin", {{"brush", brush}})["stroke"];
    s.post("/api/stroke/points", {{"stroke", id}, {"points", points({{20, 100}, {200, 100}})}});
    s.post("/api/stroke/end", {{"stroke", id}});
    std::string layer = s.layer(2);
    // Pixel (100, 100) lies on the middle of the stroke. With the bank at 255/256, red comes to
    // about 254, and the bound of 250 leaves a little room.
    const auto* px = reinterpret_cast<const uint8_t*>(layer.data()) + (100 * 320 + 100) * 4;
    // A dark paint colour takes bank 0, weighted 255/256 against the plain colour.
    EXPECT_GE(px[0], 250);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 255);
}

TEST(StudioServer, LayersFilesAndTheImageMenu) {
    Studio s;
    paint(s, "#204080", 30);
    json st = s.post("/api/layer/add", json::object())["state"];
    // The new layer takes slot 3 and becomes current. Slots count from 1 and the layers array from
    // 0, so slot 3 is layers[2].
    EXPECT_EQ(st["current"], 3);
    st = s.post("/api/layer/options", {{"slot", 3}, {"blend", "Screen"}, {"opacity", 40}})["state"];
    EXPECT_EQ(st["layers"][2]["blend"], "Screen");
    EXPECT_EQ(st["layers"][2]["opacity"], 40);
    st = s.post("/api/layer/swap", {{"a", 2}, {"b", 3}})["state"];
    // The current layer follows its content through the swap: it was 3 and is now 2, and the
    // Screen blend moved along with it.
    EXPECT_EQ(st["current"], 2);
    EXPECT_EQ(st["layers"][1]["blend"], "Screen");
    st = s.post("/api/layer/merge-down", {{"slot", 3}})["state"];
    EXPECT_EQ(st["layers"].size(), 2u);

    // A saved PNG opens again as a layer and as a picture.
    auto saved = s.client().Get("/api/save?format=png");
    ASSERT_TRUE(saved && saved->status == 200);
    // Byte 0 of a PNG is not a letter, so the name is looked for in bytes 1 to 3.
    EXPECT_EQ(saved->body.substr(1, 3), "PNG");
    auto jpeg = s.client().Get("/api/save?format=jpeg");
    ASSERT_TRUE(jpeg && jpeg->status == 200);
    EXPECT_EQ(static_cast<uint8_t>(jpeg->body[0]), 0xFF);
    auto r = s.client().Post("/api/open?as=layer", saved->body, "application/octet-stream");
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "");
    EXPECT_EQ(json::parse(r->body)["state"]["layers"].size(), 3u);
    r = s.client().Post("/api/open?as=picture", jpeg->body, "application/octet-stream");
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "");
    // Opening as a picture replaces the three layers with a new set of two, where opening as a
    // layer added one.
    EXPECT_EQ(json::parse(r->body)["state"]["layers"].size(), 2u);

    st = s.post("/api/menu", {{"id", "rotate-left"}})["state"];
    // 320 x 200 turned by a quarter swaps its sides, which also shows that the JPEG came back at
    // full size.
    EXPECT_EQ(st["width"], 200);
    EXPECT_EQ(st["height"], 320);
    st =
        s.post("/api/menu",
               {{"id", "resize"}, {"width", 100}, {"height", 60}, {"method", "Bilinear"}})["state"];
    EXPECT_EQ(st["width"], 100);
    EXPECT_EQ(st["height"], 60);
    auto v = s.client().Get("/api/view?x=0&y=0&w=100&h=60&zoom=1/2");
    ASSERT_TRUE(v && v->status == 200);
    // Zoom 1/2 halves the requested 100 x 60, and the header reports the size actually sent.
    EXPECT_EQ(v->get_header_value("X-View-Size"), "50,30");
    st = s.post("/api/new", {{"width", 64}, {"height", 32}})["state"];
    EXPECT_EQ(st["width"], 64);
    // A new picture starts with an empty history, whatever was done before it.
    EXPECT_FALSE(st["canUndo"]);
}

// Every row of the image menu the page is offered runs, with the size it should leave; the
// flips mirror the layer.
TEST(StudioServer, EveryImageMenuRowRuns) {
    Studio s;
    json menu = s.catalogue()["menu"];
    struct Expect {
        std::string id;
        int width, height;
    };
    // Starting from 320 x 200; the resize form gets 320 x 200 back so later rows see the start.
    const Expect expected[] = {{"resize", 320, 200},
                               {"rotate-left", 200, 320},
                               {"rotate-right", 320, 200},
                               {"flip-horizontal", 320, 200},
                               {"flip-vertical", 320, 200}};
    // Count and order are both fixed, so a row added to the menu fails here until it gets an
    // expected size. Order matters because each row works on the result of the one before.
    ASSERT_EQ(menu.size(), std::size(expected));
    for (std::size_t i = 0; i < menu.size(); ++i) {
        const Expect& e = expected[i];
        ASSERT_EQ(menu[i]["id"], e.id);
        json body = {{"id", e.id}};
        for (const json& p : menu[i]["params"])
            body[p["name"].get<std::string>()] =
                p["kind"] == "int" ? json(p["name"] == "width" ? 320 : 200) : p["default"];
        // The body is built from the catalogue's own parameter list, as a page would do: integers
        // get 320 for width and 200 otherwise, and other kinds take their default.
        json st = s.post("/api/menu", body)["state"];
        EXPECT_EQ(st["width"], e.width) << e.id;
        EXPECT_EQ(st["height"], e.height) << e.id;
    }

    paint(s, "#000000", 30); // x 20..200 at y 30, 8 wide
    EXPECT_GT(alphaAt(s.layer(2), 100, 30), 200);
    s.post("/api/menu", {{"id", "flip-vertical"}});
    std::string layer = s.layer(2);
    EXPECT_EQ(alphaAt(layer, 100, 30), 0);
    // A vertical flip sends row 30 to 199 - 30 = 169.
    EXPECT_GT(alphaAt(layer, 100, 169), 200);
    EXPECT_EQ(alphaAt(layer, 300, 169), 0);
    s.post("/api/menu", {{"id", "flip-horizontal"}});
    layer = s.layer(2);
    // Mirrored, x 20..200 becomes 119..299, and half the brush width of 8 carries the paint past
    // 300. Before the flip this pixel was empty.
    EXPECT_GT(alphaAt(layer, 300, 169), 200);
    EXPECT_EQ(alphaAt(layer, 10, 169), 0);
}

// The longest side the catalogue offers the page is the one the server holds to.
TEST(StudioServer, TheCatalogueNamesTheLongestSide) {
    Studio s;
    int side = s.catalogue()["maxSide"];
    EXPECT_EQ(side, 10000);
    EXPECT_EQ(s.post("/api/new", {{"width", side}, {"height", 1}})["state"]["width"], side);
    // One more than the limit is refused for a new picture, a resize and a view alike.
    s.post("/api/new", {{"width", 1}, {"height", side + 1}}, 400);
    s.post("/api/menu",
           {{"id", "resize"}, {"width", side + 1}, {"height", 1}, {"method", "Bilinear"}}, 400);
    EXPECT_EQ(s.client().Get("/api/view?x=0&y=0&w=" + std::to_string(side + 1) + "&h=1")->status,
              400);
}

// The whole picture is saved even where it has more pixels than one view may show.
TEST(StudioServer, SavesPicturesLargerThanTheLargestView) {
    // 4100 x 4097 = 16797700 pixels, just above 2^24.
    Studio s({"--size", "4100x4097"});
    auto saved = s.client().Get("/api/save?format=png");
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->status, 200) << saved->body;
    ASSERT_GE(saved->body.size(), 24u);
    // Reads a big-endian 32-bit number. In a PNG the width is at byte 16, after the 8-byte
    // signature and the length and type of the first chunk, and the height follows at byte 20;
    // hence the check for at least 24 bytes.
    const auto be32 = [&](std::size_t at) {
        uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<uint8_t>(saved->body[at + i]);
        return v;
    };
    EXPECT_EQ(be32(16), 4100u);
    EXPECT_EQ(be32(20), 4097u);
}

} // namespace
