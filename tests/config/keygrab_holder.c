/* Another X client for the hotkey tests: grabs one key (by symbol; no modifiers, or the X
 * modifier mask given second, e.g. 0xc for Control+Mod1) on the root window, prints "ready" (or
 * "refused") and keeps the grab until its standard input closes. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: keygrab_holder KEYSYM_HEX [MODMASK_HEX]\n");
        return 2;
    }
    const xcb_keysym_t keysym = (xcb_keysym_t)strtoul(argv[1], NULL, 16);
    const uint16_t modifiers = argc == 3 ? (uint16_t)strtoul(argv[2], NULL, 16) : 0;
    xcb_connection_t *conn = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(conn))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(conn);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    int refused = !codes || *codes == XCB_NO_SYMBOL;
    for (xcb_keycode_t *code = codes; code && *code != XCB_NO_SYMBOL; ++code) {
        xcb_generic_error_t *error = xcb_request_check(
            conn, xcb_grab_key_checked(conn, 1, root, modifiers, *code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            refused = 1;
            free(error);
        }
    }
    free(codes);
    xcb_key_symbols_free(symbols);
    puts(refused ? "refused" : "ready");
    fflush(stdout);
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
    xcb_disconnect(conn);
    return refused;
}
