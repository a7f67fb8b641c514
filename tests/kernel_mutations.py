#!/usr/bin/env python3
"""One-line mutations of the fast kernels, each tried on a copy of the sources
(build-mutations/ in the worktree) with the test suite run after it. Every
mutation loosens a bound the proofs rest on, drops a guard, leaves a lane out
or turns a tier off; each must make some test fail. Every kernel has one
source for all its sets, so one mutation reaches each set at once: the tests
that run once per set (named TEST/SET) tell which sets' tests caught it.
Prints one line per mutation:

    number|mutation|file:line|the tests that failed (NONE: a gap in the tests)|the sets caught in

    tests/kernel_mutations.py [--kernels SET] [--aarch64 QEMU_CPU] [--label LABELS]
                              [--check] [NUMBER ...]

By default the suite runs as CI runs it: with the quickest set of this
processor, then again with the AVX2 set forced (SYMPROP_KERNELS=avx2),
without the slow, study, interoperability and README tests. With --kernels
SET the suite runs once, that set forced. With --aarch64 the copy is built
for aarch64 (cmake/aarch64-linux-gnu.cmake) and its tests run under
qemu-aarch64 with QEMU_CPU as given ("max": SVE2 at 512 bits; "max,sve=off":
NEON alone; "max,sve-default-vector-length=16": 128 bits), once for each
--aarch64 given, the kernel tests only unless --label says otherwise (give
MUTATIONS_DIR a folder of its own for it). --label LABELS runs only the tests of those labels (a ctest
regular expression, e.g. kernels). --check only says which mutations still
find their code, building nothing.

A mutation whose text is no longer found in its file is reported as SKIPPED:
update it with the code it mutates.
"""
import os
import subprocess
import sys

from mutation_sweep import build_failure, copy_sources, failed_tests, sweep

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# MUTATIONS_DIR (default build-mutations) lets two runs share the worktree.
OUT = os.path.join(ROOT, os.environ.get("MUTATIONS_DIR", "build-mutations"))
WORK = os.path.join(OUT, "tree")
BUILD = os.path.join(OUT, "build")

