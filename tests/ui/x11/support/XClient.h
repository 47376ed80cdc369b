// A second client of the X server for the tests that look at the real
// windows as a window manager or a compositing manager sees them.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace zarnu::test {

class XClient {
  public:
    XClient() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XClient() { xcb_disconnect(connection_); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool Connected() const { return xcb_connection_has_error(connection_) == 0; }

    // The 32-bit words of a window's property, none when it has none.
    std::vector<std::uint32_t> Words(xcb_window_t window, const char* property) {
        const xcb_get_property_cookie_t cookie = xcb_get_property(
            connection_, 0, window, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
        std::vector<std::uint32_t> words;
        if (reply != nullptr && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            words.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
        return words;
    }

    // The window's _NET_WM_WINDOW_OPACITY (0 .. 0xffffffff), nothing when it has none.
    std::optional<std::uint32_t> Opacity(xcb_window_t window) {
        const std::vector<std::uint32_t> words = Words(window, "_NET_WM_WINDOW_OPACITY");
        if (words.size() != 1)
            return std::nullopt;
        return words.front();
    }

    // Whether the window exists (still).
    bool Exists(xcb_window_t window) {
        xcb_get_geometry_reply_t* reply =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        free(reply);
        return reply != nullptr;
    }

    // A window that no window manager handles: a menu or a tooltip.
    bool OverrideRedirect(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool overrides = reply != nullptr && reply->override_redirect != 0;
        free(reply);
        return overrides;
    }

    // Asks the window to close as a window manager's close box does
    // (WM_DELETE_WINDOW).
    void RequestClose(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = Atom("WM_PROTOCOLS");
        message.data.data32[0] = Atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

  private:
    xcb_atom_t Atom(const char* name) {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return atom;
    }

    xcb_connection_t* connection_;
};

} // namespace zarnu::test
