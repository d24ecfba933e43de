// SPDX-License-Identifier: GPL-3.0-or-later
// The pipes between the components; the front end's tests that talk to an
// adapter connect them to one of their own.
int pipefd_f2a[2] = {-1, -1};
int pipefd_a2f[2] = {-1, -1};
int pipefd_a2e[2] = {-1, -1};
int pipefd_e2a[2] = {-1, -1};
