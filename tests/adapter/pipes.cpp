// The program shell's pipes, which adapter code refers to; the adapter's tests
// link without the shell and wire these themselves where they need them.
int pipefd_f2a[2] = {-1, -1};
int pipefd_a2f[2] = {-1, -1};
int pipefd_a2e[2] = {-1, -1};
int pipefd_e2a[2] = {-1, -1};
