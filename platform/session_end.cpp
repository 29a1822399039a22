// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/session_end.h"

#include <signal.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#define NOGDI
#include <windows.h>

#include <cstdio>

namespace {

// How long the ordinary teardown may take after a stop.
constexpr DWORD kBackstopMs = 800;

volatile LONG g_stopped = 0;
void (*g_on_stop)() = nullptr;

// Windows has no SIGTERM or SIGHUP for a program: a console's Ctrl+C, its
// close button and the end of the user's session come here, on a thread
// of their own, which may wait for the teardown and then end the process.
BOOL WINAPI on_console_event(DWORD event) {
  if (InterlockedExchange(&g_stopped, 1) != 0) ExitProcess(0);
  std::fprintf(stderr, "armorlink: stopped by %s\n",
               event == CTRL_C_EVENT ? "Ctrl+C" : event == CTRL_BREAK_EVENT ? "Ctrl+Break" : "the session's end");
  std::fflush(stderr);
  if (g_on_stop) g_on_stop();
  Sleep(kBackstopMs);
  ExitProcess(0);
  return TRUE;
}

void (*g_bot_stop)() = nullptr;

void on_bot_stop_signal(int) {
  if (g_bot_stop) g_bot_stop();
}

}  // namespace

void end_with_the_session(void (*on_stop)()) {
  g_on_stop = on_stop;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

// Only Ctrl+C and Ctrl+Break stop a computer player there; Windows has no
// signal for a report.
void catch_bot_signals(void (*on_stop)(), void (*)()) {
  g_bot_stop = on_stop;
  signal(SIGINT, on_bot_stop_signal);
  signal(SIGBREAK, on_bot_stop_signal);
}
#else
#include <X11/Xlib.h>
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

namespace {
void (*g_bot_stop)() = nullptr;
void (*g_bot_report)() = nullptr;
void on_bot_stop_signal(int) { g_bot_stop(); }
void on_bot_report_signal(int) { g_bot_report(); }
}  // namespace

void catch_bot_signals(void (*on_stop)(), void (*on_report)()) {
  g_bot_stop = on_stop;
  g_bot_report = on_report;
  struct sigaction action = {};
  action.sa_handler = on_bot_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  action.sa_handler = on_bot_report_signal;
  sigaction(SIGUSR1, &action, nullptr);
}
#endif
