/*
 * Turns HTTP requests into operations on the Studio and sends back JSON, raw pixels or image
 * files. A request first passes check(), then the handler registered for its path; the parse
 * helpers throw Failure on bad input, and the wrapper built by route() turns that into a JSON
 * error. Handlers run on the HTTP pool's threads, so they parse there and reach the Studio object
 * only through worker.call. The constructor registers the routes, and bind() must come before
 * run(), because it opens the port and also fills the lists of accepted hosts and origins.
 */
#include "server.h"

#include <httplib.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include "assets.h"
#include "studio.h"
#include "worker.h"

namespace studio {

using nlohmann::json;

namespace {

// Set by the "/" route when the page is opened with a token parameter, and read back by check() on
// later requests.
constexpr const char* kCookie = "cvx_studio";
constexpr const char* kTokenHeader = "X-Studio-Token";
// Stroke points may lie this far outside the picture (a brush centred outside still paints).
constexpr double kPointMargin = 8192;
// Tested before the point list is allocated, so it bounds the memory as well as the work of one
// request.
constexpr std::size_t kMaxPoints = 20000;

void sendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
    sendJson(res, status, {{"error", message}});
}

// Equal-time comparison so that the token cannot be guessed byte by byte from timings.
bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // XOR leaves a nonzero bit wherever two bytes differ and OR keeps it, so the loop runs to the
    // end instead of leaving at the first difference.
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Walks the Cookie header part by part. In "a=1; cvx_studio=abc" the second part loses its leading
// space, the name matches and "abc" is returned. The first match wins, and a missing cookie gives
// an empty string.
std::string cookieValue(const httplib::Request& req, const std::string& name) {
    std::string header = req.get_header_value("Cookie");
    std::size_t pos = 0;
    while (pos < header.size()) {
        std::size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        std::string part = header.substr(pos, end - pos);
        std::size_t start = part.find_first_not_of(' ');
        if (start != std::string::npos) part = part.substr(start);
        // The '=' must follow the name directly, so a cookie called cvx_studio2 is not taken for
        // cvx_studio. The size test comes first and keeps part[name.size()] in range.
        if (part.size() > name.size() && part.compare(0, name.size(), name) == 0 &&
            part[name.size()] == '=')
            return part.substr(name.size() + 1);
        pos = end + 1;
    }
    return {};
}

json parseBody(const httplib::Request& req) {
    // The last argument makes the parser return a discarded value instead of throwing, so bad text
    // becomes a 400 here and not the 500 that route() gives to other exceptions.
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded()) throw Failure(400, "malformed JSON");
    if (!body.is_object()) throw Failure(400, "the body must be a JSON object");
    return body;
}

// The returned reference points into body, which must therefore outlive it.
const json& field(const json& body, const char* name) {
    auto it = body.find(name);
    if (it == body.end()) throw Failure(400, std::string("missing field '") + name + "'");
    return *it;
}

