// Loaded (LD_PRELOAD) into a program built with -finstrument-functions: records each function the
// first time it is entered, in that order, and writes "<file> <offset from its load address>" lines
// to $RECORD_CALLS_OUT.<pid> when the program exits. The programs it starts are not recorded. The
// run has phases: each byte that arrives on the FIFO $RECORD_CALLS_PHASES starts the next one (up
// to three), and a "phase N" line heads what was first entered in each, so that a function counts
// once in every phase that ran it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#define PHASES 3
#define SLOTS (1u << 21)

static _Atomic uintptr_t seen[PHASES][SLOTS];
static uintptr_t entered[PHASES][SLOTS];
static _Atomic size_t counts[PHASES];
static _Atomic int phase;
static _Atomic int written;
static char out_path[4096];

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* fn, void* site) {
  (void)site;
  int p = atomic_load_explicit(&phase, memory_order_relaxed);
  uintptr_t a = (uintptr_t)fn;
  size_t h = (size_t)((a * 0x9E3779B97F4A7C15ull) >> 40) & (SLOTS - 1);
  for (;;) {
    uintptr_t cur = atomic_load_explicit(&seen[p][h], memory_order_relaxed);
    if (cur == a) return;
    if (cur == 0) {
      uintptr_t expected = 0;
      if (atomic_compare_exchange_strong(&seen[p][h], &expected, a)) {
        size_t i = atomic_fetch_add(&counts[p], 1);
        if (i < SLOTS) entered[p][i] = a;
        return;
      }
      if (expected == a) return;
    }
    h = (h + 1) & (SLOTS - 1);
  }
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* fn, void* site) {
  (void)fn;
  (void)site;
}

__attribute__((no_instrument_function)) static void write_record(void) {
  if (atomic_exchange(&written, 1)) return;
  if (!out_path[0]) return;
  char path[4096 + 16];
  snprintf(path, sizeof path, "%s.%d", out_path, (int)getpid());
  FILE* f = fopen(path, "w");
  if (!f) return;
  for (int p = 0; p < PHASES; ++p) {
    fprintf(f, "phase %d\n", p);
    size_t n = atomic_load(&counts[p]);
    if (n > SLOTS) n = SLOTS;
    for (size_t i = 0; i < n; ++i) {
      Dl_info info;
      if (entered[p][i] && dladdr((void*)entered[p][i], &info) && info.dli_fname)
        fprintf(f, "%s %lx\n", info.dli_fname, (unsigned long)(entered[p][i] - (uintptr_t)info.dli_fbase));
    }
  }
  fclose(f);
}

__attribute__((no_instrument_function)) static void* follow_phases(void* path) {
  for (;;) {
    int fd = open((const char*)path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return NULL;
    char c;
    while (read(fd, &c, 1) == 1)
      if (atomic_load(&phase) < PHASES - 1) atomic_fetch_add(&phase, 1);
    close(fd);
  }
}

__attribute__((constructor, no_instrument_function)) static void start(void) {
  // Only the program itself is recorded: the programs it starts get neither the preload nor these.
  static char fifo[4096];
  const char* out = getenv("RECORD_CALLS_OUT");
  const char* phases = getenv("RECORD_CALLS_PHASES");
  if (out) snprintf(out_path, sizeof out_path, "%s", out);
  if (phases) snprintf(fifo, sizeof fifo, "%s", phases);
  unsetenv("RECORD_CALLS_OUT");
  unsetenv("RECORD_CALLS_PHASES");
  unsetenv("LD_PRELOAD");
  // Lines go out as they are printed, so that whoever follows them starts a phase on time.
  setvbuf(stdout, NULL, _IOLBF, 0);
  pthread_t t;
  if (fifo[0] && pthread_create(&t, NULL, follow_phases, fifo) == 0) pthread_detach(t);
}

__attribute__((destructor, no_instrument_function)) static void finish(void) { write_record(); }