# (what, file, text, replacement)
M = [
    ('held_over_term_bound 2^14 -> 2^15',
     'src/net/fast/proved_steps.cpp',
     'held_over_term_bound = 0x1p14f',
     'held_over_term_bound = 0x1p15f'),
    ('held_over_term_bound 2^14 -> 2^16',
     'src/net/fast/proved_steps.cpp',
     'held_over_term_bound = 0x1p14f',
     'held_over_term_bound = 0x1p16f'),
    ('held_over_term_bound 2^14 -> 2^20',
     'src/net/fast/proved_steps.cpp',
     'held_over_term_bound = 0x1p14f',
     'held_over_term_bound = 0x1p20f'),
    ('term_over_held_bound 2^35 -> 2^36',
     'src/net/fast/proved_steps.cpp',
     'term_over_held_bound = 0x1p35f',
     'term_over_held_bound = 0x1p36f'),
    ('term_over_held_bound 2^35 -> 2^37',
     'src/net/fast/proved_steps.cpp',
     'term_over_held_bound = 0x1p35f',
     'term_over_held_bound = 0x1p37f'),
    ('step proof: drop the term_not_large guard',
     'src/net/fast/proved_steps.cpp',
     'hn::And(hn::Or(term_not_small, proved_by_residual), term_not_large)',
     'hn::Or(term_not_small, proved_by_residual)'),
    ('step proof: drop proof 2',
     'src/net/fast/proved_steps.cpp',
     'hn::Or(term_not_small, proved_by_residual)',
     'term_not_small'),
    ('step proof: drop proof 1',
     'src/net/fast/proved_steps.cpp',
     'hn::Or(term_not_small, proved_by_residual)',
     'proved_by_residual'),
    ('half step 24 binades -> 23 (2x)',
     'src/net/fast/float_bits.h',
     'half_step_binades = (float_fraction_bits + 1) * float_binade',
     'half_step_binades = float_fraction_bits * float_binade'),
    ('half step 24 binades -> 22 (4x)',
     'src/net/fast/float_bits.h',
     'half_step_binades = (float_fraction_bits + 1) * float_binade',
     'half_step_binades = (float_fraction_bits - 1) * float_binade'),
    ('smallest_normal_float 2^-126 -> 2^-127',
     'src/net/fast/float_bits.h',
     'smallest_normal_float = 0x1p-126;',
     'smallest_normal_float = 0x1p-127;'),
    ('smallest_normal_float 2^-126 -> 2^-128',
     'src/net/fast/float_bits.h',
     'smallest_normal_float = 0x1p-126;',
     'smallest_normal_float = 0x1p-128;'),
    ('smallest_normal_float 2^-126 -> 2^-149',
     'src/net/fast/float_bits.h',
     'smallest_normal_float = 0x1p-126;',
     'smallest_normal_float = 0x1p-149;'),
    ('float_range_end 2^127 -> 2^128',
     'src/net/fast/float_bits.h',
     'float_range_end = 0x1p127;',
     'float_range_end = 0x1p128;'),
    ('double sums watch: zero counted as tiny',
     'src/net/fast/double_sums.cpp',
     'hn::BitCast(dd, hn::Sub(magnitude, hn::Set(du, 1)))',
     'hn::BitCast(dd, magnitude)'),
    ('double sums: drop the range check',
     'src/net/fast/double_sums.cpp',
     '    if (quick.out_of_range) return false;\n',
     ''),
    ('double sums: no careful pass',
     'src/net/fast/double_sums.cpp',
     '    if (!quick.midpoints) return true;',
     '    return true;'),
    ('double sums: careful pass redoes nothing',
     'src/net/fast/double_sums.cpp',
     'if (HWY_LIKELY(hn::AllFalse(dd, midpoints))) return to_float_precision(dd, d);',
     'return to_float_precision(dd, d);'),
    # Only the avx2 set's backward sums have filler lanes that can be redone:
    # they repeat the last row; elsewhere filler takes weights 0.
    ('double sums: filler lanes counted when redone',
     'src/net/fast/double_sums.cpp',
     'if (static_cast<long>(t) < real) ++redone;',
     '++redone;'),
    ('double sums: forward filler lanes start below the normal range',
     'src/net/fast/double_sums.cpp',
     'hn::IfThenZeroElse(hn::FirstN(dd, last_lanes), hn::Set(dd, 1.0))',
     'hn::IfThenZeroElse(hn::FirstN(dd, last_lanes), hn::Set(dd, 0x1p-130))'),
    ('double sums: the partial last chunk of sums stored whole',
     'src/net/fast/double_sums.cpp',
     'hn::DemoteTo(df, sum), rows(g), b.sums',
     'hn::DemoteTo(df, sum), lanes, b.sums'),
    ('double sums: the watch judged on the first chunk only',
     'src/net/fast/double_sums.cpp',
     '    watch.out_of_range |= out_of_range(dd, smallest, largest);\n    watch.midpoints |= !hn::AllFalse(dd, noted);\n}\n\ntemplate <bool careful>\nstruct BackwardChunks',
     '    watch.out_of_range |= b.r0 == 1 && out_of_range(dd, smallest, largest);\n    watch.midpoints |= !hn::AllFalse(dd, noted);\n}\n\ntemplate <bool careful>\nstruct BackwardChunks'),
    ('double sums: the last column of a partial block of four left out',
     'src/net/fast/double_sums.cpp',
     '        const long terms = b.W.columns - c;',
     '        const long terms = b.W.columns - c - 1;'),
    ('forward double sums never used',
     'src/net/fast/double_sums.cpp',
     'return two_passes<widest_forward, ForwardChunks>(W.columns - 1, redone, W, lower, sums);',
     'return false;'),
    ('backward double sums never used',
     'src/net/fast/double_sums.cpp',
     'return two_passes<widest_backward, BackwardChunks>(W.rows - 1, redone, W, upper_delta, sums);',
     'return false;'),
    ('sigmoids: window 3 -> 2',
     'src/net/fast/sigmoids.cpp',
     'near_float_midpoint<midpoint_window_steps>(dd, y)',
     'near_float_midpoint<midpoint_window_steps - 1>(dd, y)'),
    ('sigmoids: window 3 -> 1',
     'src/net/fast/sigmoids.cpp',
     'near_float_midpoint<midpoint_window_steps>(dd, y)',
     'near_float_midpoint<midpoint_window_steps - 2>(dd, y)'),
    ('smallest_fast_sigmoid 2^-120 -> 2^-121',
     'src/net/fast/sigmoids.cpp',
     'smallest_fast_sigmoid = 0x1p-120;',
     'smallest_fast_sigmoid = 0x1p-121;'),
    ('smallest_fast_sigmoid 2^-120 -> 2^-122',
     'src/net/fast/sigmoids.cpp',
     'smallest_fast_sigmoid = 0x1p-120;',
     'smallest_fast_sigmoid = 0x1p-122;'),
    ('sigmoids: drop the small/NaN guard',
     'src/net/fast/sigmoids.cpp',
     'hn::Not(hn::Ge(y, hn::Set(dd, smallest_fast_sigmoid)))',
     'hn::Ne(y, y)'),
    ('smallest_fast_input 2^-50 -> 2^-51',
     'src/net/fast/logit_arguments.cpp',
     'smallest_fast_input = 0x1p-50;',
     'smallest_fast_input = 0x1p-51;'),
    ('smallest_fast_input 2^-50 -> 2^-52',
     'src/net/fast/logit_arguments.cpp',
     'smallest_fast_input = 0x1p-50;',
     'smallest_fast_input = 0x1p-52;'),
    ('logit arguments avx2: drop x < 1',
     'src/net/fast/logit_arguments.cpp',
     'hn::Lt(x, one)',
     'hn::Lt(x, hn::Set(dd, 2.0))'),
    ('logit arguments: drop x < 1',
     'src/net/fast/logit_arguments.cpp',
     'std::bit_cast<std::uint64_t>(1.0) - smallest_input_bits',
     'std::bit_cast<std::uint64_t>(2.0) - smallest_input_bits'),
    ('logit arguments: step 63 -> 62 binades',
     'src/net/fast/logit_arguments.cpp',
     'step_binades = 63LL << double_fraction_bits',
     'step_binades = 62LL << double_fraction_bits'),
    ('logit arguments: the last lane of a group never redone',
     'src/net/fast/logit_arguments.cpp',
     'hn::AndNot(inside, taken)',
     'hn::AndNot(inside, hn::And(taken, hn::FirstN(dd, width - 1)))'),
    ('logit arguments: the last lane of a group never stored',
     'src/net/fast/logit_arguments.cpp',
     'hn::Sub(q, one)), lanes, arguments + c)',
     'hn::Sub(q, one)), std::min(lanes, width - 1), arguments + c)'),
    ('moved logits: drop the midpoint test',
     'src/net/fast/moved_logits.cpp',
     'hn::AndNot(near_float_midpoint<0>(dd, moved), normal)',
     'normal'),
    ('moved logits: floor 2^-126 -> 2^-127',
     'src/net/fast/moved_logits.cpp',
     'hn::Set(dd, smallest_normal_float)',
     'hn::Set(dd, smallest_normal_float / 2)'),
    ('moved logits: ceiling 2^127 -> 2^128',
     'src/net/fast/moved_logits.cpp',
     'hn::Set(dd, float_range_end)',
     'hn::Set(dd, float_range_end * 2)'),
]

