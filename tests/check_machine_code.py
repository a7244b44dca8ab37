#!/usr/bin/env python3
"""Checks the machine code of Release programs, as objdump -d shows it.

  vector-state: no function returns, jumps out or calls code that uses no
      wide registers while the upper halves of the vector registers may be
      dirty: on every path from a use of a ymm or zmm register to a ret, a
      call or a jump out, a vzeroupper (or vzeroall) comes first. Legacy SSE
      code run after dirty upper halves is slowed until something clears them.
  prefetches: each kernel listed in KERNELS keeps at least the prefetches its
      source asks for, counted over the functions it reaches by direct calls
      and jumps; a compiler may delete them, and nothing else would notice.
  selects: each kernel listed in SELECTS makes its choices with at least the
      selects (min, max, cmov) its source asks for, in its own code: a
      compiler that branches where the source selects makes fewer, and a
      branch on a comparison of random data is a coin toss.

Usage: check_machine_code.py vector-state|prefetches|selects OBJDUMP COMPILER PROGRAM...
COMPILER is CMake's compiler id (GNU, Clang).
"""

import re
import subprocess
import sys

# The kernels whose prefetches are counted: the function in which each is
# entered, as objdump names it, the least number of prefetch instructions
# that its source asks for with each compiler, and where they come from. A
# loop of prefetches counts once; a form that a compiler does not build
# counts nothing.
KERNELS = [
    # heap/pop.h, Heap::pop: the branch-free sift (3 prefetches a round, four
    # levels down) and its deep form (17: 3, and 5 and 9 five and six levels
    # down), each in rounds of two levels and, with GCC, of three
    # (kThreeLevelRounds<double>).
    ("heapbench", r"^Heap::pop\(\)$", {"GNU": 40, "Clang": 20}),
    # heap/build_bottom_up.h: the rows of the level above, asked for in a
    # loop of siftInCacheOrder, once for each compiled path (Portable, Sse2,
    # Avx2).
    ("heapbench", r"^Heap::buildBottomUp\(\)$", {"GNU": 3, "Clang": 3}),
    # The study's drain (sift::drain, the same forms) and bottom-up build on
    # doubles, in both study programs and in the tests, which time them too.
    ("heapbench-study", r"^void study::routines::timedOnPath<study::routines::Drain, double>\(", {"GNU": 40, "Clang": 20}),
    ("heapbench-study", r"^void study::routines::timedOnPath<study::routines::BottomUp, double>\(", {"GNU": 3, "Clang": 3}),
    # The study's drain on records, four to a cache line: the same rounds ask
    # for every line of the same levels (5 prefetches a round four levels
    # down, 31 in the deep form), in rounds of two levels and of three with
    # both compilers (kThreeLevelRounds<Record>).
    ("heapbench-study", r"^void study::routines::timedOnPath<study::routines::Drain, study::Record>\(", {"GNU": 72, "Clang": 72}),
    ("heapbench-paths", r"^void study::routines::timedOnPath<study::routines::Drain, double>\(", {"GNU": 40, "Clang": 20}),
    ("heapbench-paths", r"^void study::routines::timedOnPath<study::routines::BottomUp, double>\(", {"GNU": 3, "Clang": 3}),
    ("unit_tests", r"^void study::routines::timedOnPath<study::routines::Drain, double>\(", {"GNU": 40, "Clang": 20}),
    ("unit_tests", r"^void study::routines::timedOnPath<study::routines::BottomUp, double>\(", {"GNU": 3, "Clang": 3}),
]

# The kernels whose selects are counted: the functions, as objdump names
# them, and the least number of selects in each function's own code. The
# top-down build's insertion of eight (heap/build_top_down.h, siftEightUp)
# makes seven choices for each of its eight values, four mins and three
# maxes, on every path with SSE2 registers (maxsd and minsd, maxss and
# minss, cmov on integers). Its timed forms, in the programs that time them;
# on Portable, plain C++, GCC makes a branch of a min and a max that share
# one comparison of floating values.
EIGHT = (r"^bool sift::siftEightUp<sift::StopAtEqual, sift::(Sse2|Avx2|Avx512), "
         r"(double|float|int|unsigned long), (sift::NoTally|study::Timed<[^>]*>) ?>\(")
