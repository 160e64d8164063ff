// Compiled into every program of a sanitized build (VELLUMARK_SANITIZE): the AddressSanitizer
// settings the build needs whoever starts the program (scripts/sanitize, ctest, a test that
// starts vellumark or the stand-in, a developer by hand). ASAN_OPTIONS adds to them.
//
// intercept_tls_get_addr=0: the runtime of GCC 12 (and of clang before 17) watches
// __tls_get_addr to learn where the thread-local blocks of dlopen()ed libraries live, and guesses
// that a block starting 16 bytes into a page carries the header of a glibc older than 2.25, so it
// reads the two words before the block as that block's start and size. Since glibc 2.25 those
// blocks come from malloc, and the two words are the allocator's own chunk header. GnuTLS (loaded
// with the FreeTDS ODBC driver) has a 16-byte thread-local block; when it lands at such an
// address, the leak check at exit scans a range made of header bits and its tracer dies with
// "Tracer caught signal 11" after the test has passed. Without the guess the blocks are ordinary
// heap blocks, reachable through the thread's own vector of them, and the leak check still sees
// every pointer they hold.

extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