# The exponent window: each kernel's window moved or widened by a binade (d is
# field(acc) - field(w) - x_term, so x_term one binade higher lowers d by one
# binade and moves the window up), the updates' test of k >= 17 and the sums'
# finiteness check dropped, and each window tier turned off. Several
# replacements in one mutation are given as a list.
WINDOW = 'src/net/fast/window_sums.cpp'


# A term moved by a number of binades, in lanes of any width (window_sums.cpp).
def shifted_lanes(term, binades):
    op = "Add" if binades > 0 else "Sub"
    return f"hn::{op}({term}, hn::Set(IntLanes(), {abs(binades)} * float_binade))"


FORWARD_TOP = [('const auto outside_all = hn::Set(di, window_outside);',
                'const auto outside_all = hn::Set(di, 2 * window_outside);')]
BACKWARD_TOP = [('const auto outside = hn::Set(di, window_outside);',
                 'const auto outside = hn::Set(di, 2 * window_outside);')]
BACKWARD_TERMS = [f'term{t} = operand_term(value({t}));' for t in range(4)]
for kernel, path, terms, shift, top in (
        ('forward', WINDOW, ['operand_term(lower[q])'], shifted_lanes, FORWARD_TOP),
        ('backward', WINDOW, BACKWARD_TERMS, shifted_lanes, BACKWARD_TOP)):
    def moved(binades):
        if kernel != 'backward':
            return [(term, shift(term, binades)) for term in terms]
        return [(term, f'term{t} = {shift(f"operand_term(value({t}))", binades)};')
                for t, term in enumerate(terms)]
    M += [
        (f'{kernel} window shifted up a binade (-14..17)', path, moved(1)),
        (f'{kernel} window shifted down a binade (-16..15)', path, moved(-1)),
        (f'{kernel} window widened up (-15..48)', path, top),
        (f'{kernel} window widened down (-47..16)', path, moved(-32) + top),
    ]
M += [
    ('window sums: drop the finiteness check', WINDOW,
     'return outcome.finite && outcome.proved;',
     'return outcome.proved;'),
    ('window sums never used', WINDOW,
     'bool succeeded(const Outcome& outcome) {\n    return',
     'bool succeeded(const Outcome& outcome) {\n    return false &&'),
]

# Lanes dropped from the block tests of full groups (the first and the last
# lane of a group, lane 7 of eight, lane 15 of sixteen, the last lane of a
# tail), the sixteen-lane windows moved, and each sixteen-lane tier turned
# off or its replay's last lane unproved.
OUTSIDE = 'window_outside'
LANE7_OUT = f'_mm256_setr_epi32({", ".join([OUTSIDE] * 7)}, 0)'
ALL_BUT_LAST = 'hn::FirstN(di, hn::Lanes(di) - 1)'
M += [
    ('forward window: the last lane of a full group left out of the block test', WINDOW,
     'const auto outside_all = hn::Set(di, window_outside);',
     f'const auto outside_all = hn::IfThenElseZero({ALL_BUT_LAST}, hn::Set(di, window_outside));'),
    ('forward window: the first lane of every group left out of the block test', WINDOW,
     'const auto outside_all = hn::Set(di, window_outside);',
     'const auto outside_all = hn::IfThenZeroElse(hn::FirstN(di, 1), hn::Set(di, window_outside));'),
    ('forward window: the last lane of a tail left out of the block test', WINDOW,
     'hn::IfThenElseZero(hn::RebindMask(di, last_mask), outside_all)',
     'hn::IfThenElseZero(hn::FirstN(di, static_cast<std::size_t>(last_lanes - 1)), outside_all)'),
    ('backward window: the last lane left out of the block test', WINDOW,
     'const auto outside = hn::Set(di, window_outside);',
     f'const auto outside = hn::IfThenElseZero({ALL_BUT_LAST}, hn::Set(di, window_outside));'),
    ('window replay: the last lane always proved', 'src/net/fast/proved_steps.cpp',
     'return hn::AllTrue(d, proved);',
     'return hn::AllTrue(d, hn::Or(proved, hn::Not(hn::FirstN(d, hn::Lanes(d) - 1))));'),
]


