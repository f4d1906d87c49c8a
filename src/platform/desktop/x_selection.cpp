// CLIPBOARD: the requesting side (paste) and the owning side (the helper's server).
#include "platform/desktop/x_selection.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>

namespace cvx::platform {

namespace {

// Frees XCB replies and events alike, as both are malloc blocks owned by the caller.
struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;
using Event = Reply<xcb_generic_event_t>;

// Costs one round trip to the server. The 0 argument makes the server create an atom that does not
// exist yet, so XCB_ATOM_NONE comes back only when the request failed.
xcb_atom_t atom(xcb_connection_t* c, const char* name) noexcept {
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string atomName(xcb_connection_t* c, xcb_atom_t a) {
    Reply<xcb_get_atom_name_reply_t> r(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr));
    if (!r) return {};
    // The name in the reply has no terminating NUL, so the string must be built from its length.
    return std::string(xcb_get_atom_name_name(r.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(r.get())));
}

// The next event, waiting at most `ms` milliseconds for one; null on timeout or a lost
// connection.
Event nextEvent(xcb_connection_t* c, int ms) noexcept {
    // The deadline is fixed once, so interrupted or fruitless waits do not extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Polling comes before the error and time checks, so an event already queued is still
        // returned after the time has run out, or when ms is 0.
        if (xcb_generic_event_t* e = xcb_poll_for_event(c)) return Event(e);
        if (xcb_connection_has_error(c)) return nullptr;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return nullptr;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        // A signal only interrupts the wait. The loop goes round again with the time that is left.
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return nullptr;
    }
}

inline uint8_t kind(const xcb_generic_event_t* e) noexcept {
    // The top bit marks events sent by another client with SendEvent. SelectionNotify comes that
    // way, as 159 (31 + 128), and must still compare equal to 31.
    return e->response_type & 0x7F;
}

// The requesting client's window and property.
struct Requestor {
    // Borrowed from the XConnection, which closes it.
    xcb_connection_t* c;
    xcb_window_t window = XCB_NONE;
    xcb_atom_t property = XCB_ATOM_NONE, clipboard = XCB_ATOM_NONE, incr = XCB_ATOM_NONE;
    // Limits each wait for an event, not the whole transfer, so a slow owner that keeps sending is
    // not cut off.
    int idleMs;

    // Converts CLIPBOARD to `target` into our property and reads the result (whole or in
    // pieces) into out, up to maxBytes.
    bool fetch(xcb_atom_t target, std::size_t maxBytes, std::vector<uint8_t>& out,
               xcb_atom_t* type = nullptr) {
        out.clear();
        xcb_convert_selection(c, window, clipboard, target, property, XCB_CURRENT_TIME);
        // nextEvent does not flush, so without this the request could stay in the output buffer
        // while we wait for its answer.
        xcb_flush(c);
        for (;;) {
            Event e = nextEvent(c, idleMs);
            if (!e) return false;
            // Other events are dropped here. One of them is the notice for the owner's INCR
            // announcement, which arrives before SelectionNotify and so is not taken for the first
            // piece below.
            if (kind(e.get()) != XCB_SELECTION_NOTIFY) continue;
            auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e.get());
            if (n->requestor != window || n->selection != clipboard) continue;
            // The owner signals a refused conversion by naming no property.
            if (n->property == XCB_ATOM_NONE) return false;
            break;
        }
        xcb_atom_t got = XCB_ATOM_NONE;
        // Taking the value also deletes the property. For an INCR announcement, that deletion is
        // what tells the owner to send the first piece.
        if (!take(out, maxBytes, &got)) return false;
        if (type) *type = got;
        if (got != incr) return true;
        // In pieces: each new value of the property is the next piece; an empty one ends.
        out.clear();
        for (;;) {
            Event e = nextEvent(c, idleMs);
            if (!e) return false;
            if (kind(e.get()) != XCB_PROPERTY_NOTIFY) continue;
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e.get());
            // Our own deletions raise PropertyNotify too, with the state XCB_PROPERTY_DELETE, and
            // are skipped here.
            if (p->window != window || p->atom != property || p->state != XCB_PROPERTY_NEW_VALUE)
                continue;
            // The size before and after tells an empty piece from a full one. Pieces of 65536,
            // 1000 and 0 bytes leave 66536 in out and end on the third.
            const std::size_t before = out.size();
            if (!take(out, maxBytes, nullptr)) return false;
            if (out.size() == before) return true;
        }
    }

    // Appends the property's value to out and deletes it.
    bool take(std::vector<uint8_t>& out, std::size_t maxBytes, xcb_atom_t* type) {
        // The 1 asks the server to delete the property once it is read. The length counts 4-byte
        // units, so UINT32_MAX / 4 asks for the whole value in one reply.
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c,
            xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
            nullptr));
        if (!r) return false;
        if (type) *type = r->type;
        const std::size_t n = static_cast<std::size_t>(xcb_get_property_value_length(r.get()));
        // Never wraps, because out starts empty and this check keeps it within maxBytes. With a
        // limit of 100 and 80 bytes held, 20 more are accepted and 21 are refused.
        if (n > maxBytes - out.size()) return false;
        const auto* v = static_cast<const uint8_t*>(xcb_get_property_value(r.get()));
        out.insert(out.end(), v, v + n);
        xcb_flush(c);
        return true;
    }
};

} // namespace

