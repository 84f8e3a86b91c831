/*
 * Checks how physical cores are counted from a folder of per-CPU topology files, and the JSON
 * lines built from such counts. A temporary folder stands in for the system's CPU folder, so the
 * expected number doesn't depend on the machine running the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "count_fixture_files.h"
#include "machine_queries.h"

namespace tavrik {
namespace {

// The streams are temporaries, closed at the end of their statements, so both files are complete
// before a test counts.
void fake_cpu(const test::TempDir& dir, const std::string& name, int package, int core) {
  const std::filesystem::path topology = std::filesystem::path(dir.path()) / name / "topology";
  std::filesystem::create_directories(topology);
  std::ofstream(topology / "physical_package_id") << package << "\n";
  std::ofstream(topology / "core_id") << core << "\n";
}

TEST(MachineQueries, PhysicalCoresAreDistinctPackageCorePairs) {
  test::TempDir dir;
  fake_cpu(dir, "cpu0", 0, 0);
  fake_cpu(dir, "cpu1", 0, 0);  // second thread of core 0
  fake_cpu(dir, "cpu2", 0, 1);
  fake_cpu(dir, "cpu3", 1, 0);  // core 0 of the second package
  fake_cpu(dir, "cpu10", 1, 0);
  fake_cpu(dir, "cpufreq", 5, 5);  // not a CPU entry
  std::filesystem::create_directories(std::filesystem::path(dir.path()) / "cpu4");  // no topology
  // The distinct pairs are (0,0), (0,1) and (1,0); counting cpufreq would add (5,5) and give 4.
  EXPECT_EQ(physical_cpu_count(dir.path()), 3u);
}

TEST(MachineQueries, NoTopologyFallsBackToLogicalCount) {
  test::TempDir dir;
  EXPECT_EQ(physical_cpu_count(dir.path()), logical_cpu_count());
  // A folder that doesn't exist takes the same fallback as an empty one.
  EXPECT_EQ(physical_cpu_count(dir.file("missing")), logical_cpu_count());
  EXPECT_GE(logical_cpu_count(), 1u);
}

TEST(MachineQueries, AnswerLines) {
  EXPECT_EQ(cpu_features_line(), "{\"dotprod\":true}");
  EXPECT_EQ(gpu_features_line(), "{}");
  EXPECT_EQ(cpu_topology_line(), "{\"logical\":" + std::to_string(logical_cpu_count()) +
                                     ",\"physical\":" + std::to_string(physical_cpu_count()) + "}");
}

}  // namespace
}  // namespace tavrik
