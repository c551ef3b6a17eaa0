#pragma once

#include <QtGlobal>

// KESTREL_BENCH_SMALL=1 runs a benchmark at a small size in a few seconds, as
// the test command does to see that every benchmark still runs to its ratios;
// its figures then say nothing about speed.
inline bool benchSmall()
{
    return qEnvironmentVariableIntValue("KESTREL_BENCH_SMALL") != 0;
}

// full normally, small in the small run.
template <typename T> T benchSize(T full, T small)
{
    return benchSmall() ? small : full;
}