bool readClipboardImage(const XConnection& x, int idleMs, std::size_t maxBytes,
                        std::vector<uint8_t>& out) noexcept {
    out.clear();
    if (!x) return false;
    xcb_connection_t* c = x.get();
    try {
        Requestor q{c, XCB_NONE, XCB_ATOM_NONE, XCB_ATOM_NONE, XCB_ATOM_NONE, idleMs};
        q.clipboard = atom(c, "CLIPBOARD");
        Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, q.clipboard), nullptr));
        // With no owner there is nobody to convert for, so this ends before a window is made.
        if (!owner || owner->owner == XCB_NONE) return false;
        q.property = atom(c, "CORVEX_PASTE");
        q.incr = atom(c, "INCR");
        const xcb_atom_t targets = atom(c, "TARGETS");
        q.window = xcb_generate_id(c);
        // Without this event mask the window would get no PropertyNotify, and a transfer in pieces
        // would time out.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, q.window, x.root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);

        std::vector<uint8_t> list;
        xcb_atom_t type = XCB_ATOM_NONE;
        // The list of targets has its own limit of 1 MiB, independent of maxBytes, and must be
        // typed as atoms to be read as such.
        if (!q.fetch(targets, 1 << 20, list, &type) || type != XCB_ATOM_ATOM) return false;
        // Atoms are 4 bytes each, and leftover bytes are ignored: 10 bytes give 2 atoms.
        const std::size_t count = list.size() / 4;
        std::vector<xcb_atom_t> offered(count);
        std::memcpy(offered.data(), list.data(), count * 4);

        // Preference: PNG, the bitmap names, then any other image type.
        const char* named[] = {"image/png", "image/bmp", "image/x-bmp", "image/x-ms-bmp"};
        xcb_atom_t chosen = XCB_ATOM_NONE;
        for (const char* name : named) {
            const xcb_atom_t a = atom(c, name);
            for (xcb_atom_t o : offered)
                if (a != XCB_ATOM_NONE && o == a) chosen = a;
            // Stopping at the first name found is what makes the order of the array a preference.
            if (chosen != XCB_ATOM_NONE) break;
        }
        // Runs only if no listed name matched, since each name costs a round trip. Searching
        // backwards from position 0 makes rfind a test for the prefix.
        for (std::size_t i = 0; chosen == XCB_ATOM_NONE && i < count; ++i)
            if (atomName(c, offered[i]).rfind("image/", 0) == 0) chosen = offered[i];
        if (chosen == XCB_ATOM_NONE) return false;
        // An empty value counts as a failure, so true means out holds data.
        const bool ok = q.fetch(chosen, maxBytes, out) && !out.empty();
        xcb_destroy_window(c, q.window);
        xcb_flush(c);
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        if (!ok) std::vector<uint8_t>().swap(out);
        return ok;
    } catch (...) {
        std::vector<uint8_t>().swap(out);
        return false;
    }
}

// ---- Serving ----

namespace {

constexpr std::size_t kWhole = 256 * 1024; // larger values go in pieces
constexpr std::size_t kPiece = 64 * 1024;

// One transfer in pieces: the requestor's window and property, and how far it got.
struct Piecewise {
    xcb_window_t window;
    xcb_atom_t property;
    xcb_atom_t type;
    // Points into the encoded array of serveClipboardImage, which outlives every transfer and is
    // not changed once filled.
    const std::vector<uint8_t>* data;
    std::size_t sent;
    // Set when the empty closing piece is written. The entry then stays until the requestor
    // deletes that piece as well.
    bool finished;
};

} // namespace

