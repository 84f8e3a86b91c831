// A database file holding the two native tables, empty, for tests of what stores into them.
#pragma once

#include <optional>
#include <string>

#include "columnar/duck_database.h"

namespace tavrik::test {

// Opened read-write at `path` with both tables made; nullopt (the test failed) otherwise.
std::optional<DuckDatabase> native_tables_db(const std::string& path);

}  // namespace tavrik::test
