// The three machine queries the host asks before choosing how to run the program.
#pragma once

#include <cstdint>
#include <string>

#include "base/status.h"

namespace tavrik {

// Configured logical processors, at least 1. Also the default worker count elsewhere.
uint32_t logical_cpu_count();

// Distinct (package, core) pairs of the kernel's CPU topology under `sysfs_cpu_dir`;
// logical_cpu_count() when none can be read.
uint32_t physical_cpu_count(const std::string& sysfs_cpu_dir = "/sys/devices/system/cpu");

// Answer lines (without the line feed).
std::string cpu_features_line();
std::string gpu_features_line();
std::string cpu_topology_line();

// Print the answer line on standard output; a failed print is the run's failure.
Status run_cpu_features();
Status run_gpu_features();
Status run_cpu_topology();

}  // namespace tavrik
