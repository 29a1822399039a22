// SPDX-License-Identifier: GPL-2.0-or-later
/* key_tap FILE KEYSYM HOLD_MS: presses a key through XTest on $DISPLAY,
 * holds it HOLD_MS and lets it go, and prints FILE's size just before and
 * just after the press reached the X server ("BEFORE AFTER").
 *
 * The sound test times a key press against the growth of a recording.
 * xdotool starts a process and a connection per key, which on a loaded
 * machine takes longer than the delay being measured; here the connection
 * is open before the first size is read, so the two sizes bracket the
 * press within one round trip to the server. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

static long file_size(const char *path) {
  struct stat s;
  return stat(path, &s) == 0 ? (long)s.st_size : 0;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: key_tap FILE KEYSYM HOLD_MS\n");
    return 2;
  }
  Display *display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "key_tap: cannot open the display\n");
    return 1;
  }
  int event, error, major, minor;
  KeySym sym = XStringToKeysym(argv[2]);
  KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
  if (!XTestQueryExtension(display, &event, &error, &major, &minor) || code == 0) {
    fprintf(stderr, "key_tap: no XTest or no key %s\n", argv[2]);
    return 1;
  }
  long before = file_size(argv[1]);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XSync(display, False);
  long after = file_size(argv[1]);
  long hold = atol(argv[3]);
  struct timespec pause = {hold / 1000, (hold % 1000) * 1000000L};
  nanosleep(&pause, NULL);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  printf("%ld %ld\n", before, after);
  return 0;
}