SELECTS = [(program, EIGHT, 56) for program in
           ("heapbench", "heapbench-study", "heapbench-paths", "unit_tests")]
SELECT = re.compile(r"^(v?(min|max)[sp][sd]|p(min|max)\w+|cmov\w+)$")

FUNCTION = re.compile(r"^([0-9a-f]+) <(.+)>:$")
INSTRUCTION = re.compile(r"^ *([0-9a-f]+):\t(.*)$")
TARGET = re.compile(r"^(?:0x)?([0-9a-f]+) <")
WIDE = re.compile(r"%[yz]mm")
PREFIXES = ("bnd", "notrack", "rep", "repz", "repnz", "lock", "ds", "cs", "data16")


class Instruction:
    def __init__(self, address, mnemonic, operands, function):
        self.address = address
        self.mnemonic = mnemonic
        self.operands = operands
        self.function = function
        self.next = None  # the address of the instruction after it

    def target(self):
        """The address a direct jump or call goes to, or None."""
        match = TARGET.match(self.operands)
        return int(match.group(1), 16) if match else None


def disassemble(objdump, program):
    """The functions of program (start address to name) and its instructions
    (address to Instruction), in address order."""
    text = subprocess.run([objdump, "-d", "-C", "--no-show-raw-insn", program], check=True,
                          capture_output=True, text=True).stdout
    functions, instructions = {}, {}
    current, previous = None, None
    for line in text.splitlines():
        match = FUNCTION.match(line)
        if match:
            current = match.group(2)
            functions[int(match.group(1), 16)] = current
            previous = None
            continue
        match = INSTRUCTION.match(line)
        if not match or current is None:
            continue
        words = match.group(2).split(None, 1)
        while len(words) == 2 and words[0] in PREFIXES:
            words = words[1].split(None, 1)
        if not words:
            continue
        operands = words[1].strip() if len(words) == 2 else ""
        instruction = Instruction(int(match.group(1), 16), words[0], operands, current)
        instructions[instruction.address] = instruction
        if previous is not None:
            previous.next = instruction.address
        previous = instruction
    return functions, instructions


def ends_path(instruction):
    return instruction.mnemonic in ("ud2", "hlt", "int3")


def is_return(instruction):
    return instruction.mnemonic.startswith("ret")


def is_jump(instruction):
    return instruction.mnemonic.startswith("j")


def is_call(instruction):
    return instruction.mnemonic.startswith("call")


def dirty_exits(start, functions, instructions, wide_functions):
    """Where the function at start may leave with dirty upper halves: a
    forward walk of every path from its entry, on which a use of a wide
    register dirties the state and a vzeroupper cleans it."""
    faults = []
    dirty_seen = {}  # address: whether a dirty state reached it
    work = [(start, False)]
    while work:
        address, dirty = work.pop()
        while address in instructions:
            if address in dirty_seen and (dirty_seen[address] or not dirty):
                break
            dirty_seen[address] = dirty
            instruction = instructions[address]
            if instruction.mnemonic in ("vzeroupper", "vzeroall"):
                dirty = False
            elif WIDE.search(instruction.operands):
                dirty = True
            if ends_path(instruction):
                break
            target = instruction.target()
            leaves = target is None or target in functions or target not in instructions
            if is_return(instruction) or (is_jump(instruction) and leaves):
                if dirty:
                    faults.append((instruction, "returns" if is_return(instruction) else "jumps out"))
                if is_return(instruction) or instruction.mnemonic == "jmp":
                    break
            elif is_call(instruction):
                callee = functions.get(target) if target is not None else None
                if dirty and callee not in wide_functions:
                    faults.append((instruction, "calls " + (callee or instruction.operands)))
                dirty = False  # a callee that uses wide registers is held to clean up itself
            elif is_jump(instruction):
                if instruction.mnemonic == "jmp":
                    address = target
                    continue
                work.append((target, dirty))
            address = instruction.next
    return faults


