/* The yardstick for the whole program: a minimal C program that writes the
 * bytes of a recorded game to standard output one line at a time, flushing
 * after every line end and every form feed. Reads the whole recording first. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: arena_baseline RECORDED-OUTPUT\n", stderr);
    return 2;
  }
  FILE* recording = fopen(argv[1], "rb");
  if (recording == NULL) {
    perror(argv[1]);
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
