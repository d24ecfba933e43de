// SPDX-License-Identifier: GPL-3.0-or-later
// The program's four pipes, which the program shell defines; the adapter's
// tests run without it and open them themselves.
int pipefd_f2a[2] = {-1, -1};
int pipefd_a2f[2] = {-1, -1};
int pipefd_a2e[2] = {-1, -1};
int pipefd_e2a[2] = {-1, -1};
