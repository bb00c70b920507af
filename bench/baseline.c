/* The yardsticks for the whole program: minimal C programs that write the
 * bytes of a recorded game to standard output, having read all of it first.
 * By default the bytes go one line at a time, with a flush after every line
 * end and every form feed, as a program that prints line by line writes them.
 * With --one-write they go in a single write: the floor, below which no
 * program that writes those bytes can go. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int byLines(const char* path) {
  FILE* recording = fopen(path, "rb");
  if (recording == NULL) {
    perror(path);
    return 1;
  }
  int byte = 0;
  while ((byte = getc(recording)) != EOF) {
    putchar(byte);
    if (byte == '\n' || byte == '\f') {
      fflush(stdout);
    }
  }
  fclose(recording);
  return fflush(stdout) == 0 ? 0 : 1;
}

static int inOneWrite(const char* path) {
  const int recording = open(path, O_RDONLY);
  struct stat about;
  if (recording < 0 || fstat(recording, &about) != 0) {
    perror(path);
    return 1;
  }
  const size_t size = (size_t)about.st_size;
  char* bytes = malloc(size + 1);
  size_t got = 0;
  while (bytes != NULL && got < size) {
    const ssize_t step = read(recording, bytes + got, size - got);
    if (step <= 0) {
      perror(path);
      return 1;
    }
    got += (size_t)step;
  }
  close(recording);
  /* A write to a file takes everything at once; the loop is for a pipe. */
  size_t put = 0;
  while (bytes != NULL && put < size) {
    const ssize_t step = write(1, bytes + put, size - put);
    if (step < 0) {
      return 1;
    }
    put += (size_t)step;
  }
  free(bytes);
  return bytes == NULL ? 1 : 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--one-write") == 0) {
    return inOneWrite(argv[2]);
  }
  if (argc != 2) {
    fputs("usage: arena_baseline [--one-write] RECORDED-OUTPUT\n", stderr);
    return 2;
  }
  return byLines(argv[1]);
}