# Lanes dropped from the tests of the double-precision lanes: the last lane
# of a group, whatever the set's lane count; and a tail that writes its
# whole vector.
M += [
    ('sigmoids: the last lane of a group never redone', 'src/net/fast/sigmoids.cpp',
     'hn::And(doubtful, taken)', 'hn::And(doubtful, hn::And(taken, hn::FirstN(dd, width - 1)))'),
    ('moved logits: the last lane of a group never redone', 'src/net/fast/moved_logits.cpp',
     'hn::AndNot(proved, taken)', 'hn::AndNot(proved, hn::And(taken, hn::FirstN(dd, width - 1)))'),
    ('sigmoids: a tail stored whole', 'src/net/fast/sigmoids.cpp',
     'store_first(df, hn::DemoteTo(df, y), lanes, upper + c)',
     'store_first(df, hn::DemoteTo(df, y), width, upper + c)'),
    ('moved logits: a tail stored whole', 'src/net/fast/moved_logits.cpp',
     'store_first(df, hn::DemoteTo(df, hn::Neg(moved)), lanes, negated + c)',
     'store_first(df, hn::DemoteTo(df, hn::Neg(moved)), width, negated + c)'),
]

# The comparisons with the tolerance at equality: an error equal to -q is
# within it, before the first epoch and in a training step.
M += [
    ('epoch loop: an initial error equal to the tolerance trains', 'src/run/epoch_loop.cpp',
     'bool trained = evaluate_all(run) > settings.quit_error;',
     'bool trained = evaluate_all(run) >= settings.quit_error;'),
    ('training step, plain: an error equal to the tolerance trains', 'src/net/plain_kernels.cpp',
     'if (fabs_of(diff) > quit_error) outside_tolerance = true;',
     'if (fabs_of(diff) >= quit_error) outside_tolerance = true;'),
    ('training step, fast: an error equal to the tolerance trains', 'src/net/fast_kernels.cpp',
     'outside_tolerance |= std::fabs(diff) > quit_error;',
     'outside_tolerance |= std::fabs(diff) >= quit_error;'),
    ('output deltas: the last output without its delta', 'src/net/fast_kernels.cpp',
     'table.deltas(output, differences, delta, 1, units, fallbacks);',
     'table.deltas(output, differences, delta, 1, units - 1, fallbacks);'),
]


# Slips at binade crossings and with negative values, in both widths: the
# residual bound from the value before the step, not after it; a negative
# delta taken as exact; the steps of the logit arguments rounded toward zero;
# the sixteen-lane finiteness check blind in one lane.
M.append(('proved_steps.cpp: the half step below the value before the step',
          'src/net/fast/proved_steps.cpp', 'half_step_below(d, after)', 'half_step_below(d, before)'))
M += [
    ('logit arguments: steps rounded toward zero', 'src/net/fast/logit_arguments.cpp',
     'hn::Round(hn::Mul(hn::Mul(residual, q), inverse))',
     'hn::Trunc(hn::Mul(hn::Mul(residual, q), inverse))'),
    ('window sums: the finiteness check blind in the last lane', 'src/net/fast/window_sums.cpp',
     'return hn::AllFalse(di, hn::Eq(field_of(v), top));',
     'return hn::AllFalse(di, hn::And(hn::Eq(field_of(v), top), hn::FirstN(di, hn::Lanes(di) - 1)));'),
]

# The choices: SYMPROP_KERNELS by its first letters, single linkage taking
# the last of equally near points, the sign rule without its tolerance, the
# permutation draw without its rejection, the bell looked for only after the
# last carriage return.
M += [
    ('SYMPROP_KERNELS matched by its first letters', 'src/net/fast_kernels.cpp',
     'if (std::strcmp(forced, n.name) != 0) continue;',
     'if (std::strncmp(forced, n.name, std::strlen(n.name)) != 0) continue;'),
    ('single linkage: the last of equally near points', 'src/analyse/measures/linkage.cpp',
     'if (y < 0 || reach[i] < least) {', 'if (y < 0 || reach[i] <= least) {'),
    ('projection: the sign rule without its tolerance', 'src/analyse/measures/projection.cpp',
     'if (std::fabs(c) > 1e-6 * largest)', 'if (std::fabs(c) > 0 * largest)'),
    ('permutation draw: no rejection above the last whole multiple',
     'src/analyse/measures/permutation_p_values.cpp',
     'if (draw < limit) return draw % bound;', 'return draw % bound;'),
    ('captures: the bell looked for in the shown part only', 'src/analyse/inputs/captured_runs.cpp',
     "if (line.find('\\a') != std::string::npos) run.bell = true;",
     "if (shown_part(line).find('\\a') != std::string::npos) run.bell = true;"),
]


