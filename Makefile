# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Release program with the project's CMake, for those who expect "make" in the
# source folder (distributed testing frameworks run "make -j EXE=PATH CXX=COMPILER" there).
#
#   make                      ./zeruzariz
#   make -j EXE=/tmp/zz       the program at /tmp/zz
#   make CXX=clang++          another compiler (CC=clang is taken as clang++)
#   make clean                removes what this file built
#
# The build folder depends on the compiler, so a change of compiler never mixes objects.

EXE ?= zeruzariz
CMAKE ?= cmake

# A C compiler given alone names its C++ sibling.
ifeq ($(origin CXX),default)
  ifneq ($(filter command line environment,$(origin CC)),)
    ifeq ($(CC),cc)
      CXX := c++
    else
      CXX := $(subst clang,clang++,$(subst gcc,g++,$(CC)))
    endif
  endif
endif

BUILD_DIR := build/make-$(notdir $(firstword $(CXX)))

.PHONY: all clean FORCE

all: $(EXE)

$(BUILD_DIR)/Makefile:
	$(CMAKE) -S . -B $(BUILD_DIR) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_CXX_COMPILER="$(CXX)" -DZZ_TESTS=OFF

# The program, then a copy where it was asked for (the build folder's own copy stays, with
# the books beside it).
$(EXE): $(BUILD_DIR)/Makefile FORCE
	+$(MAKE) -C $(BUILD_DIR) zeruzariz
	cp $(BUILD_DIR)/zeruzariz "$(EXE)"

FORCE:

clean:
	rm -rf $(BUILD_DIR)
	rm -f zeruzariz
