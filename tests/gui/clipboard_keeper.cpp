// A minimal clipboard manager for the clipboard test (the freedesktop clipboard manager
// protocol): it owns CLIPBOARD_MANAGER; when a program that ends asks it to SAVE_TARGETS,
// it copies the CLIPBOARD's UTF-8 text, answers, and from then on owns the CLIPBOARD and
// hands that text to whoever asks. Prints "ready" once it is the manager, and ends after
// `seconds` (default 30) or when killed.
//   clipboard_keeper [seconds]
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
xcb_connection_t *connection;
xcb_window_t window;

// Interns the name, creating the atom if the server lacks it, and waits for the reply, so each
// call costs one round trip. A failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t result = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Answers a selection request by echoing its time, selection and target, so the requestor can
// match the answer. XCB_ATOM_NONE as `property` means refusal; with any other value the data must
// already have been written there. The empty event mask sends the event to the client that created
// the requestor window.
void notify(const xcb_selection_request_event_t *request, xcb_atom_t property)
{
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request->time;
    event.requestor = request->requestor;
    event.selection = request->selection;
    event.target = request->target;
    event.property = property;
    xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}
} // namespace

int main(int argc, char **argv)
{
    // Text that is no number gives 0, which ends the program right after "ready".
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "clipboard_keeper: no display\n");
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    window = xcb_generate_id(connection);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Never mapped: the window only serves as selection owner and as the place where the fetched
    // text arrives.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t manager = atom("CLIPBOARD_MANAGER"), clipboard = atom("CLIPBOARD"),
                     save = atom("SAVE_TARGETS"), targets = atom("TARGETS"),
                     utf8 = atom("UTF8_STRING"), kept = atom("TOV_KEPT");
    xcb_set_selection_owner(connection, window, manager, XCB_CURRENT_TIME);
    xcb_flush(connection);
    std::printf("ready\n");
    // Into a pipe stdout is block-buffered, so without the flush a waiting reader would not see
    // the line.
    std::fflush(stdout);

    std::string text;
    bool owning = false;
    const xcb_selection_request_event_t *saving = nullptr;
    xcb_selection_request_event_t saveRequest{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // Polling rather than waiting keeps the deadline checked while no events come.
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            // A null event means either an empty queue or a broken connection; only the first is
            // worth a 5 ms pause.
            if (xcb_connection_has_error(connection))
                return 1;
            struct timespec pause = {0, 5000000};
            nanosleep(&pause, nullptr);
            continue;
        }
        // The top bit marks events sent by another client. A selection owner's answer comes that
        // way, as 159 (128 + 31), and the mask turns it back into 31, XCB_SELECTION_NOTIFY.
        const int type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
            if (request->selection == manager && request->target == save) {
                // Fetch the text first; the program waits for the answer before it ends.
                saveRequest = *request;
                // Points at the copy because the event itself is freed at the end of this pass,
                // while the answer arrives in a later one.
                saving = &saveRequest;
                xcb_convert_selection(connection, window, clipboard, utf8, kept, request->time);
                xcb_flush(connection);
            } else if (request->selection == clipboard && owning) {
                if (request->target == targets) {
                    const xcb_atom_t offered[] = {targets, utf8};
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                        request->property, XCB_ATOM_ATOM, 32, 2, offered);
                    notify(request, request->property);
                } else if (request->target == utf8) {
                    // Format 8 counts bytes, not characters: "Zoë" is written as 4.
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                        request->property, utf8, 8,
                                        static_cast<uint32_t>(text.size()), text.data());
                    notify(request, request->property);
                } else {
                    notify(request, XCB_ATOM_NONE);
                }
            } else {
                // Requests for CLIPBOARD before anything was saved end here too; refusing them
                // spares the requestor a wait.
                notify(request, XCB_ATOM_NONE);
            }
        } else if (type == XCB_SELECTION_NOTIFY && saving) {
            auto *answer = reinterpret_cast<xcb_selection_notify_event_t *>(event);
            // The property is XCB_ATOM_NONE if the owner refused or there is none; text and
            // ownership then stay as they were.
            if (answer->property == kept) {
                // Reads from offset 0 and deletes the property once read to its end. The length
                // counts 4-byte units, so 1 << 24 allows 64 MiB.
                xcb_get_property_reply_t *reply =
                    xcb_get_property_reply(connection,
                                           xcb_get_property(connection, 1, window, kept,
                                                            XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24),
                                           nullptr);
                if (reply) {
                    text.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
                    std::free(reply);
                }
                xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
                owning = true;
            }
            // Sent after the ownership request on the same connection, so the server handles that
            // first and the program can end without leaving the CLIPBOARD ownerless. A refused
            // fetch is answered as well.
            notify(saving, saving->property);
            saving = nullptr;
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