# The double sums' range watch on negative sums.
M += [
    ('double sums: the largest value by sign, not magnitude', 'src/net/fast/double_sums.cpp',
     'largest = hn::Max(hn::BitCast(dd, magnitude), largest);',
     'largest = hn::Max(d, largest);'),
]


# Signs: a bound compared with a signed value where its magnitude is meant.
M += [
    ('step proof: the half step on the signed residual', 'src/net/fast/proved_steps.cpp',
     'hn::Lt(hn::Abs(residual), half_step)',
     'hn::Lt(residual, half_step)'),
]



# What every kernel shares in lanes (lanes-inl.h), for every set: the half
# step below a float, the midpoint test, the visit of the doubtful lanes and
# the runs over the lanes in groups.
SHARED = 'src/net/fast/lanes-inl.h'
M += [
    ('lanes: half_step_below without the float below a power of two', SHARED,
     'hn::Sub(hn::BitCast(di, F), hn::Set(di, 1))', 'hn::BitCast(di, F)'),
    ('lanes: the midpoint test never fires', SHARED,
     'hn::Lt(from_window, hn::Set(di, 2 * steps + 1))', 'hn::Lt(from_window, hn::Zero(di))'),
    # Expected to survive: every caller of a window (no exact test, whose
    # steps are 0, takes this line) has one wider than its lemma needs (the
    # deltas' and the sigmoids' three steps for 2.01), and it drops only the
    # last step above the midpoint.
    ('lanes: the midpoint window one step narrower (expected to survive)', SHARED,
     'hn::Lt(from_window, hn::Set(di, 2 * steps + 1))', 'hn::Lt(from_window, hn::Set(di, 2 * steps))'),
    ('lanes: the exact midpoint test never fires', SHARED,
     'hn::Eq(from_window, hn::Zero(di))', 'hn::Eq(from_window, hn::Set(di, -1))'),
    ('lanes: the exact midpoint test one double step off', SHARED,
     'hn::Eq(from_window, hn::Zero(di))', 'hn::Eq(from_window, hn::Set(di, 1))'),
    ('lanes: the last lane of a vector never redone', SHARED,
     'for (long t = 0; t < count; ++t)', 'for (long t = 0; t < count - 1; ++t)'),
    # Only a set of more than eight lanes of the type has a lane this slip
    # loses: AVX-512's floats, SVE's from 512 bits.
    ('lanes: the doubtful lanes past the eighth never redone', SHARED,
     'if ((bits[t / 8] >> (t % 8)) & 1) fn(t);', 'if ((bits[0] >> (t % 8)) & 1) fn(t);'),
    ('lanes: a partial last vector stored whole', SHARED,
     'if (lanes == static_cast<long>(hn::Lanes(d))) {\n        hn::StoreU(v, d, to);',
     'if (lanes >= 1) {\n        hn::StoreU(v, d, to);'),
    # Expected to survive outside the sanitizers: the lanes read past the
    # last value are filler, never stored or redone.
    ('lanes: a partial last vector loaded whole (expected to survive)', SHARED,
     'if (lanes == static_cast<long>(hn::Lanes(d))) return hn::LoadU(d, from);',
     'if (lanes >= 1) return hn::LoadU(d, from);'),
    ('lanes: the rest of the lanes taken a group short', SHARED,
     'if (rest <= width * (groups - 1)) {', 'if (rest <= width * groups) {'),
    ('lanes: a partial last group run as a whole one', SHARED,
     'if (last_lanes == width) {', 'if (last_lanes >= 1) {'),
    # Expected to survive: the last whole run, left to rest_of_lanes, is run
    # there as the same groups.
    ('lanes: the whole runs stop a group early (expected to survive)', SHARED,
     'for (; last - start + 1 >= width * widest; start += width * widest)',
     'for (; last - start + 1 > width * widest; start += width * widest)'),
]

