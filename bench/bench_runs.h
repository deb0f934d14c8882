// bench_runs.h -- benchmarks timed as separate runs of one iteration each, for work that is slow
// or changes with every run: reported as the runs' mean, median, spread, minimum and maximum.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

template <int Runs>
void SeparateRuns(benchmark::internal::Benchmark* b) {
  b->Iterations(1)
      ->Repetitions(Runs)
      ->ComputeStatistics(
          "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics(
          "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
      ->ReportAggregatesOnly(true);
}
