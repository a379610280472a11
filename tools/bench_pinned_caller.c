/* Loaded ahead of a benchmark executable (LD_PRELOAD) by compare_bench.py, so that a benchmark and
 * its yardstick, timed in one process, run on the same core.
 *
 *   QRVS_BENCH_CPU  the core the process's first thread is held to (unset: nothing changes)
 *
 * The cores of a virtual machine can run at speeds far apart (1.5 times, and changing by the
 * minute), and the scheduler moves an unpinned thread between them: a figure and its yardstick
 * timed apart in one run could then see different cores, and the ratio would move with them. The
 * first thread runs every single-threaded benchmark and takes its share of the parallel ones; it
 * is held to the given core, the same core for the base and the head run of a pair. The threads it
 * starts run on every core the process was given, and the first thread still reports those cores
 * as its own, so a pool sized from the affinity mask is as large as in an unpinned run.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static cpu_set_t given; /* the process's cores before the first thread was held to one */
static int pinned;

__attribute__((constructor)) static void PinFirstThread(void) {
  const char* text = getenv("QRVS_BENCH_CPU");
  if (text == NULL || *text == '\0') return;
  char* end = NULL;
  long cpu = strtol(text, &end, 10);
  if (*end != '\0' || cpu < 0 || cpu >= CPU_SETSIZE) return;
  if (sched_getaffinity(0, sizeof given, &given) != 0 || !CPU_ISSET(cpu, &given)) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  if (sched_setaffinity(0, sizeof one, &one) == 0) pinned = 1;
}

/* The first thread's cores as they were given; every other query as the system answers it. */
int sched_getaffinity(pid_t pid, size_t size, cpu_set_t* set) {
  if (pinned && (pid == 0 ? gettid() == getpid() : pid == getpid())) {
    if (size < sizeof given) {
      errno = EINVAL;
      return -1;
    }
    memset(set, 0, size);
    memcpy(set, &given, sizeof given);
    return 0;
  }
  typedef int TGetAffinity(pid_t, size_t, cpu_set_t*);
  static TGetAffinity* system_answer;
  if (system_answer == NULL) system_answer = (TGetAffinity*)dlsym(RTLD_NEXT, "sched_getaffinity");
  return system_answer(pid, size, set);
}

struct TStart {
  void* (*routine)(void*);
  void* argument;
};

static void* StartOnGivenCores(void* opaque) {
  struct TStart start = *(struct TStart*)opaque;
  free(opaque);
  sched_setaffinity(0, sizeof given, &given);
  return start.routine(start.argument);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument) {
  typedef int TCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static TCreate* create;
  if (create == NULL) create = (TCreate*)dlsym(RTLD_NEXT, "pthread_create");
  if (!pinned) return create(thread, attributes, routine, argument);
  struct TStart* start = malloc(sizeof *start);
  if (start == NULL) return EAGAIN;
  start->routine = routine;
  start->argument = argument;
  int result = create(thread, attributes, StartOnGivenCores, start);
  if (result != 0) free(start);
  return result;
}