# The deltas after the backward sums (deltas.cpp), the output deltas too. One
# is expected to survive, as a check that this is still so: the ceiling only
# keeps out infinite sums (finite ones give |q| < 2^126), which the strict
# compare keeps out at any ceiling, and an infinite q is infinite in the
# extended computation too. (The activations above 1, which training never
# makes, have an exact 1 - a as well, so that the lemma holds for them; a
# test sees them redone, which the bound a <= 1 asks.)
DELTAS = 'src/net/fast/deltas.cpp'
M += [
    ('deltas: window 3 -> 2', DELTAS, 'near_float_midpoint<midpoint_window_steps>(dd, q)',
     'near_float_midpoint<midpoint_window_steps - 1>(dd, q)'),
    ('deltas: smallest activation 2^-29 -> 2^-30', DELTAS,
     'smallest_fast_activation = 0x1p-29;', 'smallest_fast_activation = 0x1p-30;'),
    ('deltas: a negative q taken as exact', DELTAS, 'hn::Eq(q, hn::Zero(dd))',
     'hn::Le(q, hn::Zero(dd))'),
    ('deltas: the last lane of every group never redone', DELTAS,
     'hn::AndNot(proved, hn::FirstN(dd, static_cast<std::size_t>(lanes)))',
     'hn::AndNot(proved, hn::FirstN(dd, static_cast<std::size_t>(lanes - 1)))'),
    ('deltas: the filler lanes of the last group redone and counted', DELTAS,
     'hn::AndNot(proved, hn::FirstN(dd, static_cast<std::size_t>(lanes)))',
     'hn::Not(proved)'),
    # The range tests of AVX2, two compares each: caught by the avx2 set.
    ('deltas avx2: floor 2^-126 -> 2^-127', DELTAS, 'hn::Set(dd, smallest_normal_float)',
     'hn::Set(dd, smallest_normal_float / 2)'),
    ('deltas avx2: drop the ceiling (expected to survive)', DELTAS, 'hn::Set(dd, float_range_end)',
     'hn::Set(dd, __builtin_inf())'),
    ('deltas avx2: activations above 1 taken', DELTAS, 'hn::Le(a, one)', 'hn::Eq(a, a)'),
    ('deltas avx2: the floor on the signed q', DELTAS,
     'hn::Ge(magnitude, hn::Set(dd, smallest_normal_float))',
     'hn::Ge(q, hn::Set(dd, smallest_normal_float))'),
    # The same in the other sets, one unsigned compare each.
    ('deltas: floor 2^-126 -> 2^-127', DELTAS,
     'smallest_normal_bits = std::bit_cast<std::uint64_t>(smallest_normal_float);',
     'smallest_normal_bits = std::bit_cast<std::uint64_t>(smallest_normal_float / 2);'),
    ('deltas: drop the ceiling (expected to survive)', DELTAS,
     'std::bit_cast<std::uint64_t>(float_range_end) - smallest_normal_bits',
     'std::bit_cast<std::uint64_t>(__builtin_inf()) - smallest_normal_bits'),
    ('deltas: activations above 1 taken', DELTAS,
     'std::bit_cast<std::uint64_t>(1.0) - smallest_activation_bits + 1',
     'std::bit_cast<std::uint64_t>(2.0) - smallest_activation_bits + 1'),
    ('deltas: the floor on the signed q', DELTAS, 'hn::BitCast(du, hn::Abs(q))',
     'hn::BitCast(du, q)'),
]


# The exp and log in lanes (library_lanes-inl.h): the lanes off the main
# paths handed over, the path near 1, the exponent k, the NEON loads of the
# table's pairs (only the neon set has them) and AVX2's exponent (only the
# avx2 set).
LIBRARY = 'src/net/fast/library_lanes-inl.h'
M += [
    ('exp in lanes: the others never handed to exp_of', LIBRARY,
     'if (HWY_UNLIKELY(!hn::AllTrue(d, either)))', 'if (false)'),
    # Expected to survive: for |x| < 2^-54 the main path (k = 0, scale 1, tmp
    # below half a step of 1) gives 1, as 1 + x does.
    ('exp in lanes: the tiny arguments on the main path (expected to survive)', LIBRARY,
     'result = hn::IfThenElse(tiny, hn::Add(hn::Set(d, 1.0), x), result);', '(void)tiny;'),
    ('log in lanes: the path near 1 never taken', LIBRARY,
     'if (HWY_UNLIKELY(!hn::AllFalse(d, near_one)))', 'if (false)'),
    ('log in lanes: the others never handed to log_of', LIBRARY,
     'if (HWY_UNLIKELY(!hn::AllTrue(d, main_path)))', 'if (false)'),
    ('log in lanes: k by a logical shift', LIBRARY,
     'return hn::ConvertTo(d, hn::ShiftRight<52>(tmp));',
     'return hn::ConvertTo(d, hn::BitCast(hn::RebindToSigned<D>(), '
     'hn::ShiftRight<52>(hn::BitCast(hn::RebindToUnsigned<D>(), tmp))));'),
    ('log in lanes, AVX2: k without the offset of 2^62', LIBRARY,
     'hn::Set(du, std::uint64_t{1} << 62)', 'hn::Set(du, std::uint64_t{0})'),
    ('NEON table pairs: the second lane given the first lane\'s pair', LIBRARY,
     'if constexpr (half == 0) return hn::InterleaveLower(d, first, second);',
     'if constexpr (half == 0) return hn::InterleaveLower(d, first, first);'),
    ('exp in lanes: the last step rounded twice', LIBRARY,
     'auto result = hn::MulAdd(scale, tmp, scale);',
     'auto result = hn::Add(scale, hn::Mul(scale, tmp));'),
    ('exp and log arrays: the last vector stored whole', 'src/net/fast/library_lanes.cpp',
     'store_first(d, lanes(d, v), rest, y);', 'hn::StoreU(lanes(d, v), d, y);'),
]


