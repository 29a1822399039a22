// SPDX-License-Identifier: GPL-2.0-or-later
/* Preloaded into a running game (LD_PRELOAD) to count its allocations and
 * its frames. The frame loop asks Allegro's keypressed() once per frame
 * while no key is typed, so its calls count frames. SIGUSR1 appends
 * "allocations A main M frames F" to the file named by ARMORLINK_ALLOC_COUNT_FILE;
 * two readings taken some seconds apart give allocations per frame. The
 * game's own thread is counted apart ("main"): Allegro's X11 driver polls
 * its input from a thread of its own. With
 * ARMORLINK_ALLOC_TRACE=N the first N allocations after the first reading
 * also write their call stacks there, to find where they come from. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);

static volatile long allocations;
static volatile long frames;
static volatile long main_allocations;
static __thread int main_thread;
static int report_fd = -1;
static volatile long trace_left;
static volatile int tracing;
static __thread int in_trace;

static void count(void) {
  __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
  if (main_thread) main_allocations = main_allocations + 1;
  if (!tracing || in_trace || report_fd < 0) return;
  if (__atomic_sub_fetch(&trace_left, 1, __ATOMIC_RELAXED) < 0) return;
  in_trace = 1;
  void *stack[24];
  int n = backtrace(stack, 24);
  ssize_t ignored = write(report_fd, "--- allocation\n", 15);
  (void)ignored;
  backtrace_symbols_fd(stack, n, report_fd);
  in_trace = 0;
}

void *malloc(size_t n) {
  count();
  return __libc_malloc(n);
}
void *calloc(size_t n, size_t size) {
  count();
  return __libc_calloc(n, size);
}
void *realloc(void *p, size_t n) {
  count();
  return __libc_realloc(p, n);
}
void *memalign(size_t alignment, size_t n) {
  count();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void **out, size_t alignment, size_t n) {
  count();
  void *p = __libc_memalign(alignment, n);
  if (p == NULL) return 12; /* ENOMEM */
  *out = p;
  return 0;
}
void *aligned_alloc(size_t alignment, size_t n) {
  count();
  return __libc_memalign(alignment, n);
}

int keypressed(void) {
  static int (*real)(void);
  if (real == NULL) real = (int (*)(void))dlsym(RTLD_NEXT, "keypressed");
  __atomic_add_fetch(&frames, 1, __ATOMIC_RELAXED);
  return real != NULL ? real() : 0;
}

static char *put_number(char *at, long v) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v > 0 && n < 23);
  while (n > 0) *at++ = digits[--n];
  return at;
}

static void report(int sig) {
  (void)sig;
  char line[128], *at = line;
  memcpy(at, "allocations ", 12);
  at = put_number(at + 12, allocations);
  memcpy(at, " main ", 6);
  at = put_number(at + 6, main_allocations);
  memcpy(at, " frames ", 8);
  at = put_number(at + 8, frames);
  *at++ = '\n';
  if (report_fd >= 0) {
    ssize_t ignored = write(report_fd, line, (size_t)(at - line));
    (void)ignored;
  }
  if (trace_left > 0) tracing = 1;
}

__attribute__((constructor)) static void start(void) {
  main_thread = 1;
  const char *path = getenv("ARMORLINK_ALLOC_COUNT_FILE");
  if (path == NULL) return;
  report_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const char *trace = getenv("ARMORLINK_ALLOC_TRACE");
  if (trace != NULL) {
    void *warm[2];
    in_trace = 1;
    backtrace(warm, 2); /* loads what backtrace needs before any count */
    in_trace = 0;
    trace_left = atol(trace);
  }
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = report;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, NULL);
}