bool serveClipboardImage(const XConnection& x, ImageEncoder encode, void* context,
                         void (*owned)(void*), void* ownedContext) noexcept {
    if (!x) return false;
    xcb_connection_t* c = x.get();
    try {
        const xcb_atom_t clipboard = atom(c, "CLIPBOARD"), targets = atom(c, "TARGETS"),
                         timestamp = atom(c, "TIMESTAMP"), incr = atom(c, "INCR"),
                         png = atom(c, "image/png"), bmp = atom(c, "image/bmp"),
                         stamp = atom(c, "CORVEX_STAMP");
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, x.root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        // A server time for the ownership: the time of a change to our own property.
        xcb_change_property(c, XCB_PROP_MODE_APPEND, w, stamp, XCB_ATOM_INTEGER, 32, 0, nullptr);
        // Sends the append. Even with no data it raises a PropertyNotify, and the loop below takes
        // the server time from it.
        xcb_flush(c);
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        for (;;) {
            Event e = nextEvent(c, 5000);
            if (!e) return false;
            if (kind(e.get()) == XCB_PROPERTY_NOTIFY) {
                time = reinterpret_cast<xcb_property_notify_event_t*>(e.get())->time;
                break;
            }
        }
        // The server ignores this request if the time is older than the last ownership change, and
        // reports nothing. Hence the query that follows.
        xcb_set_selection_owner(c, w, clipboard, time);
        Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
        if (!owner || owner->owner != w) return false;
        if (owned) owned(ownedContext);

        std::vector<uint8_t> encoded[2];
        // Kept apart from the encoded bytes so that an encoder that failed is not called again at
        // each request.
        bool tried[2] = {false, false};
        std::vector<Piecewise> pieces;
        // The server states its limit in 4-byte units: 65535 means 262140 bytes.
        const std::size_t maxRequest = std::size_t{xcb_get_maximum_request_length(c)} * 4;
        // Leaves 1024 bytes for the request around the data. A limit of 262140 leaves 261116, so
        // kPiece decides and a piece is 65536 bytes.
        const std::size_t piece = std::min(kPiece, maxRequest > 1024 ? maxRequest - 1024 : 1024);

        for (;;) {
            Event e(xcb_wait_for_event(c));
            if (!e) return true; // connection lost
            const uint8_t k = kind(e.get());
            if (k == XCB_SELECTION_CLEAR) {
                auto* sc = reinterpret_cast<xcb_selection_clear_event_t*>(e.get());
                if (sc->selection == clipboard) return true;
                continue;
            }
            if (k == XCB_PROPERTY_NOTIFY) {
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e.get());
                // A deletion means that the requestor has read the last piece and wants the next.
                // Our own writes to its property report a new value and are passed over.
                if (p->state != XCB_PROPERTY_DELETE) continue;
                for (auto it = pieces.begin(); it != pieces.end(); ++it) {
                    if (it->window != p->window || it->property != p->atom) continue;
                    if (it->finished) {
                        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
                        xcb_change_window_attributes(c, it->window, XCB_CW_EVENT_MASK, &none);
                        // Erasing invalidates the iterator, so the loop must be left afterwards,
                        // as the break below does.
                        pieces.erase(it);
                    } else {
                        // For 300000 bytes in pieces of 65536, four full pieces are followed by
                        // one of 37856. Then n is 0, and the empty property written tells the
                        // requestor that the data are complete.
                        const std::size_t n = std::min(piece, it->data->size() - it->sent);
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, it->window, it->property,
                                            it->type, 8, static_cast<uint32_t>(n),
                                            it->data->data() + it->sent);
                        it->sent += n;
                        if (n == 0) it->finished = true;
                    }
                    xcb_flush(c);
                    break;
                }
                continue;
            }
            // Errors from unchecked requests also arrive here, with kind 0, for example when a
            // requestor's window is gone. They are passed over and serving continues.
            if (k != XCB_SELECTION_REQUEST) continue;
            auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e.get());
            xcb_selection_notify_event_t reply{};
            reply.response_type = XCB_SELECTION_NOTIFY;
            reply.time = r->time;
            reply.requestor = r->requestor;
            reply.selection = r->selection;
            reply.target = r->target;
            // Older clients may name no property. By convention the target atom then serves as the
            // property name.
            const xcb_atom_t property = r->property != XCB_ATOM_NONE ? r->property : r->target;
            // Stands for a refusal until a branch below has written the data, so unknown targets
            // and failed encodings are answered too.
            reply.property = XCB_ATOM_NONE;
            if (r->selection != clipboard) {
            } else if (r->target == targets) {
                const xcb_atom_t list[] = {targets, timestamp, png, bmp};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM,
                                    32, 4, list);
                reply.property = property;
            } else if (r->target == timestamp) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property,
                                    XCB_ATOM_INTEGER, 32, 1, &time);
                reply.property = property;
            } else if (r->target == png || r->target == bmp) {
                const int i = r->target == png ? 0 : 1;
                if (!tried[i]) {
                    tried[i] = true;
                    if (!encode(context, i == 0 ? ImageFormat::PNG : ImageFormat::BMP, encoded[i]))
                        std::vector<uint8_t>().swap(encoded[i]);
                }
                const std::vector<uint8_t>& data = encoded[i];
                // Going whole needs both a modest size and room in a single request, with 64 bytes
                // spare for its header.
                if (!data.empty() && data.size() <= kWhole && data.size() + 64 <= maxRequest) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, r->target,
                                        8, static_cast<uint32_t>(data.size()), data.data());
                    reply.property = property;
                } else if (!data.empty()) {
                    // In pieces: announce the size, then send a piece each time the
                    // requestor deletes the property.
                    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    // Must come before the property is written, or the requestor's first deletion
                    // could go unseen and the transfer would never start.
                    xcb_change_window_attributes(c, r->requestor, XCB_CW_EVENT_MASK, &events);
                    const uint32_t size =
                        static_cast<uint32_t>(std::min<std::size_t>(data.size(), UINT32_MAX));
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, incr, 32,
                                        1, &size);
                    pieces.push_back({r->requestor, property, r->target, &data, 0, false});
                    reply.property = property;
                }
            }
            // Sent after the property is written, because the requestor reads it as soon as this
            // arrives.
            xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&reply));
            xcb_flush(c);
        }
    } catch (...) {
        return false;
    }
}

} // namespace cvx::platform