# The weight updates in lanes, one source each for every set (updates.cpp,
# exact_change_updates.cpp, and the chunks' test and redo both share): each
# bound loosened, each guard dropped, the last lane of every chunk taken as
# proved, the tail's overlap counted twice or taken from the weights already
# updated, each tier turned off. Where the exact-change updates write their
# tests in AVX-512's own instructions, a mutation of a test changes both forms.
UPDATES = 'src/net/fast/updates.cpp'
EXACT = 'src/net/fast/exact_change_updates.cpp'
CHUNKS = 'src/net/fast/updated_chunks-inl.h'
LAST_LANE = 'hn::Not(hn::FirstN(d, hn::Lanes(d) - 1))'
TAIL_FIRST = ('    const auto tail_before = hn::LoadU(d, row + last);\n'
              '    const auto tail_high = hn::LoadU(d, {changes} + last);\n'
              '    const auto tail_stored = hn::MulAdd(tail_high, a, tail_before);\n')


def moved_terms(binades):
    """The activations' part of d moved by `binades`, in both rows' loops."""
    return [(term, f'hn::Add({term}, hn::Set(hn::RebindToSigned<decltype(d)>(), '
                   f'{binades} * float_binade))')
            for term in ('operand_term(activation)', 'operand_term(lower[r])')]


def tail_after(changes):
    """The tail's weights loaded after the whole chunks are stored."""
    first = TAIL_FIRST.format(changes=changes)
    return [(first, ''), ('    if (whole_end < columns) {\n', '    if (whole_end < columns) {\n' + first)]


M += [
    ('updates: margin_steps 32 -> 16', UPDATES, 'hn::Set(di, margin_steps)',
     'hn::Set(di, margin_steps / 2)'),
    ('updates: margin_steps 32 -> 8', UPDATES, 'hn::Set(di, margin_steps)',
     'hn::Set(di, margin_steps / 4)'),
    ('updates: drop the near guard', UPDATES, 'auto proved = hn::And(inside, hn::RebindMask(d, near));',
     'auto proved = inside;\n    (void)near;'),
    ('updates: a factor of four for near', UPDATES, 'hn::ShiftRight<apart_shift>(',
     'hn::ShiftRight<apart_shift + 1>('),
    ('updates: drop the split exactness check', UPDATES, 'return hn::AllTrue(dd, exact);',
     '(void)exact;\n    return true;'),
    ('updates: unit activation without low = 0', UPDATES, 'hn::Eq(low, hn::Zero(d))',
     'hn::Eq(low, low)'),
    ('updates: drop the unit-activation shortcut', UPDATES,
     'if constexpr (unit_activation) proved =', 'if constexpr (false) proved ='),
    ('updates: the last lane of every chunk always proved', UPDATES, '    return proved;\n}',
     f'    return hn::Or(proved, {LAST_LANE});\n}}'),
    ('updates: tail overlap counted twice', UPDATES, 'activation,\n whole_end - last, redone);',
     'activation,\n 0, redone);'),
    ('updates: the tail chunk from the weights after the whole chunks', UPDATES,
     tail_after('split.high')),
    ('updates: the error bound on the signed error', UPDATES, 'hn::Lt(hn::Abs(error), bound)',
     'hn::Lt(error, bound)'),
    ('updates: the half step below the value before the step', UPDATES,
     'half_step_below(d, stored)', 'half_step_below(d, before)'),
    ('updates: the short rows from the row\'s own activation of 1 only', UPDATES,
     'lower[r] == 1.0f ? proved_lanes<true>', 'lower[r] == 2.0f ? proved_lanes<true>'),
    ('updates never used', UPDATES,
     'if (!split_changes(upper_delta, eta, columns, split)) return false;',
     'if (rows > 0) return false;'),
    ('exact-change updates window shifted up a binade (-14..17)', EXACT, moved_terms(1)),
    ('exact-change updates window shifted down a binade (-16..15)', EXACT, moved_terms(-1)),
    ('exact-change updates window widened up (-15..48)', EXACT,
     [('hn::Set(di, window_outside)', 'hn::Set(di, 2 * window_outside)'),
      ('_mm512_set1_epi32(window_outside)', '_mm512_set1_epi32(2 * window_outside)')]),
    ('exact-change updates window widened down (-47..16)', EXACT,
     moved_terms(-32) +
     [('hn::Set(di, window_outside)', 'hn::Set(di, 2 * window_outside)'),
      ('_mm512_set1_epi32(window_outside)', '_mm512_set1_epi32(2 * window_outside)')]),
    ('exact-change updates: drop the test of k >= 17', EXACT, 'hn::Gt(value, hn::Set(di, -1))',
     'hn::Eq(value, value)'),
    ('exact-change updates: the last lane of every chunk always in the window', EXACT,
     [('hn::Zero(di));\n    const auto inside',
       f'hn::Zero(di));\n    const auto last_lane = {LAST_LANE};\n    const auto inside'),
      ('return hn::Or(hn::RebindMask(d, window),',
       'return hn::Or(hn::Or(hn::RebindMask(d, window), last_lane),'),
      ('_mm512_set1_epi32(window_outside));', '_mm512_set1_epi32(window_outside)) | 0x8000;')]),
    ('exact-change updates: the error bound on the signed error', EXACT,
     'hn::Abs(hn::MulAdd(high, a, moved))', 'hn::MulAdd(high, a, moved)'),
    ('exact-change updates: the half step below the value before the step', EXACT,
     'half_step_below(d, stored)', 'half_step_below(d, before)'),
    ('exact-change updates: tail overlap counted twice', EXACT,
     'activation, whole_end - last, redone);', 'activation, 0, redone);'),
    ('exact-change updates: the tail chunk from the weights after the whole chunks', EXACT,
     tail_after('changes')),
    # Expected to survive: the lanes the guard keeps out (an infinite or NaN
    # weight, a d that wraps) give the same bits without it, see the lemma in
    # exact_change_updates.cpp. It stays as a check that this is still so.
    ('exact-change updates: drop the guard of the largest fields', EXACT,
     'return H < infinite_field && X < infinite_field && H + X <= largest_fields;',
     '(void)H;\n    (void)X;\n    return true;'),
    ('exact-change updates never used', EXACT,
     'if (!window_changes(upper_delta, eta, lower, rows, columns, changes)) return false;',
     'if (rows > 0) return false;'),
    ('updated chunks: the first lane never redone', CHUNKS, 'for_each_lane(d, hn::Not(proved),',
     'for_each_lane(d, hn::AndNot(hn::FirstN(d, 1), hn::Not(proved)),'),
    ('updated chunks: every chunk taken as proved', CHUNKS,
     'if (HWY_UNLIKELY(!all_proved(d, proved)))', 'if (false)'),
]


