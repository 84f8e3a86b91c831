/*
 * Counts the machine's processors and answers each query with one JSON line on standard output.
 * The physical count comes from the kernel's topology files and falls back on the logical count.
 */
#include "machine_queries.h"

#include <unistd.h>

#include <fstream>
#include <set>
#include <utility>

#include "io/file.h"
#include "output/line_output.h"
#include "text/json_line.h"

namespace tavrik {

namespace {

// Accepts "cpu0" and "cpu12", refuses "cpu" and "cpufreq". The tests stop at the first mismatch,
// so a short name is not read past its terminator.
bool is_cpu_entry(const char* name) {
  if (name[0] != 'c' || name[1] != 'p' || name[2] != 'u' || name[3] == '\0') return false;
  for (const char* p = name + 3; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

// `out` is meaningful only when this returns true; a missing file or non-numeric text gives false.
bool read_number(const std::string& path, long& out) {
  std::ifstream in(path);
  return static_cast<bool>(in >> out);
}

}  // namespace

uint32_t logical_cpu_count() {
  // sysconf reports failure as -1, which becomes 1 here.
  const long n = ::sysconf(_SC_NPROCESSORS_CONF);
  return n < 1 ? 1 : static_cast<uint32_t>(n);
}

uint32_t physical_cpu_count(const std::string& sysfs_cpu_dir) {
  // Core numbers can repeat between packages, so (0,0) and (1,0) are two cores, while two threads
  // sharing (0,0) count once.
  std::set<std::pair<long, long>> cores;
  for (const std::string& name : io::list_folder(sysfs_cpu_dir).value) {
    if (!is_cpu_entry(name.c_str())) continue;
    const std::string topology = sysfs_cpu_dir + "/" + name + "/topology/";
    long package = 0;
    long core = 0;
    // An entry lacking either number is left out entirely.
    if (read_number(topology + "physical_package_id", package) &&
        read_number(topology + "core_id", core)) {
      cores.emplace(package, core);
    }
  }
  return cores.empty() ? logical_cpu_count() : static_cast<uint32_t>(cores.size());
}

std::string cpu_features_line() { return JsonLine().add("dotprod", true).text(); }

std::string gpu_features_line() { return JsonLine().text(); }

std::string cpu_topology_line() {
  const uint32_t logical = logical_cpu_count();
  const uint32_t physical = physical_cpu_count();
  return JsonLine().add("logical", logical).add("physical", physical).text();
}

Status run_cpu_features() { return print_stdout_line(cpu_features_line()); }
Status run_gpu_features() { return print_stdout_line(gpu_features_line()); }
Status run_cpu_topology() { return print_stdout_line(cpu_topology_line()); }

}  // namespace tavrik
