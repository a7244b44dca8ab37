// The heap algorithms themselves, over a bare array, untimed: the two builds
// and the removal of the largest element. Each sift's name carries its tie
// rule (docs/architecture.md lists which build uses which), and each states what it
// assumes; the assumptions are asserted, which Debug builds check. Each
// algorithm has a header of its own, with its tuning constants at its head;
// heap/tally.h says what the routines tell their tallies.
#pragma once

#include "heap/build_bottom_up.h"
#include "heap/build_top_down.h"
#include "heap/pop.h"
#include "heap/tally.h"
