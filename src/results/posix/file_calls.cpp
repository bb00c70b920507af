#include "results/posix/file_calls.h"

#include <fcntl.h>     // for open
#include <sys/file.h>  // for flock
#include <unistd.h>    // for read, pread, write, fsync, close, ftruncate

namespace {

int openFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

}  // namespace

const file_calls& file_calls::system() {
  static const file_calls calls{openFile, ::fstat, ::read,  ::pread, ::write,
                                ::fsync,  ::close, ::mkdir, ::flock, ::ftruncate};
  return calls;
}