def check_vector_state(objdump, programs):
    failures = []
    for program in programs:
        functions, instructions = disassemble(objdump, program)
        wide_functions = {i.function for i in instructions.values() if WIDE.search(i.operands)}
        checked = 0
        for start, name in functions.items():
            if name not in wide_functions:
                continue
            checked += 1
            for instruction, what in dirty_exits(start, functions, instructions, wide_functions):
                failures.append("%s: %s %s at %x with the upper halves of the vector registers dirty"
                                % (program, name, what, instruction.address))
        print("%s: %d functions that use ymm or zmm registers checked" % (program, checked))
    return failures


def reached(start, functions, instructions):
    """The instructions of the function at start and of every function it
    reaches by direct calls and jumps, each once."""
    seen_functions = set()
    seen = []
    work = [start]
    while work:
        entry = work.pop()
        if entry in seen_functions or entry not in instructions:
            continue
        seen_functions.add(entry)
        name = functions[entry]
        address = entry
        while address in instructions and instructions[address].function == name:
            instruction = instructions[address]
            seen.append(instruction)
            target = instruction.target()
            if target is not None and (is_call(instruction) or is_jump(instruction)):
                # A call, a tail call, or a jump into a part placed apart (.cold).
                if target in functions:
                    work.append(target)
                elif target in instructions and instructions[target].function != name:
                    work.append(next(a for a, n in functions.items()
                                     if n == instructions[target].function))
            address = instruction.next
    return seen


def check_prefetches(objdump, compiler, programs):
    failures = []
    by_name = programs_by_name(programs)
    for program_name, pattern, least in KERNELS:
        if program_name not in by_name:
            continue
        if compiler not in least:
            failures.append("no count of prefetches for %s with %s" % (pattern, compiler))
            continue
        functions, instructions = disassemble(objdump, by_name[program_name])
        entries = [a for a, n in functions.items() if re.search(pattern, n)]
        if not entries:
            failures.append("%s: no function %s" % (program_name, pattern))
            continue
        for entry in entries:
            count = sum(1 for i in reached(entry, functions, instructions)
                        if i.mnemonic.startswith("prefetch"))
            line = "%s: %s: %d prefetches, at least %d asked for" % (
                program_name, functions[entry], count, least[compiler])
            print(line)
            if count < least[compiler]:
                failures.append(line)
    return failures


def programs_by_name(programs):
    """Each program by its name without directory or .exe."""
    by_name = {}
    for program in programs:
        by_name.setdefault(re.sub(r"\.exe$", "", program.replace("\\", "/").split("/")[-1]), program)
    return by_name


def check_selects(objdump, programs):
    failures = []
    for program_name, program in programs_by_name(programs).items():
        kernels = [(pattern, least) for name, pattern, least in SELECTS if name == program_name]
        if not kernels:
            continue
        functions, instructions = disassemble(objdump, program)
        selects = {}  # function name: its selects
        for instruction in instructions.values():
            if SELECT.match(instruction.mnemonic):
                selects[instruction.function] = selects.get(instruction.function, 0) + 1
        for pattern, least in kernels:
            entries = [n for n in functions.values() if re.search(pattern, n)]
            if not entries:
                failures.append("%s: no function %s" % (program_name, pattern))
            for name in entries:
                count = selects.get(name, 0)
                line = "%s: %s: %d selects, at least %d asked for" % (program_name, name, count, least)
                print(line)
                if count < least:
                    failures.append(line)
    return failures


def main(argv):
    if len(argv) < 5 or argv[1] not in ("vector-state", "prefetches", "selects"):
        sys.stderr.write(__doc__)
        return 2
    mode, objdump, compiler, programs = argv[1], argv[2], argv[3], argv[4:]
    if mode == "vector-state":
        failures = check_vector_state(objdump, programs)
    elif mode == "selects":
        failures = check_selects(objdump, programs)
    else:
        failures = check_prefetches(objdump, compiler, programs)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