// The range is tested on 64 bits before the value is narrowed, so lo and hi must themselves fit in
// int32_t. A number written as 3.0 is refused, because the parser stores it as floating point.
int32_t intField(const json& body, const char* name, int64_t lo, int64_t hi) {
    const json& v = field(body, name);
    if (!v.is_number_integer())
        throw Failure(400, std::string("field '") + name + "' must be an integer");
    int64_t n = v.get<int64_t>();
    if (n < lo || n > hi)
        throw Failure(400, std::string("field '") + name + "' must be within " +
                               std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int32_t>(n);
}

// Only an absent field gets the fallback, which is not range-checked. A field that is present,
// even as null, has to pass intField.
int32_t intOr(const json& body, const char* name, int64_t lo, int64_t hi, int32_t fallback) {
    return body.contains(name) ? intField(body, name, lo, hi) : fallback;
}

bool boolField(const json& body, const char* name) {
    const json& v = field(body, name);
    if (!v.is_boolean())
        throw Failure(400, std::string("field '") + name + "' must be true or false");
    return v.get<bool>();
}

std::string stringField(const json& body, const char* name) {
    const json& v = field(body, name);
    if (!v.is_string()) throw Failure(400, std::string("field '") + name + "' must be a string");
    return v.get<std::string>();
}

double numberField(const json& body, const char* name) {
    const json& v = field(body, name);
    if (!v.is_number()) throw Failure(400, std::string("field '") + name + "' must be a number");
    double d = v.get<double>();
    // NaN would slip through the range tests in parsePoints, since each of those comparisons is
    // false for it, so it has to be stopped here.
    if (!std::isfinite(d)) throw Failure(400, std::string("field '") + name + "' must be finite");
    return d;
}

int32_t queryInt(const httplib::Request& req, const char* name, int64_t lo, int64_t hi) {
    if (!req.has_param(name)) throw Failure(400, std::string("missing parameter '") + name + "'");
    std::string text = req.get_param_value(name);
    std::size_t used = 0;
    long long n = 0;
    try {
        // stoll stops at the first character it cannot use and reports how many it consumed:
        // "12px" gives 2 of 4 and is refused below.
        n = std::stoll(text, &used);
    } catch (const std::exception&) {
        // Empty, non-numeric and overflowing text all make stoll throw; zero sends them to the
        // same 400 as trailing characters.
        used = 0;
    }
    if (used == 0 || used != text.size())
        throw Failure(400, std::string("parameter '") + name + "' must be an integer");
    if (n < lo || n > hi)
        throw Failure(400, std::string("parameter '") + name + "' must be within " +
                               std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int32_t>(n);
}

// A value that is no string becomes empty text, fails the size test and gets the same message.
// "#ff8000" returns 0xff8000, or 16744448, with red in bits 16 to 23.
int32_t parseColor(const json& v, const char* name) {
    std::string c = v.is_string() ? v.get<std::string>() : "";
    // The search starts at index 1 to skip the '#'. Six hex digits are all that stol then sees, so
    // a sign or a "0x" prefix cannot get in and the result fits in 24 bits.
    bool hex = c.size() == 7 && c[0] == '#' &&
               c.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!hex)
        throw Failure(400, std::string("field '") + name + "' must hold colours like #rrggbb");
    return static_cast<int32_t>(std::stol(c.substr(1), nullptr, 16));
}

// Starts from a default Brush and overwrites the fields that are present, so a request may send a
// partial brush. The caller passes the engine's dab limit as the largest size.
Brush parseBrush(const json& b, int32_t dabLimit) {
    if (!b.is_object()) throw Failure(400, "field 'brush' must be an object");
    Brush out;
    out.size = intOr(b, "size", 1, dabLimit, out.size);
    out.alpha = intOr(b, "alpha", 1, 100, out.alpha);
    out.density = intOr(b, "density", 0, 256, out.density);
    out.softness = intOr(b, "softness", 0, 255, out.softness);
    // The upper bound is the last index of the preset list; Studio::applyBrush indexes that list
    // without a check of its own.
    out.grit = intOr(b, "grit", 0, static_cast<int64_t>(gritPresets().size()) - 1, out.grit);
    out.gritSize = intOr(b, "gritSize", 1, 32, out.gritSize);
    if (b.contains("color")) {
        int32_t rgb = parseColor(field(b, "color"), "color");
        // Splits the packed colour: 0xff8000 gives red 255, green 128 and blue 0.
        out.red = (rgb >> 16) & 255;
        out.green = (rgb >> 8) & 255;
        out.blue = rgb & 255;
    }
    if (b.contains("banks")) {
        const json& banks = field(b, "banks");
        // The count must be exactly four, as the loop below reads indices 0 to 3. The banks stay
        // packed as 0xrrggbb here, and applyBrush takes them apart.
        if (!banks.is_array() || banks.size() != 4)
            throw Failure(400, "field 'banks' must be a list of four colours");
        for (int i = 0; i < 4; ++i)
            out.banks[i] = parseColor(banks[static_cast<std::size_t>(i)], "banks");
    }
    out.colorVary = intOr(b, "colorVary", 0, 255, out.colorVary);
    out.lumVary = intOr(b, "lumVary", 0, 256, out.lumVary);
    if (b.contains("mixMode")) {
        // The range is only a coarse limit; isMixMode decides whether the number exists.
        out.mixMode = intField(b, "mixMode", 0, 100000);
        if (!isMixMode(out.mixMode))
            throw Failure(400, "unknown mix mode " + std::to_string(out.mixMode));
    }
    out.mixAmount = intOr(b, "mixAmount", 0, 255, out.mixAmount);
    if (b.contains("eraser")) out.eraser = boolField(b, "eraser");
    if (b.contains("glaze")) out.glaze = boolField(b, "glaze");
    if (b.contains("pressure")) {
        std::string p = stringField(b, "pressure");
        if (p == "none")
            out.pressure = Pressure::None;
        else if (p == "size")
            out.pressure = Pressure::Size;
        else if (p == "alpha")
            out.pressure = Pressure::Alpha;
        else
            throw Failure(400, "field 'pressure' must be none, size or alpha");
    }
    // A percentage of the dab's side: Studio::strokePoints multiplies the side by it and divides
    // by 100 to get the distance between dabs.
    out.spacing = intOr(b, "spacing", 1, 200, out.spacing);
    return out;
}

// Checks the whole list before anything is painted, so one bad point refuses the request. A point
// without pressure counts as full pressure, one without time as time 0.
std::vector<Point> parsePoints(const json& body, int32_t width, int32_t height) {
    const json& list = field(body, "points");
    if (!list.is_array()) throw Failure(400, "field 'points' must be an array");
    if (list.size() > kMaxPoints) throw Failure(400, "too many points in one request");
    std::vector<Point> points;
    points.reserve(list.size());
    for (const json& p : list) {
        if (!p.is_object()) throw Failure(400, "every point must be an object");
        Point pt;
        pt.x = numberField(p, "x");
        pt.y = numberField(p, "y");
        pt.pressure = p.contains("pressure") ? numberField(p, "pressure") : 1.0;
        pt.time = p.contains("time") ? numberField(p, "time") : 0.0;
        // For a picture 800 wide, x may run from -8192 to 8992.
        if (pt.x < -kPointMargin || pt.x > width + kPointMargin || pt.y < -kPointMargin ||
            pt.y > height + kPointMargin)
            throw Failure(400, "a point lies far outside the picture");
        if (pt.pressure < 0 || pt.pressure > 1) throw Failure(400, "pressure must be within 0..1");
        points.push_back(pt);
    }
    return points;
}

// The form values of a menu row, each checked against its parameter.
MenuArgs parseMenuArgs(const json& body, const MenuEntry& entry) {
    MenuArgs args;
    // The entry's parameters drive the loop, so a body field that the entry does not name, such as
    // id, is ignored.
    for (const MenuParam& p : entry.params) {
        std::string name(p.name);
        if (p.kind == "int") {
            args.numbers[name] = intField(body, name.c_str(), p.min, p.max);
            continue;
        }
        // Any kind other than "int" is handled as a choice between texts.
        std::string value = stringField(body, name.c_str());
        if (!isMenuChoice(p, value))
            throw Failure(400,
                          "unknown " + std::string(entry.id) + " " + name + " '" + value + "'");
        args.choices[name] = value;
    }
    return args;
}

// Goes by the case-sensitive end of the name. The type has to be right because staticFile sends
// nosniff, which tells the browser not to work it out from the content.
const char* mimeType(const std::string& name) {
    auto ends = [&](const char* ext) {
        std::string e(ext);
        // The size test comes first because the subtraction would wrap around for a name shorter
        // than the extension.
        return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".png")) return "image/png";
    if (ends(".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

} // namespace

// The HTTP server together with what its handlers need. The handlers capture this, so the object
// must stay at one address, which the unique_ptr in Server sees to. worker and studio are held by
// reference and must outlive it.
struct Server::Impl {
    ServerOptions options;
    Worker& worker;
    Studio& studio;
    httplib::Server http;
    // Stays -1 until bind() succeeds.
    int port = -1;
    // Filled by bind(), once the port is known, with exact texts such as "localhost:8420". While
    // the set is empty, check() refuses each request.
    std::set<std::string> hosts;   // accepted Host headers
    std::set<std::string> origins; // accepted Origin headers
    // Written once in setup() and only read after that, so handlers on several threads may use it
    // without asking the worker.
    int32_t dabLimit = 0;

    Impl(const ServerOptions& o, Worker& w, Studio& s) : options(o), worker(w), studio(s) {}

    // Runs an engine operation on the worker and answers with the new state and the area of
    // the picture that changed.
    template <class Fn> void mutate(httplib::Response& res, Fn&& fn) {
        // The operation and the state are taken in one worker call; two calls would leave room for
        // another request in between. fn runs first, so the state describes the picture after the
        // change.
        json out = worker.call([&] {
            Rect dirty = fn();
            return json{{"state", studio.state()}, {"dirty", dirty.json()}};
        });
        sendJson(res, 200, out);
    }

    // Registers fn inside a wrapper that turns exceptions into JSON errors, so handlers can simply
    // throw. A method other than "GET" is registered as POST.
    void route(const char* method, const std::string& pattern,
               std::function<void(const httplib::Request&, httplib::Response&)> fn) {
        auto wrapped = [fn](const httplib::Request& req, httplib::Response& res) {
            try {
                fn(req, res);
            } catch (const Failure& f) {
                sendError(res, f.status, f.what());
            } catch (const std::bad_alloc&) {
                // Has to stand before std::exception, its base class, which would otherwise catch
                // it and answer 500 instead of 507.
                sendError(res, 507, "out of memory");
            } catch (const std::exception& e) {
                sendError(res, 500, e.what());
            }
        };
        if (std::string(method) == "GET")
            http.Get(pattern, wrapped);
        else
            http.Post(pattern, wrapped);
    }

    // Serves from webDir when it is set, reading the file anew for each request, and otherwise
    // from the embedded table. Returns false with res untouched if there is no such file. The name
    // is joined to webDir as it stands, so callers must pass a plain file name: one passes a
    // constant, the other a name whose pattern allows no slash.
    bool staticFile(const std::string& name, httplib::Response& res) {
        if (!options.webDir.empty()) {
            std::ifstream f(options.webDir + "/" + name, std::ios::binary);
            if (!f) return false;
            std::string body((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            res.set_content(body, mimeType(name));
        } else {
            const Asset* found = nullptr;
            for (std::size_t i = 0; i < kAssetCount; ++i)
                if (name == kAssets[i].name) found = &kAssets[i];
            if (!found) return false;
            res.set_content(reinterpret_cast<const char*>(found->data), found->size,
                            mimeType(name));
        }
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("X-Frame-Options", "DENY");
        // Scripts and styles must come as files from this server, so inline ones in the page are
        // blocked. Images may also come from blob: and data: URLs.
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; img-src 'self' blob: data:; connect-src 'self'");
        return true;
    }

    // Runs before routing. Handled ends the request with the answer already set here, Unhandled
    // lets it go on to its route.
    httplib::Server::HandlerResponse check(const httplib::Request& req, httplib::Response& res) {
        // A page reached under some other name that resolves to this address sends that name in
        // Host, and is refused here.
        if (!hosts.count(req.get_header_value("Host"))) {
            sendError(res, 403, "the Host header does not name this server");
            return httplib::Server::HandlerResponse::Handled;
        }
        // A missing Origin passes, because browsers leave it out of ordinary same-origin GET
        // requests.
        if (req.has_header("Origin") && !origins.count(req.get_header_value("Origin"))) {
            sendError(res, 403, "requests from other origins are refused");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The token may come in the cookie, in the header or, for "/" alone, in the URL. The last
        // way serves the first visit, when there is no cookie yet; the "/" handler then sets one.
        bool ok = sameText(cookieValue(req, kCookie), options.token) ||
                  sameText(req.get_header_value(kTokenHeader), options.token) ||
                  (req.path == "/" && sameText(req.get_param_value("token"), options.token));
        if (!ok) {
            sendError(res, 401, "a valid access token is needed");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }

    void setup() {
        // Asked through the worker like other uses of the studio, so the worker must already be
        // able to take calls when a Server is constructed.
        dabLimit = worker.call([&] { return studio.dabLimit(); });
        // The library answers a larger body with 413, which gets its JSON text from the error
        // handler below.
        http.set_payload_max_length(options.maxUpload);
        // A browser keeps several connections open per page and each one holds a thread
        // while it lives, so the pool is wider than the default.
        http.new_task_queue = [] { return new httplib::ThreadPool(32); };
        http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            return check(req, res);
        });
        http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            // The library calls this for error answers in general, including those sendError has
            // already filled; their message must not be replaced.
            if (!res.body.empty()) return;
            std::string message = res.status == 413   ? "the request body is too large"
                                  : res.status == 404 ? "not found"
                                                      : "request refused";
            res.set_content(json{{"error", message}}.dump(), "application/json");
        });
        // The last resort for what leaves a wrapped handler in spite of the catch clauses in
        // route(), such as an exception not derived from std::exception. Its content is unknown,
        // hence the fixed text.
        http.set_exception_handler(
            [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
                sendError(res, 500, "internal error");
            });

        route("GET", "/", [this](const httplib::Request& req, httplib::Response& res) {
            staticFile("index.html", res);
            // The cookie lets the requests that follow do without a token in the URL. HttpOnly
            // hides it from the page's scripts, and SameSite=Strict keeps it off requests started
            // by other sites.
            if (req.has_param("token"))
                res.set_header("Set-Cookie", std::string(kCookie) + "=" + options.token +
                                                 "; Path=/; HttpOnly; SameSite=Strict");
        });
        route("GET", "/api/catalogue", [this](const httplib::Request&, httplib::Response& res) {
            // Needs no worker call: catalogue() is static, and the engine's lists were loaded when
            // the Studio was constructed.
            sendJson(res, 200, Studio::catalogue(dabLimit));
        });
        route("GET", "/api/state", [this](const httplib::Request&, httplib::Response& res) {
            sendJson(res, 200, worker.call([&] { return studio.state(); }));
        });

        route("POST", "/api/stroke/begin",
              [this](const httplib::Request& req, httplib::Response& res) {
                  json body = parseBody(req);
                  Brush brush = parseBrush(field(body, "brush"), dabLimit);
                  // The id is what later points and end requests must carry.
                  int64_t id = worker.call([&] { return studio.beginStroke(brush); });
                  sendJson(res, 200, {{"stroke", id}});
              });
        route("POST", "/api/stroke/points",
              [this](const httplib::Request& req, httplib::Response& res) {
                  json body = parseBody(req);
                  int64_t id = intField(body, "stroke", 1, INT32_MAX);
                  // The size is fetched in a call of its own, because the points are parsed
                  // outside the worker. If the picture is resized before the second call, the
                  // points were merely checked against the old size; strokePoints clips its result
                  // to the size it finds.
                  auto [w, h] =
                      worker.call([&] { return std::pair(studio.width(), studio.height()); });
                  std::vector<Point> points = parsePoints(body, w, h);
                  Rect dirty = worker.call([&] { return studio.strokePoints(id, points); });
                  sendJson(res, 200, {{"dirty", dirty.json()}});
              });
        route("POST", "/api/stroke/end",
              [this](const httplib::Request& req, httplib::Response& res) {
                  json body = parseBody(req);
                  int64_t id = intField(body, "stroke", 1, INT32_MAX);
                  mutate(res, [&] { return studio.endStroke(id); });
              });

        route("GET", "/api/view", [this](const httplib::Request& req, httplib::Response& res) {
            Rect r;
            // Negative x and y are allowed, since Studio::view clips the rectangle to the picture.
            r.x = queryInt(req, "x", -kMaxSide, kMaxSide);
            r.y = queryInt(req, "y", -kMaxSide, kMaxSide);
            r.w = queryInt(req, "w", 1, kMaxSide);
            r.h = queryInt(req, "h", 1, kMaxSide);
            Zoom zoom;
            if (!parseZoom(req.has_param("zoom") ? req.get_param_value("zoom") : "1", zoom))
                throw Failure(400, "unknown zoom level");
            Pixels px = worker.call([&] { return studio.view(r, zoom); });
            // The body is bare RGBA, so the headers must describe it: X-View-Rect is the clipped
            // area in picture pixels, X-View-Size the size after zooming. A 100 by 50 area at zoom
            // 1/2 gives a size of 50,25 and 5000 bytes.
            res.set_header("X-View-Rect",
                           std::to_string(px.rect.x) + "," + std::to_string(px.rect.y) + "," +
                               std::to_string(px.rect.w) + "," + std::to_string(px.rect.h));
            res.set_header("X-View-Size",
                           std::to_string(px.width) + "," + std::to_string(px.height));
            res.set_header("Cache-Control", "no-store");
            res.set_content(std::move(px.rgba), "application/octet-stream");
        });

        route("POST", "/api/undo", [this](const httplib::Request&, httplib::Response& res) {
            mutate(res, [&] { return studio.undo(); });
        });
        route("POST", "/api/redo", [this](const httplib::Request&, httplib::Response& res) {
            mutate(res, [&] { return studio.redo(); });
        });

        route("POST", "/api/layer/add", [this](const httplib::Request&, httplib::Response& res) {
            mutate(res, [&] {
                studio.addLayer();
                // An empty Rect is sent as null, meaning that no area has to be redrawn.
                return Rect{};
            });
        });
        // Layer operations that take one slot, and whether the picture is redrawn after them.
        struct SlotRoute {
            const char* path;
            void (Studio::*op)(int32_t slot);
            bool redraw;
        };
        // Must be static: the handlers below keep a reference to their row and use it long after
        // setup() has returned.
        static const SlotRoute kSlotRoutes[] = {
            {"/api/layer/delete", &Studio::deleteLayer, true},
            {"/api/layer/select", &Studio::selectLayer, false},
            {"/api/layer/merge-down", &Studio::mergeDown, true},
        };
        for (const SlotRoute& r : kSlotRoutes)
            route("POST", r.path, [this, &r](const httplib::Request& req, httplib::Response& res) {
                int32_t slot = intField(parseBody(req), "slot", 0, kLayerSlots - 1);
                mutate(res, [&] {
                    (studio.*r.op)(slot);
                    return r.redraw ? studio.whole() : Rect{};
                });
            });
        route("POST", "/api/layer/swap",
              [this](const httplib::Request& req, httplib::Response& res) {
                  json body = parseBody(req);
                  int32_t a = intField(body, "a", 0, kLayerSlots - 1),
                          b = intField(body, "b", 0, kLayerSlots - 1);
                  mutate(res, [&] {
                      studio.swapLayers(a, b);
                      return studio.whole();
                  });
              });
        route("POST", "/api/layer/options",
              [this](const httplib::Request& req, httplib::Response& res) {
                  json body = parseBody(req);
                  int32_t slot = intField(body, "slot", 0, kLayerSlots - 1);
                  // Fields missing from the request stay unset and leave the layer's value alone.
                  // All of them are checked before mutate(), so a bad one changes nothing.
                  LayerOptions o;
                  if (body.contains("visible")) o.visible = boolField(body, "visible");
                  if (body.contains("alphaLock")) o.alphaLock = boolField(body, "alphaLock");
                  if (body.contains("opacity")) o.opacity = intField(body, "opacity", 0, 100);
                  if (body.contains("blend")) {
                      o.blend = stringField(body, "blend");
                      if (!isBlendMode(*o.blend))
                          throw Failure(400, "unknown blend mode '" + *o.blend + "'");
                  }
                  if (body.contains("name")) {
                      o.name = stringField(body, "name");
                      // Counts bytes, not characters: a name of two-byte UTF-8 letters may hold 50
                      // of them.
                      if (o.name->size() > 100) throw Failure(400, "the layer name is too long");
                  }
                  mutate(res, [&] {
                      studio.setLayerOptions(slot, o);
                      return studio.whole();
                  });
              });

        route("POST", "/api/new", [this](const httplib::Request& req, httplib::Response& res) {
            json body = parseBody(req);
            int32_t w = intField(body, "width", 1, kMaxSide),
                    h = intField(body, "height", 1, kMaxSide);
            mutate(res, [&] {
                studio.newPicture(w, h);
                return Rect{0, 0, w, h};
            });
        });
        route("POST", "/api/open", [this](const httplib::Request& req, httplib::Response& res) {
            // A missing parameter reads as empty text and gets the same 400 as an unknown value.
            // The body here is the image file itself, not JSON.
            std::string as = req.get_param_value("as");
            if (as != "layer" && as != "picture")
                throw Failure(400, "parameter 'as' must be layer or picture");
            if (req.body.empty()) throw Failure(400, "the upload is empty");
            mutate(res, [&] {
                studio.open(req.body, as == "layer");
                return studio.whole();
            });
        });
        route("GET", "/api/save", [this](const httplib::Request& req, httplib::Response& res) {
            std::string format = req.get_param_value("format");
            if (format != "png" && format != "jpeg")
                throw Failure(400, "parameter 'format' must be png or jpeg");
            std::string bytes = worker.call([&] { return studio.save(format); });
            res.set_header("Content-Disposition", std::string("attachment; filename=\"picture.") +
                                                      (format == "png" ? "png" : "jpg") + "\"");
            res.set_header("Cache-Control", "no-store");
            res.set_content(std::move(bytes), format == "png" ? "image/png" : "image/jpeg");
        });
        route("POST", "/api/menu", [this](const httplib::Request& req, httplib::Response& res) {
            json body = parseBody(req);
            std::string id = stringField(body, "id");
            const MenuEntry* entry = findMenuEntry(id);
            if (!entry) throw Failure(404, "unknown menu entry " + id);
            // The values are checked against the entry first, so runMenu gets each listed
            // parameter present and within its limits.
            MenuArgs args = parseMenuArgs(body, *entry);
            mutate(res, [&] {
                studio.runMenu(*entry, args);
                return studio.whole();
            });
        });
        route("GET", "/api/layer-pixels",
              [this](const httplib::Request& req, httplib::Response& res) {
                  int32_t slot = queryInt(req, "slot", 0, kLayerSlots - 1);
                  // No header gives the size: the length is width times height times 4, with the
                  // picture's size as /api/state reports it.
                  std::string rgba = worker.call([&] { return studio.layerPixels(slot); });
                  res.set_header("Cache-Control", "no-store");
                  res.set_content(std::move(rgba), "application/octet-stream");
              });
        // Matches one path segment with a single dot and a known extension, so the /api/ paths do
        // not fall in here. matches[1] is the whole file name, matches[2] just the extension.
        route("GET", R"(/([A-Za-z0-9_-]+\.(js|css|html|png|svg)))",
              [this](const httplib::Request& req, httplib::Response& res) {
                  if (!staticFile(req.matches[1], res)) sendError(res, 404, "not found");
              });
    }
};

Server::Server(const ServerOptions& options, Worker& worker, Studio& studio)
    : impl_(std::make_unique<Impl>(options, worker, studio)) {
    impl_->setup();
}

// Defined here because the unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
Server::~Server() = default;

int Server::bind() {
    Impl& s = *impl_;
    // bind_to_any_port returns the port the system picked, or a negative number. bind_to_port only
    // tells whether it worked, so the requested number is used.
    if (s.options.port == 0) {
        s.port = s.http.bind_to_any_port(s.options.host);
    } else {
        s.port = s.http.bind_to_port(s.options.host, s.options.port) ? s.options.port : -1;
    }
    if (s.port < 0) return -1;
    std::string p = ":";
    p += std::to_string(s.port);
    std::vector<std::string> names = {s.options.host};
    if (s.options.host == "127.0.0.1" || s.options.host == "localhost") {
        names = {"127.0.0.1", "localhost"};
    }
    for (const std::string& n : names) {
        s.hosts.insert(n + p);
        s.origins.insert("http://" + n + p);
    }
    return s.port;
}

// Needs a successful bind() first. It blocks the calling thread, so stop() has to be called from
// elsewhere.
void Server::run() {
    impl_->http.listen_after_bind();
}

void Server::stop() {
    impl_->http.stop();
}

} // namespace studio
