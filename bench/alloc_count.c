/* Preloaded into a running game (LD_PRELOAD) to count its allocations and
 * its frames. The frame loop asks Allegro's keypressed() once per frame
 * while no key is typed, so its calls count frames. SIGUSR1 appends
 * "allocations A frames F" to the file named by ARMORLINK_ALLOC_COUNT_FILE;
 * two readings taken some seconds apart give allocations per frame. */
#define _GNU_SOURCE
#include <dlfcn.h>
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
static int report_fd = -1;

void *malloc(size_t n) {
  __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
  return __libc_malloc(n);
}
void *calloc(size_t n, size_t size) {
  __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
  return __libc_calloc(n, size);
}
void *realloc(void *p, size_t n) {
  __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
  return __libc_realloc(p, n);
}
void *memalign(size_t alignment, size_t n) {
  __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
  return __libc_memalign(alignment, n);
}
int posix_memalign(void **out, size_t alignment, size_t n) {
  __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
  void *p = __libc_memalign(alignment, n);
  if (p == NULL) return 12; /* ENOMEM */
  *out = p;
  return 0;
}
void *aligned_alloc(size_t alignment, size_t n) {
  __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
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
  char line[96], *at = line;
  memcpy(at, "allocations ", 12);
  at = put_number(at + 12, allocations);
  memcpy(at, " frames ", 8);
  at = put_number(at + 8, frames);
  *at++ = '\n';
  if (report_fd >= 0) {
    ssize_t ignored = write(report_fd, line, (size_t)(at - line));
    (void)ignored;
  }
}

__attribute__((constructor)) static void start(void) {
  const char *path = getenv("ARMORLINK_ALLOC_COUNT_FILE");
  if (path == NULL) return;
  report_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = report;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, NULL);
}