# The kernel sets, as the tests run once per set name them (TEST/SET).
SETS = ("avx2", "avx512", "neon", "sve", "sve2")


def caught_in(failed):
    """The sets whose tests caught a mutation: those named by a failed test
    run once per set, the forced set (or "quickest") for any other."""
    sets = set()
    for name, forced in failed:
        of_set = name.rsplit("/", 1)[-1] if "/" in name else None
        sets.add(of_set if of_set in SETS else forced.split(" ")[0])
    return ", ".join(sorted(sets)) if sets else "none"


def run_suite():
    # The kernel tests alone need only their own program built.
    failure = build_failure(BUILD, 8, *(["symprop_kernel_tests"] if LABELS == "kernels" else []))
    if failure:
        return failure
    environment = {k: v for k, v in os.environ.items() if k != "SYMPROP_KERNELS"}
    selection = ["-L", LABELS] if LABELS else ["-LE", "slow|slurm|parallel|interop|readme"]
    if AARCH64:
        # Each processor in turn, the set forced or its quickest.
        runs = [(f"{FORCED or 'quickest'} at QEMU_CPU={cpu}",
                 dict(environment, QEMU_CPU=cpu, **({"SYMPROP_KERNELS": FORCED} if FORCED else {})))
                for cpu in AARCH64]
    elif FORCED:
        runs = [(FORCED, dict(environment, SYMPROP_KERNELS=FORCED))]
    else:
        # As CI runs it: the suite with the quickest set, then with the AVX2 set.
        runs = [("quickest", environment), ("avx2", dict(environment, SYMPROP_KERNELS="avx2"))]
    failed = []
    for forced, env in runs:
        failed += [(name, forced) for name in
                   failed_tests(BUILD, 8, env, *selection, "--timeout", "600")]
    if not failed:
        return "NONE|none"
    return ", ".join(f"{name} ({forced})" for name, forced in failed) + "|" + caught_in(failed)


arguments = sys.argv[1:]


def option(flag, takes_value=True):
    if flag not in arguments:
        return None
    at = arguments.index(flag)
    value = arguments[at + 1] if takes_value else True
    del arguments[at:at + (2 if takes_value else 1)]
    return value


FORCED = option("--kernels")
AARCH64 = []
while "--aarch64" in arguments:
    AARCH64.append(option("--aarch64"))
LABELS = option("--label") or ("kernels" if AARCH64 else None)
CHECK = option("--check", takes_value=False)
if any(not a.isdigit() for a in arguments):
    sys.exit(__doc__)
if not CHECK:
    copy_sources(ROOT, WORK)
    configure = ["cmake", "-S", WORK, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"]
    if AARCH64:
        configure.append("-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(WORK, "cmake/aarch64-linux-gnu.cmake"))
    subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
# A check reads the sources where they are.
sweep(M, ROOT if CHECK else WORK, run_suite, arguments or None, check=CHECK)
