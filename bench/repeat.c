/* Starts one command COUNT times in turn, its standard input read from INPUT
 * and its standard output written to OUTPUT, and prints the wall time that
 * all of them took and the processor time that they used (user and system,
 * as the kernel accounts it to the waited-for children), in seconds, on one
 * line. A program that lasts a millisecond is timed this way without a
 * scripting language's own start in the figure: only the spawn and the wait
 * that any caller pays. The processor time leaves out the time that the
 * runs waited for a core, which the wall time of a busy machine is full of.
 * Fails on any exit but 0. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static double now(void) {
  struct timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  return (double)at.tv_sec + (double)at.tv_nsec / 1e9;
}

static double seconds(struct timeval time) {
  return (double)time.tv_sec + (double)time.tv_usec / 1e6;
}

/* The user and system time of every child waited for so far. */
static double childrenTime(void) {
  struct rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/* One run of the command; its exit status, or -1 when it could not start. */
static int runOnce(char** command, const posix_spawn_file_actions_t* streams) {
  pid_t child = 0;
  if (posix_spawn(&child, command[0], streams, NULL, command, environ) != 0) {
    return -1;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

int main(int argc, char** argv) {
  if (argc < 5 || atoi(argv[1]) <= 0) {
    fputs("usage: arena_repeat COUNT INPUT OUTPUT COMMAND [ARGUMENT...]\n", stderr);
    return 2;
  }
  const int count = atoi(argv[1]);
  posix_spawn_file_actions_t streams;
  posix_spawn_file_actions_init(&streams);
  posix_spawn_file_actions_addopen(&streams, 0, argv[2], O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&streams, 1, argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const double used = childrenTime();
  const double start = now();
  for (int i = 0; i < count; ++i) {
    const int status = runOnce(argv + 4, &streams);
    if (status != 0) {
      fprintf(stderr, "arena_repeat: %s ended with %d\n", argv[4], status);
      return 1;
    }
  }
  const double wall = now() - start;
  printf("%.9f %.6f\n", wall, childrenTime() - used);
  posix_spawn_file_actions_destroy(&streams);
  return 0;
}
