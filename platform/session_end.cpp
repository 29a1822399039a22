// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/session_end.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// How long the ordinary teardown may take after a stop signal.
constexpr suseconds_t kBackstopUs = 800000;

volatile sig_atomic_t g_stopped = 0;
void (*g_on_stop)() = nullptr;

// Only write() in here: the handlers may run on any thread, at any moment.
template <size_t N>
void say(const char (&text)[N]) {
  ssize_t written = write(STDERR_FILENO, text, N - 1);
  (void)written;
}

void on_backstop(int) { _exit(0); }

void on_stop_signal(int number) {
  if (g_stopped) _exit(0);
  g_stopped = 1;
  if (number == SIGTERM)
    say("armorlink: stopped by SIGTERM\n");
  else if (number == SIGHUP)
    say("armorlink: stopped by SIGHUP\n");
  else
    say("armorlink: stopped by SIGINT\n");
  if (g_on_stop) g_on_stop();
  itimerval backstop = {};
  backstop.it_value.tv_usec = kBackstopUs;
  setitimer(ITIMER_REAL, &backstop, nullptr);
}

int on_lost_display(Display *) {
  if (g_stopped) _exit(0);
  say("armorlink: the connection to the X display was lost; the game ends\n");
  _exit(1);
}

}  // namespace

void end_with_the_session(void (*on_stop)()) {
  g_on_stop = on_stop;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_backstop;
  sigaction(SIGALRM, &action, nullptr);
  // Each stop signal holds the others back while its handler runs.
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGHUP);
  action.sa_handler = on_stop_signal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  XSetIOErrorHandler(on_lost_display);
}
