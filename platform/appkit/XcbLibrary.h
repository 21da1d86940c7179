#pragma once

#include <xcb/randr.h>
#include <xcb/xcb.h>
// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <memory>

namespace platform {

// Every entry point of the X client libraries that our X11 code calls, by library, as
// LIBRARY(soname field) followed by that library's ENTRY(name)s; data symbols (an extension's id)
// are entries too.
#define PLATFORM_XCB_LIBRARY_ENTRIES(LIBRARY, ENTRY)                                                   \
    LIBRARY(xcb)                                                                                       \
    ENTRY(xcb_change_property) ENTRY(xcb_change_window_attributes)                                     \
    ENTRY(xcb_change_window_attributes_checked) ENTRY(xcb_clear_area) ENTRY(xcb_configure_window)      \
    ENTRY(xcb_connect) ENTRY(xcb_connection_has_error) ENTRY(xcb_create_colormap) ENTRY(xcb_create_gc) \
    ENTRY(xcb_create_window) ENTRY(xcb_depth_next) ENTRY(xcb_depth_visuals_iterator)                   \
    ENTRY(xcb_destroy_window) ENTRY(xcb_destroy_window_checked) ENTRY(xcb_discard_reply)               \
    ENTRY(xcb_disconnect) ENTRY(xcb_flush) ENTRY(xcb_format_next) ENTRY(xcb_free_colormap)             \
    ENTRY(xcb_free_gc) ENTRY(xcb_generate_id) ENTRY(xcb_get_atom_name) ENTRY(xcb_get_atom_name_name)   \
    ENTRY(xcb_get_atom_name_name_length) ENTRY(xcb_get_atom_name_reply) ENTRY(xcb_get_extension_data)  \
    ENTRY(xcb_get_file_descriptor) ENTRY(xcb_get_image) ENTRY(xcb_get_image_data)                      \
    ENTRY(xcb_get_image_data_length) ENTRY(xcb_get_image_reply) ENTRY(xcb_get_input_focus)             \
    ENTRY(xcb_get_input_focus_reply) ENTRY(xcb_get_maximum_request_length) ENTRY(xcb_get_property)     \
    ENTRY(xcb_get_property_reply) ENTRY(xcb_get_property_value) ENTRY(xcb_get_property_value_length)   \
    ENTRY(xcb_get_selection_owner) ENTRY(xcb_get_selection_owner_reply) ENTRY(xcb_get_setup)           \
    ENTRY(xcb_get_window_attributes) ENTRY(xcb_get_window_attributes_reply) ENTRY(xcb_grab_key_checked) \
    ENTRY(xcb_grab_keyboard) ENTRY(xcb_grab_pointer) ENTRY(xcb_intern_atom) ENTRY(xcb_intern_atom_reply) \
    ENTRY(xcb_map_window) ENTRY(xcb_poll_for_event) ENTRY(xcb_poll_for_queued_event) ENTRY(xcb_put_image) \
    ENTRY(xcb_request_check) ENTRY(xcb_screen_allowed_depths_iterator) ENTRY(xcb_screen_next)          \
    ENTRY(xcb_send_event) ENTRY(xcb_setup_pixmap_formats_iterator) ENTRY(xcb_setup_roots_iterator)     \
    ENTRY(xcb_translate_coordinates) ENTRY(xcb_translate_coordinates_reply) ENTRY(xcb_ungrab_key)      \
    ENTRY(xcb_ungrab_keyboard) ENTRY(xcb_ungrab_pointer) ENTRY(xcb_unmap_window) ENTRY(xcb_visualtype_next) \
    LIBRARY(randr)                                                                                     \
    ENTRY(xcb_randr_id) ENTRY(xcb_randr_get_monitors) ENTRY(xcb_randr_get_monitors_monitors_iterator)  \
    ENTRY(xcb_randr_get_monitors_reply) ENTRY(xcb_randr_monitor_info_next) ENTRY(xcb_randr_query_version) \
    ENTRY(xcb_randr_query_version_reply)                                                               \
    LIBRARY(xkb)                                                                                       \
    ENTRY(xcb_xkb_id) ENTRY(xcb_xkb_get_state) ENTRY(xcb_xkb_get_state_reply)                          \
    ENTRY(xcb_xkb_per_client_flags) ENTRY(xcb_xkb_select_events)                                       \
    LIBRARY(xkbcommon)                                                                                 \
    ENTRY(xkb_context_new) ENTRY(xkb_context_unref) ENTRY(xkb_keymap_unref)                            \
    ENTRY(xkb_state_key_get_one_sym) ENTRY(xkb_state_key_get_utf8) ENTRY(xkb_state_unref)              \
    ENTRY(xkb_state_update_mask)                                                                       \
    LIBRARY(xkbcommonX11)                                                                              \
    ENTRY(xkb_x11_get_core_keyboard_device_id) ENTRY(xkb_x11_keymap_new_from_device)                   \
    ENTRY(xkb_x11_setup_xkb_extension) ENTRY(xkb_x11_state_new_from_device)

// The X client libraries (xcb and its RandR and XKB extensions, xkbcommon), opened with dlopen the
// first time a process connects to an X display, so that a process without one never maps them.
// Each member is the entry point of the same name, typed from its header; a data symbol's member
// is its address (`xcb().xcb_randr_id` where a linked program writes `&xcb_randr_id`):
//
//     xcb().xcb_map_window(connection->connection(), window);
//
// The libraries are opened once and never closed. Any thread; the entry points keep the threading
// rules of the code that calls them.
struct XcbLibrary {
    // Which file each library is opened from.
    struct Sonames {
        const char* xcb = "libxcb.so.1";
        const char* randr = "libxcb-randr.so.0";
        const char* xkb = "libxcb-xkb.so.1";
        const char* xkbcommon = "libxkbcommon.so.0";
        const char* xkbcommonX11 = "libxkbcommon-x11.so.0";
    };

    // The process's table, opened from the standard sonames on the first call; none when a library
    // or entry point is missing (said once in the log: the process goes on without an X display).
    static const XcbLibrary* shared();
    // A table opened from `sonames`; none, with one log line naming the library or entry point that
    // is missing and dlerror's reason, when one is (what it opened is closed again).
    static std::unique_ptr<XcbLibrary> open(const Sonames& sonames);

#define PLATFORM_XCB_NO_LIBRARY(library)
#define PLATFORM_XCB_MEMBER(name) decltype(&::name) name = nullptr;
    PLATFORM_XCB_LIBRARY_ENTRIES(PLATFORM_XCB_NO_LIBRARY, PLATFORM_XCB_MEMBER)
#undef PLATFORM_XCB_MEMBER
#undef PLATFORM_XCB_NO_LIBRARY
};

// The shared table, for code that holds an XcbConnection (which exists only once the table is
// open); a fault (abort) when it is not.
const XcbLibrary& xcb();

}
