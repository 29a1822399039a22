// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The end of a windowed game's session: a stop signal (a desktop logout
// sends SIGTERM and SIGHUP, a terminal SIGINT; on Windows a console's
// Ctrl+C, its close button or the session's end) or an X server that goes
// away, often both within a few milliseconds. Either must end the program
// within a second with its connections closed, so that the other players
// free its slot at once.

// Installs handlers for SIGTERM, SIGINT and SIGHUP in place of the
// graphics library's (whose own teardown in a signal handler can wait
// forever on a connection to an X server that is gone): one line on
// stderr, then on_stop (which only raises a flag the screens' loops poll),
// and a backstop that ends the process with status 0 should the ordinary
// teardown not be over within a second. A second stop signal ends it at
// once. Installs an X I/O error handler as well: a lost display ends the
// process at once, without the teardown that would wait on the dead
// connection, with one line and status 1 (status 0 when a stop signal came
// first: the display went away because the session ended). The process's
// end closes every socket. Call once the display is open.
void end_with_the_session(void (*on_stop)());

// A computer player without a window: on_stop for SIGINT and SIGTERM,
// on_report for SIGUSR1 (where the system has it). Both run in a signal
// handler: they may only raise flags.
void catch_bot_signals(void (*on_stop)(), void (*on_report)());
